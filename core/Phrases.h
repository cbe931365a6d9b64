// What the launcher says in each of its languages: one row per language. To
// add a language, add its row here and its locale names to the detection
// table (language/Language.cpp).
#pragma once

namespace pnd {

// The phrases of a row, in the order its texts hold them.
enum Phrase {
    // The status dialog's text; it starts with a CR so that the centred
    // static control leaves a blank line above it.
    WaitText,
    // What the error box adds to the English message; starts with "\n\n".
    ErrorHint,
    // changes.txt: "<name> <version> installed in <directory>".
    InstalledIn,
    // changes.txt: "Renamed <file> to <file>.001", for a file moved aside.
    Renamed,
    RenamedTo,
};

// The texts hold the bytes of the user's ANSI code page: Windows-1252, the
// Polish row Windows-1250. They lie one after the other, each ended by its
// NUL: one text a row instead of an address a phrase keeps the shipped
// launcher small.
struct Phrases {
    const char* language;  // as the language detection names it
    const char* texts;

    const char* operator[](Phrase phrase) const;
};

// The row of a language name, compared exactly; any other name (null too)
// gets the English row, as Japanese does: it has no texts of its own.
const Phrases& phrasesFor(const char* language);

// The status dialog's text of a language.
const char* waitTextFor(const char* language);
// The localized hint that the error box adds.
const char* errorBoxSuffix(const char* language);
// The code page of a language's texts: Central European (1250) for Polish,
// Western (1252) for the others.
unsigned codePageFor(const char* language);

}  // namespace pnd
