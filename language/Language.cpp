#include "language/Language.h"

#include <cstdio>
#include <cstring>

#include "base/Text.h"
#include "platform/platform.h"
#include "util/FileHelpers.h"
#include "util/LogNames.h"
#include "util/Timestamp.h"

namespace pnd {

namespace {

// Registry texts longer than 199 characters count as absent.
typedef Text<200> RegistryText;

struct LanguageRow {
    const char* language;
    const char* contains;
    const char* const* beginnings;
    const char* label;
};

const char* const frenchBeginnings[] = {"french-belgian", "frc", "french-canadian", "fra",
                                        "frb", "french-swiss", "frs", nullptr};
const char* const germanBeginnings[] = {"dea", "german-austrian", "deu", "des",
                                        "german-swiss", "swiss", nullptr};
const char* const spanishBeginnings[] = {"esp", "esm", "spanish-mexican", "esn",
                                         "spanish-modern", nullptr};
const char* const polishBeginnings[] = {"plk", nullptr};
const char* const japaneseBeginnings[] = {"jpn", nullptr};
const char* const italianBeginnings[] = {"italian-swiss", "ita", "its", nullptr};
const char* const portugueseBeginnings[] = {"portuguese-brasilian", "ptb", "ptg", nullptr};
const char* const dutchBeginnings[] = {"dutch (standard)", "dutch (belgian)", "dutch-standard",
                                       "dutch-belgian", nullptr};
const char* const englishBeginnings[] = {
    "australian",       "ena",        "english-aus",      "canadian",         "enc",
    "english-can",      "english-nz", "enz",              "eng",              "english-uk",
    "uk",               "american",   "american english", "american-english", "english-american",
    "english-us",       "english-usa", "enu",             "us",               "usa",
    "united states",    "england",    "canada",           nullptr};

// The order decides for texts that name several languages.
const LanguageRow languageRows[] = {
    {"french", "french", frenchBeginnings, "French found"},
    {"german", "german", germanBeginnings, "German found"},
    {"spanish", "spanish", spanishBeginnings, "Spanish found"},
    {"polish", "polish", polishBeginnings, "Polish found"},
    {"japanese", "japanese", japaneseBeginnings, "Japanese found"},
    {"italian", "italian", italianBeginnings, "Italian found"},
    {"portuguese", "portuguese", portugueseBeginnings, "Portuguese found"},
    {"dutch", "dutch", dutchBeginnings, "Dutch found"},
    {"english", "english", englishBeginnings, "English found"},
};

bool rowMatches(const LanguageRow& row, const char* text) {
    if (strstr(text, row.contains)) return true;
    for (const char* const* beginning = row.beginnings; *beginning; ++beginning)
        if (startsWith(text, *beginning)) return true;
    return false;
}

const char* const internationalKey = "Control Panel\\International";

// Probes 3 to 5: one text value of the user's international settings.
void probeUserValue(const char* valueName, const char* label, char* language) {
    language[0] = '\0';
    RegistryText text;
    platform::Key key(platform::openRegistryKey(platform::CurrentUser, internationalKey));
    if (key) platform::queryRegistryText(key, valueName, text);
    if (text.empty()) return;
    mapLocaleToLanguage(text.buffer(), language);
    logLocale(label, text.c_str(), language);
}

}  // namespace

void mapLocaleToLanguage(char* text, char* language) {
    lowerAsciiInPlace(text);
    for (const LanguageRow& row : languageRows) {
        if (rowMatches(row, text)) {
            copyText(language, LanguageCapacity, row.language);
            logLocale(row.label, text, language);
            return;
        }
    }
    language[0] = '\0';
}

void getLang1(char* language) {
    language[0] = '\0';
    LongText text;
    const char* name = platform::localeName();
    if (name && !text.set(name)) text.clear();
    mapLocaleToLanguage(text.buffer(), language);
    logLocale("getLang1", text.c_str(), language);
}

void getLang2(char* language) {
    language[0] = '\0';
    RegistryText text;
    platform::Key key(platform::openRegistryKey(
        platform::LocalMachine, "System\\CurrentControlSet\\Control\\Nls\\Locale"));
    if (key) {
        // The default value names the value that holds the locale.
        RegistryText valueName;
        platform::queryRegistryText(key, "", valueName);
        if (!valueName.empty()) platform::queryRegistryText(key, valueName.c_str(), text);
    }
    if (text.empty()) return;
    mapLocaleToLanguage(text.buffer(), language);
    logLocale("getLang2", text.c_str(), language);
}

void getLang3(char* language) { probeUserValue("Locale", "getLang3", language); }
void getLang4(char* language) { probeUserValue("sCountry", "getLang4", language); }
void getLang5(char* language) { probeUserValue("Country", "getLang5", language); }

void detectLanguage(char* language) {
    language[0] = '\0';
    // The machine-wide setting comes after the three per-user values.
    getLang1(language);
    if (!language[0]) getLang3(language);
    if (!language[0]) getLang4(language);
    if (!language[0]) getLang5(language);
    if (!language[0]) getLang2(language);
    if (!language[0]) copyText(language, LanguageCapacity, "english");
}

void logLocale(const char* label, const char* text, const char* language) {
    PathText path;
    if (!logs::areOn() || !workingFilePath(logs::Locale, path)) return;
    if (!platform::fileExists(path.c_str())) return;
    platform::File file(platform::openTextFile(path.c_str(), "a"));
    if (!file) return;
    char stamp[25];
    logTimestamp(stamp);
    const char* parts[] = {stamp, " ", label, " locale: ", text, " language: ", language, "\n"};
    for (const char* part : parts) fputs(part, file);
}

}  // namespace pnd
