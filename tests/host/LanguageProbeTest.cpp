// Host-only: the language probes against a registry seeded as a REGEDIT4 file
// (PND_HOST_REGISTRY), and the order in which detectLanguage asks them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "language/Language.h"
#include "support/Scratch.h"

using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::withoutTimestamps;
using pnd::testing::writeFile;

namespace {

// Each test seeds a registry file, runs detectLanguage or single probes on it, and checks the
// language found, the lines in locale.log, or both. Seed describes the values, regedit turns them
// into file text, and detect writes that text and empties the log before it asks. SetUp must come
// first: the probes find the registry through PND_HOST_REGISTRY and log nothing when locale.log is
// absent.
const char* const MachineKey =
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Nls\\Locale]\n";
const char* const UserKey = "[HKEY_CURRENT_USER\\Control Panel\\International]\n";

struct Seed {
    const char* userLocale;  // null: value absent
    const char* userCountryName;
    const char* userCountry;
    // Written as the key's default value, while machineValue is stored under the fixed name
    // "lang". The machine probe follows the name given here, so another name than "lang" leads to
    // no value.
    const char* machineDefault;  // names the machine value
    const char* machineValue;
};

// A null field leaves its line out; an empty string writes a value with empty text. Nothing is
// escaped, so a seed must hold no quote or backslash.
std::string regedit(const Seed& seed) {
    std::string file = "REGEDIT4\n\n";
    file += UserKey;
    if (seed.userLocale) file += std::string("\"Locale\"=\"") + seed.userLocale + "\"\n";
    if (seed.userCountryName) file += std::string("\"sCountry\"=\"") + seed.userCountryName + "\"\n";
    if (seed.userCountry) file += std::string("\"Country\"=\"") + seed.userCountry + "\"\n";
    file += "\n";
    file += MachineKey;
    if (seed.machineDefault) file += std::string("@=\"") + seed.machineDefault + "\"\n";
    if (seed.machineValue) file += std::string("\"lang\"=\"") + seed.machineValue + "\"\n";
    file += "\n";
    return file;
}

class LanguageProbes : public ::testing::Test {
protected:
    void SetUp() override {
        registry_ = scratch_.file("registry.reg");
        setenv("PND_HOST_REGISTRY", registry_.c_str(), 1);
        writeFile(scratch_.file("locale.log"), "");
    }
    // Keeps later tests of the same process from being pointed at this test's registry file.
    void TearDown() override { unsetenv("PND_HOST_REGISTRY"); }

    std::string detect(const Seed& seed) {
        writeFile(registry_, regedit(seed));
        // Emptied for each run, so localeLog shows the latest detection alone when a test calls
        // detect several times.
        writeFile(scratch_.file("locale.log"), "");
        char language[pnd::LanguageCapacity];
        pnd::detectLanguage(language);
        return language;
    }
    std::string localeLog() { return withoutTimestamps(readFile(scratch_.file("locale.log"))); }

    ScratchDirectory scratch_;
    std::string registry_;
};

// Starts each expected log in these tests, even where no probe finds a language.
const char* const Lang1Line = "getLang1 locale: c language: \r\n";

TEST_F(LanguageProbes, UserLocaleComesFirst) {
    EXPECT_EQ("french", detect({"France", "Deutschland", "Italia", "lang", "Dutch"}));
    EXPECT_EQ(std::string(Lang1Line) +
                  "French found locale: france language: french\r\n"
                  "getLang3 locale: france language: french\r\n",
              localeLog());
}

// Each call drops the value that won before, so the next source in the order shows through. The
// last log has no lines for the absent user values.
TEST_F(LanguageProbes, OrderIsLocaleCountryNameCountryThenMachine) {
    EXPECT_EQ("german", detect({nullptr, "Deutschland", "Italia", "lang", "Dutch"}));
    EXPECT_EQ("italian", detect({nullptr, nullptr, "Italia", "lang", "Dutch"}));
    EXPECT_EQ("dutch", detect({nullptr, nullptr, nullptr, "lang", "Dutch (Standard)"}));
    EXPECT_EQ(std::string(Lang1Line) +
                  "Dutch found locale: dutch (standard) language: dutch\r\n"
                  "getLang2 locale: dutch (standard) language: dutch\r\n",
              localeLog());
}

TEST_F(LanguageProbes, TextsThatMapToNothingAreLoggedAndTheSearchGoesOn) {
    EXPECT_EQ("spanish", detect({"00000409", "Switzerland", "49", "lang", "esn"}));
    EXPECT_EQ(std::string(Lang1Line) +
                  "getLang3 locale: 00000409 language: \r\n"
                  "getLang4 locale: switzerland language: \r\n"
                  "getLang5 locale: 49 language: \r\n"
                  "Spanish found locale: esn language: spanish\r\n"
                  "getLang2 locale: esn language: spanish\r\n",
              localeLog());
}

// Three ways to find nothing: a machine value that no default names, empty texts, and a default
// naming an absent value. None adds a log line, unlike a text that is read but maps to no
// language.
TEST_F(LanguageProbes, NothingReadableGivesEnglishAndOnlyTheFirstLine) {
    EXPECT_EQ("english", detect({nullptr, nullptr, nullptr, nullptr, "Dutch"}));
    EXPECT_EQ(Lang1Line, localeLog());
    EXPECT_EQ("english", detect({"", "", "", "", nullptr}));
    EXPECT_EQ(Lang1Line, localeLog());
    EXPECT_EQ("english", detect({nullptr, nullptr, nullptr, "lang", nullptr}));
    EXPECT_EQ(Lang1Line, localeLog());
}

