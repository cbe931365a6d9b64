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

// A row: the language's name, then the beginnings of the locale names that
// name it, each ended by its NUL; the literal's own NUL, an empty beginning,
// ends them. A text that contains the name names the language too. One text a
// row instead of an array of pointers keeps the shipped launcher small.
// The order decides for texts that name several languages.
const char* const languageRows[] = {
    "french\0french-belgian\0frc\0french-canadian\0fra\0frb\0french-swiss\0frs\0",
    "german\0dea\0german-austrian\0deu\0des\0german-swiss\0swiss\0",
    "spanish\0esp\0esm\0spanish-mexican\0esn\0spanish-modern\0",
    "polish\0plk\0",
    "japanese\0jpn\0",
    "italian\0italian-swiss\0ita\0its\0",
    "portuguese\0portuguese-brasilian\0ptb\0ptg\0",
    "dutch\0dutch (standard)\0dutch (belgian)\0dutch-standard\0dutch-belgian\0",
    "english\0australian\0ena\0english-aus\0canadian\0enc\0english-can\0english-nz\0enz\0eng\0"
    "english-uk\0uk\0american\0american english\0american-english\0english-american\0"
    "english-us\0english-usa\0enu\0us\0usa\0united states\0england\0canada\0",
};

bool rowMatches(const char* row, const char* text) {
    if (strstr(text, row)) return true;
    for (const char* beginning = row + strlen(row) + 1; *beginning;
         beginning += strlen(beginning) + 1)
        if (startsWith(text, beginning)) return true;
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
    for (const char* row : languageRows) {
        if (rowMatches(row, text)) {
            copyText(language, LanguageCapacity, row);
            // "French found": the name, capitalised.
            Text<32> label(row);
            label.append(" found");
            label.buffer()[0] -= 'a' - 'A';
            logLocale(label.c_str(), text, language);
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

// The primary languages of Windows' locale numbers, for the nine names.
struct PrimaryLanguage {
    unsigned number;
    const char* name;
};
const PrimaryLanguage primaryLanguages[] = {
    {0x09, "english"}, {0x0c, "french"},   {0x07, "german"},     {0x0a, "spanish"}, {0x15, "polish"},
    {0x11, "japanese"}, {0x10, "italian"}, {0x16, "portuguese"}, {0x13, "dutch"},
};

void getLang6(char* language) {
    language[0] = '\0';
    unsigned long locale = platform::userLocale();
    if (locale == 0) return;
    char text[16];
    formatText(text, sizeof text, "%08lx", locale);
    for (const PrimaryLanguage& primary : primaryLanguages)
        if ((locale & 0x3ff) == primary.number) copyText(language, LanguageCapacity, primary.name);
    logLocale("getLang6", text, language);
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
    // Windows as it is installed names the language in none of these texts
    // in a form the table knows (00000415, Polska, Nederland, Brasil): its
    // user locale does.
    if (!language[0]) getLang6(language);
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
