// A UTF-8 name of a packed set in the ANSI code page (Windows-1252 on the
// host and on the English Windows the tests run on): spelled exactly, or
// refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

struct Case {
    const char* utf8;
    const char* ansi;  // null: refused
};

TEST(Utf8ToAnsi, SpellsExactlyOrRefuses) {
    const Case cases[] = {
        {"", ""},
        {"pnd.control", "pnd.control"},
        {"J\xC3\xB6rg.txt", "J\xF6rg.txt"},
        {"\xE2\x82\xAC", "\x80"},                  // the euro sign, 0x80 in the code page
        {"\xC3\xBF", "\xFF"},
        {"\xD0\x96\xD1\x83\xD0\xBA.txt", nullptr},  // Cyrillic: no letter of the code page
        {"\xE4\xB8\xAD", nullptr},                  // a CJK character
        {"\xF0\x9F\x98\x80", nullptr},              // beyond the 16-bit plane
        {"\xC4\x8C", nullptr},                      // a Latin letter the code page lacks
        {"J\xF6rg", nullptr},                       // not UTF-8: a lone code-page byte
        {"\xC3", nullptr},                          // a cut sequence
        {"\xC0\xAF", nullptr},                      // an overlong slash
    };
    for (const Case& c : cases) {
        char out[64] = "unchanged";
        bool spelled = pnd::platform::utf8ToAnsi(c.utf8, out, sizeof out);
        EXPECT_EQ(c.ansi != nullptr, spelled) << c.utf8;
        if (c.ansi) EXPECT_EQ(std::string(c.ansi), out) << c.utf8;
    }
}

TEST(Utf8ToAnsi, RefusesWhatDoesNotFit) {
    char out[4];
    EXPECT_FALSE(pnd::platform::utf8ToAnsi("abcd", out, sizeof out));
    EXPECT_TRUE(pnd::platform::utf8ToAnsi("abc", out, sizeof out));
    EXPECT_STREQ("abc", out);
    EXPECT_FALSE(pnd::platform::utf8ToAnsi("a", out, 0));
}

}  // namespace
