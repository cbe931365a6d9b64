// What the launcher says in each of its languages: one row per language. To
// add a language, add its row here and its locale names to the detection
// table (language/Language.cpp).
#pragma once

namespace pnd {

// The texts hold the bytes of the user's ANSI code page: Windows-1252, the
// Polish row Windows-1250.
struct Phrases {
    const char* language;  // as the language detection names it
    // The status dialog's text; it starts with a CR so that the centred
    // static control leaves a blank line above it.
    const char* waitText;
    // What the error box adds to the English message; starts with "\n\n".
    const char* errorHint;
    // changes.txt: "<name> <version> installed in <directory>".
    const char* installedIn;
    // changes.txt: "Renamed <file> to <file>.001", for a file moved aside.
    const char* renamed;
    const char* renamedTo;
};

// The row of a language name, compared exactly; any other name (null too)
// gets the English row. Japanese has no texts of its own: its row is English.
const Phrases& phrasesFor(const char* language);

// The status dialog's text of a language.
const char* waitTextFor(const char* language);
// The localized hint that the error box adds.
const char* errorBoxSuffix(const char* language);

}  // namespace pnd
