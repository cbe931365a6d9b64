// Language detection reading Wine's real registry, seeded with reg.exe.
#include <gtest/gtest.h>

#include <string>

#include "language/Language.h"
#include "support/Scratch.h"
#include "wine/WineSupport.h"

namespace pnd {
namespace {

// These are the spellings for reg.exe. The fixture saves the same two keys through the registry
// API under their full root names, so a change here must be made there too, or the old values are
// not put back.
const char* const userKey = "HKCU\\Control Panel\\International";
const char* const machineKey = "HKLM\\System\\CurrentControlSet\\Control\\Nls\\Locale";

// Null leaves a value out: it is deleted for the case.
struct LanguageCase {
    const char* locale;         // HKCU ... International "Locale"
    const char* country;        // "sCountry"
    const char* countryCode;    // "Country"
    const char* machineText;    // HKLM ... Nls\Locale: the value its default value names
    const char* expected;
    const char* expectedLog;    // locale.log without time stamps
};

const LanguageCase cases[] = {
    {"fra", "Deutschland", nullptr, nullptr, "french",
     "getLang1 locale: c language: \r\nFrench found locale: fra language: french\r\n"
     "getLang3 locale: fra language: french\r\n"},
    {"00000407", "Deutschland", nullptr, nullptr, "german",
     "getLang1 locale: c language: \r\ngetLang3 locale: 00000407 language: \r\n"
     "German found locale: deutschland language: german\r\n"
     "getLang4 locale: deutschland language: german\r\n"},
    {nullptr, "Switzerland", "Italia", nullptr, "italian",
     "getLang1 locale: c language: \r\ngetLang4 locale: switzerland language: \r\n"
     "Italian found locale: italia language: italian\r\n"
     "getLang5 locale: italia language: italian\r\n"},
    {"00000413", "Australia", "31", "Dutch (Standard)", "dutch",
     "getLang1 locale: c language: \r\ngetLang3 locale: 00000413 language: \r\n"
     "getLang4 locale: australia language: \r\ngetLang5 locale: 31 language: \r\n"
     "Dutch found locale: dutch (standard) language: dutch\r\n"
     "getLang2 locale: dutch (standard) language: dutch\r\n"},
    // Nothing readable anywhere: the user's locale decides, that of the
    // tests' Wine (its C locale) is United States English.
    {nullptr, nullptr, nullptr, nullptr, "english",
     "getLang1 locale: c language: \r\ngetLang6 locale: 00000409 language: english\r\n"},
    // Texts that name nothing go on to the next probe, the machine's last.
    {"49", nullptr, "Switzerland", "Espa\xF1ol", "spanish",
     "getLang1 locale: c language: \r\ngetLang3 locale: 49 language: \r\n"
     "getLang5 locale: switzerland language: \r\n"
     "Spanish found locale: espa\xF1ol language: spanish\r\n"
     "getLang2 locale: espa\xF1ol language: spanish\r\n"},
    {nullptr, "Ukraine", nullptr, nullptr, "english",
     "getLang1 locale: c language: \r\nEnglish found locale: ukraine language: english\r\n"
     "getLang4 locale: ukraine language: english\r\n"},
    {"PLK", nullptr, nullptr, nullptr, "polish",
     "getLang1 locale: c language: \r\nPolish found locale: plk language: polish\r\n"
     "getLang3 locale: plk language: polish\r\n"},
};

class WineLanguage : public ::testing::TestWithParam<LanguageCase> {
protected:
    // Every value that seed changes is saved here, before the test body runs; a value added to the
    // cases needs an entry here as well.
    void SetUp() override {
        for (const char* name : {"Locale", "sCountry", "Country"})
            restore_.save(HKEY_CURRENT_USER, "Control Panel\\International", name);
        // The empty name stands for the key's default value.
        restore_.save(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Nls\\Locale", "");
        restore_.save(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Nls\\Locale",
                      "PndTestLocale");
    }
    // Writes one value, or deletes it when the case has null. An empty name selects the default
    // value through /ve. The result of the delete is ignored, since the value may be absent
    // already. A failing ASSERT_EQ returns from seed only, not from the test that called it.
    static void seed(const char* key, const char* name, const char* value) {
        std::string target = testing::quoted(key) + (*name ? " /v " + std::string(name) : " /ve");
        if (value)
            ASSERT_EQ(0, testing::reg("add " + target + " /t REG_SZ /d " + testing::quoted(value) + " /f"));
        else
            testing::reg("delete " + target + " /f");
    }
    testing::RegistryLock lock_;  // declared first: released after the values are restored
    // Puts the saved values back when it is destroyed, so a case that fails midway also leaves the
    // registry as it was.
    testing::RegistryRestore restore_;
};

TEST_P(WineLanguage, ProbesInOrderAndLogsEachProbe) {
    testing::ScratchDirectory scratch;
    const LanguageCase& c = GetParam();
    seed(userKey, "Locale", c.locale);
    seed(userKey, "sCountry", c.country);
    seed(userKey, "Country", c.countryCode);
    // The default value names the value that holds the machine's locale text.
    seed(machineKey, "", "PndTestLocale");
    seed(machineKey, "PndTestLocale", c.machineText);
    // The log exists and is empty before detection starts, so all that is read back below was
    // added by it.
    testing::writeFile(scratch.file("locale.log"), "");

    char language[LanguageCapacity];
    detectLanguage(language);
    EXPECT_STREQ(c.expected, language);
    // Time stamps differ from run to run and are removed first. Comparing the whole log checks
    // more than the result: it fails if a probe runs out of turn, is logged twice or runs after a
    // language was found.
    EXPECT_EQ(c.expectedLog, testing::withoutTimestamps(testing::readFile(scratch.file("locale.log"))));
}

INSTANTIATE_TEST_SUITE_P(Cases, WineLanguage, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) {
                             // The index keeps cases with the same result apart, such as
                             // "4_english" and "6_english".
                             return std::to_string(info.index) + "_" + info.param.expected;
                         });

}  // namespace
}  // namespace pnd
