// Which of the nine languages the launcher speaks, from the user's locale
// settings. Every call probes again; nothing is cached.
#pragma once

#include <cstddef>

namespace pnd {

// Destination strings hold 1000 bytes (LongText) in every caller.
const size_t LanguageCapacity = 1000;

void detectLanguage(char* language);

// Lower-cases `text` in place (A-Z only) and writes the language of the first
// matching row of the mapping table into `language`, or "".
void mapLocaleToLanguage(char* text, char* language);

void getLang1(char* language);
void getLang2(char* language);
void getLang3(char* language);
void getLang4(char* language);
void getLang5(char* language);
// The user's locale as Windows numbers it, by its primary language.
void getLang6(char* language);

// Appends one line to locale.log when that file exists.
void logLocale(const char* label, const char* text, const char* language);

}  // namespace pnd
