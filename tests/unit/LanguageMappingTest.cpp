/*
 * Checks how a locale or country text is turned into a language name and what a lookup leaves
 * behind in locale.log. A table of cases feeds mapLocaleToLanguage one text at a time; the
 * remaining tests cover its effect on the caller's text, the log lines and the detection
 * functions. Every test works in its own ScratchDirectory, because logging depends on whether
 * locale.log already exists there: a test that expects lines creates the file first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/Language.h"
#include "support/Scratch.h"

using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::withoutTimestamps;
using pnd::testing::writeFile;

namespace {

struct MapCase {
    const char* text;
    const char* language;  // "" when no row matches
};

// Without this overload gtest would print the case as raw bytes of two pointers, so a failure
// would not name its text.
void PrintTo(const MapCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// Instantiated under the prefix Cases, so these tests form the suite Cases/LanguageMapping and do
// not clash with the plain TESTs of the same name below.
class LanguageMapping : public ::testing::TestWithParam<MapCase> {};

TEST_P(LanguageMapping, FirstMatchingRowDecides) {
    ScratchDirectory scratch;
    std::string text = GetParam().text;
    // The mapping lowers its input in place, so it needs a writable copy. The iterator range
    // leaves out the terminator, which is added by hand; the empty text becomes a buffer of one
    // zero byte.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    // Filled without any terminator, so a case expecting "" passes only if the mapping itself ends
    // the string when no row matches.
    std::vector<char> language(pnd::LanguageCapacity, 'x');
    pnd::mapLocaleToLanguage(buffer.data(), language.data());
    EXPECT_STREQ(GetParam().language, language.data());
}

// The mixed texts pin the order of the rows, not the order of words: "english-german" gives german
// and "portuguese-spanish" gives spanish, so moving a row can break them. Literals such as
// "Espa\xF1" "a" are split because a hex escape would otherwise swallow the following letter.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageMapping,
    ::testing::Values(
        // Country names as the control panel gives them.
        MapCase{"United States", "english"}, MapCase{"France", "french"},
        MapCase{"Deutschland", "german"}, MapCase{"Italia", "italian"},
        MapCase{"Italy", "italian"}, MapCase{"Australia", ""}, MapCase{"Switzerland", ""},
        MapCase{"Ukraine", "english"}, MapCase{"Canada", "english"},
        MapCase{"Espa\xF1" "a", "spanish"}, MapCase{"Polska", ""}, MapCase{"Nederland", ""},
        // Locale numbers and country codes.
        MapCase{"00000409", ""}, MapCase{"49", ""}, MapCase{"c", ""}, MapCase{"C", ""},
        MapCase{"", ""},
        // Language names of the C library and the three-letter codes.
        MapCase{"French_France.1252", "french"}, MapCase{"German_Germany.1252", "german"},
        MapCase{"Spanish_Spain.1252", "spanish"}, MapCase{"Polish_Poland.1250", "polish"},
        MapCase{"Japanese_Japan.932", "japanese"}, MapCase{"Italian_Italy.1252", "italian"},
        MapCase{"Portuguese_Brazil.1252", "portuguese"},
        MapCase{"Dutch_Netherlands.1252", "dutch"},
        MapCase{"English_United States.1252", "english"}, MapCase{"FRA", "french"},
        MapCase{"DEU", "german"}, MapCase{"esn", "spanish"}, MapCase{"PLK", "polish"},
        MapCase{"jpn", "japanese"}, MapCase{"its", "italian"}, MapCase{"ptb", "portuguese"},
        MapCase{"enu", "english"}, MapCase{"ENG", "english"}, MapCase{"usa", "english"},
        // Beginnings only count at the start; contained words anywhere.
        MapCase{"xfra", ""}, MapCase{"x-deu", ""}, MapCase{"the us", ""},
        MapCase{"swiss german", "german"}, MapCase{"in english", "english"},
        // Texts that touch several rows: the earlier row wins.
        MapCase{"french-swiss", "french"}, MapCase{"italian-swiss", "italian"},
        MapCase{"swiss", "german"}, MapCase{"german-english", "german"},
        MapCase{"english-german", "german"}, MapCase{"portuguese-spanish", "spanish"},
        MapCase{"dutch-english", "dutch"}, MapCase{"Dutch (Standard)", "dutch"},
        MapCase{"Dutch (Belgian)", "dutch"},
        // Only A to Z are lowered: other bytes stay and do not match.
        MapCase{"FR\xC4" "NCH", ""}, MapCase{"\xC9" "NGLISH", ""}));

TEST(LanguageMapping, LowerCasesTheTextInPlace) {
    ScratchDirectory scratch;
    char text[] = "Dutch (Standard) \xC4\xD6";
    char language[pnd::LanguageCapacity];
    pnd::mapLocaleToLanguage(text, language);
    EXPECT_STREQ("dutch (standard) \xC4\xD6", text);
}

// The first call must not create the log. After the file exists, the matching text adds one line
// and "Switzerland", which matches no row, adds none, so the whole file is that single line.
TEST(LanguageMapping, LogsTheRowLabelOnlyWhenLocaleLogExists) {
    ScratchDirectory scratch;
    char text[] = "Dutch (Standard)";
    char language[pnd::LanguageCapacity];
    pnd::mapLocaleToLanguage(text, language);
    EXPECT_FALSE(pnd::testing::fileExistsOnDisk(scratch.file("locale.log")));

    writeFile(scratch.file("locale.log"), "");
    char again[] = "Dutch (Standard)";
    pnd::mapLocaleToLanguage(again, language);
    char none[] = "Switzerland";
    pnd::mapLocaleToLanguage(none, language);
    EXPECT_EQ("Dutch found locale: dutch (standard) language: dutch\r\n",
              withoutTimestamps(readFile(scratch.file("locale.log"))));
}

TEST(LanguageLogLocale, WritesTheLineFormatWithCrLf) {
    ScratchDirectory scratch;
    writeFile(scratch.file("locale.log"), "kept\r\n");
    pnd::logLocale("getLang4", "united states", "english");
    pnd::logLocale("getLang3", "00000409", "");
    std::string bytes = readFile(scratch.file("locale.log"));
    // Searching backwards from position 0 is a prefix test: the old content must survive, as lines
    // are appended. It is an ASSERT because substr(6) below skips exactly those six bytes and
    // throws on a shorter string.
    ASSERT_EQ(0u, bytes.rfind("kept\r\n", 0));
    EXPECT_EQ(
        "getLang4 locale: united states language: english\r\n"
        "getLang3 locale: 00000409 language: \r\n",
        withoutTimestamps(bytes.substr(6)));
}

TEST(LanguageLogLocale, IsNeverCreated) {
    ScratchDirectory scratch;
    pnd::logLocale("getLang1", "c", "");
    char language[pnd::LanguageCapacity];
    // Detection goes through the same logging, so it must not create the file either.
    pnd::detectLanguage(language);
    EXPECT_FALSE(pnd::testing::fileExistsOnDisk(scratch.file("locale.log")));
}

// The result depends on the machine's locale, so the test can only require one of the known names
// and not a particular one.
TEST(LanguageDetect, GivesOneOfTheNineNames) {
    ScratchDirectory scratch;
    char language[pnd::LanguageCapacity];
    pnd::detectLanguage(language);
    static const char* const names[] = {"english", "french",  "german",     "spanish", "polish",
                                        "japanese", "italian", "portuguese", "dutch"};
    bool known = false;
    for (const char* name : names) known = known || std::string(name) == language;
    EXPECT_TRUE(known) << language;
}

TEST(LanguageGetLang1, TheUnsetLocaleIsLoggedAndMapsToNothing) {
    ScratchDirectory scratch;
    writeFile(scratch.file("locale.log"), "");
    // Starts out as "stale" to show that a lookup without a match clears the caller's buffer and
    // does not just leave it alone.
    char language[pnd::LanguageCapacity] = "stale";
    pnd::getLang1(language);
    EXPECT_STREQ("", language);
    EXPECT_EQ("getLang1 locale: c language: \r\n",
              withoutTimestamps(readFile(scratch.file("locale.log"))));
}

}  // namespace