TEST_F(LanguageProbes, RegistryTextsOver199CharactersCountAsAbsent) {
    // 3 + 196 = 199 characters still fit; 3 + 197 = 200 do not, and the search goes on to the next
    // source.
    std::string fits = "fra" + std::string(196, 'x');
    std::string tooLong = "fra" + std::string(197, 'x');
    EXPECT_EQ("english", detect({tooLong.c_str(), nullptr, nullptr, nullptr, nullptr}));
    EXPECT_EQ(Lang1Line, localeLog());
    EXPECT_EQ("french", detect({fits.c_str(), nullptr, nullptr, nullptr, nullptr}));
    EXPECT_EQ("german", detect({tooLong.c_str(), "Deutschland", nullptr, nullptr, nullptr}));
    // The machine value's name is a registry text too.
    EXPECT_EQ("english", detect({nullptr, nullptr, nullptr, tooLong.c_str(), "Dutch"}));
}

TEST_F(LanguageProbes, EachProbeReadsItsOwnValue) {
    // One buffer serves all the calls, so getLang4 must replace "polish" with an empty text when
    // nothing matches, not leave the old answer standing.
    char language[pnd::LanguageCapacity];
    writeFile(registry_, regedit({"plk", "Japan", "United States", "lang", "Portugal"}));
    pnd::getLang3(language);
    EXPECT_STREQ("polish", language);
    pnd::getLang4(language);
    EXPECT_STREQ("", language);  // "japan" is no row's word
    pnd::getLang5(language);
    EXPECT_STREQ("english", language);
    pnd::getLang2(language);
    EXPECT_STREQ("", language);
    writeFile(registry_, regedit({nullptr, nullptr, nullptr, "lang", "ptg"}));
    pnd::getLang2(language);
    EXPECT_STREQ("portuguese", language);
}

TEST_F(LanguageProbes, WithoutLocaleLogNothingIsWritten) {
    writeFile(registry_, regedit({nullptr, nullptr, nullptr, "lang", "Dutch"}));
    std::remove(scratch_.file("locale.log").c_str());
    char language[pnd::LanguageCapacity];
    pnd::detectLanguage(language);
    EXPECT_STREQ("dutch", language);
    EXPECT_FALSE(pnd::testing::fileExistsOnDisk(scratch_.file("locale.log")));
}



// ------------------------------------------------------------ Windows as installed

// What Windows writes for a user of each of the nine languages: the user's
// locale number ("Locale") and country name ("sCountry", in the language of
// the Windows or in English); no "Country" value; the machine's Nls\Locale
// marks the installed locales with "1". And what the launcher picks from it.
struct InstalledWindows {
    const char* locale;
    const char* countryName;
    const char* picked;
    // Asked after the five probes found nothing, the user's locale number
    // names this language ("" for one without texts); null: not asked.
    const char* byUserLocale;
};

void PrintTo(const InstalledWindows& c, std::ostream* os) { *os << c.locale << " " << c.countryName; }

class LanguageOfInstalledWindows : public LanguageProbes,
                                   public ::testing::WithParamInterface<InstalledWindows> {};

TEST_P(LanguageOfInstalledWindows, PicksTheUsersLanguage) {
    const InstalledWindows& c = GetParam();
    EXPECT_EQ(c.picked, detect({c.locale, c.countryName, nullptr, "lang", "1"}));
    std::string log = localeLog();
    if (c.byUserLocale) {
        // The last line, after the probes that found nothing.
        std::string ownLine = std::string("getLang6 locale: ") + c.locale +
                              " language: " + c.byUserLocale + "\r\n";
        ASSERT_GE(log.size(), ownLine.size()) << log;
        EXPECT_EQ(ownLine, log.substr(log.size() - ownLine.size())) << log;
    } else {
        EXPECT_EQ(std::string::npos, log.find("getLang6")) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LanguageOfInstalledWindows,
    ::testing::Values(
        // English: "United States" names it already; the United Kingdom does not.
        InstalledWindows{"00000409", "United States", "english", nullptr},
        InstalledWindows{"00000809", "United Kingdom", "english", "english"},
        InstalledWindows{"0000040c", "France", "french", nullptr},
        // French Canada is taken for English by the country name, which the
        // probes before the user's locale read.
        InstalledWindows{"00000c0c", "Canada", "english", nullptr},
        InstalledWindows{"00000407", "Deutschland", "german", nullptr},
        InstalledWindows{"00000407", "Germany", "german", nullptr},
        InstalledWindows{"00000c0a", "Espa\xF1" "a", "spanish", nullptr},
        InstalledWindows{"00000415", "Polska", "polish", "polish"},
        InstalledWindows{"00000415", "Poland", "polish", "polish"},
        InstalledWindows{"00000411", "Japan", "japanese", "japanese"},
        InstalledWindows{"00000410", "Italia", "italian", nullptr},
        InstalledWindows{"00000816", "Portugal", "portuguese", "portuguese"},
        InstalledWindows{"00000416", "Brasil", "portuguese", "portuguese"},
        InstalledWindows{"00000416", "Brazil", "portuguese", "portuguese"},
        InstalledWindows{"00000413", "Nederland", "dutch", "dutch"},
        InstalledWindows{"00000413", "Netherlands", "dutch", "dutch"},
        InstalledWindows{"00000813", "Belgi\xEB", "dutch", "dutch"},
        // A language without texts of its own still falls back to English.
        InstalledWindows{"00000405", "\xC8" "esk\xE1 republika", "english", ""}));

}  // namespace
