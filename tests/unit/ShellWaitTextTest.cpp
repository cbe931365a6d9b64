// The status dialog's wait texts, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "shell/Launcher.h"

namespace {

// Compares what waitTextFor gives for a language name with a table of whole strings, where names
// without a text of their own get the English one. One parameterized test runs over the rows.
// Another looks at single accented letters by position, and the last searches the same table for
// whatever selectWaitText picked.
struct WaitTextCase {
    const char* language;
    const char* text;
};

const char English[] = "\rPreparing wizard for Pindora Installer\r\rPlease wait...";

const WaitTextCase WaitTextCases[] = {
    {"english", English},
    {"french", "\rPr\xE9" "paration du Pindora Installer Wizard.\r\rAttendez SVP..."},
    {"german", "\rBereite Pindora Installer Wizard vor\r\rBitte warten..."},
    {"spanish", "\rPreparando mago de Pindora Installer\r\rPor favor espera..."},
    {"polish", "\rInicjalizacja Pindora Installer Wizard\r\rProsz\xEA czeka\xE6..."},
    {"italian", "\rPreparazione Pindora Installer Wizard.\r\rAttendere prego..."},
    {"portuguese", "\rPreparando o Orientador de instala\xE7\xE3o do Pindora.\r\rPor favor espere..."},
    {"japanese", English},
    {"dutch", "\rVoorbereiden Pindora Installer Wizard.\rEven wachten a.u.b..."},
    // Names are compared exactly.
    {"German", English},
    {"dutch ", English},
    {"", English},
    {"klingon", English},
};

class ShellWaitText : public ::testing::TestWithParam<WaitTextCase> {};

TEST_P(ShellWaitText, IsTheLanguagesText) {
    EXPECT_EQ(std::string(GetParam().text), pnd::waitTextFor(GetParam().language))
        << GetParam().language;
}

INSTANTIATE_TEST_SUITE_P(Languages, ShellWaitText, ::testing::ValuesIn(WaitTextCases));

TEST(ShellWaitTextBytes, HoldTheCodePageLetters) {
    // The accented letters are single bytes of the ANSI code pages.
    struct {
        const char* language;
        // Counted from 0 with the leading \r included: in the French text \r, P and r come first,
        // so the letter is at 3.
        size_t position;
        unsigned char byte;
    } letters[] = {
        {"french", 3, 0xE9},  {"polish", 46, 0xEA}, {"polish", 53, 0xE6},
        {"portuguese", 35, 0xE7}, {"portuguese", 36, 0xE3},
    };
    for (const auto& letter : letters) {
        std::string text = pnd::waitTextFor(letter.language);
        ASSERT_LT(letter.position, text.size()) << letter.language;
        // Where plain char is signed, byte 0xE9 reads as -23 and would not equal 233, so the cast
        // is needed.
        EXPECT_EQ(letter.byte, (unsigned char)text[letter.position]) << letter.language;
    }
}

TEST(ShellWaitTextSelection, GivesOneOfTheTexts) {
    pnd::LongText text;
    pnd::selectWaitText(text);
    bool known = false;
    // The test does not fix which language gets selected, so a match with any row will do.
    for (const WaitTextCase& c : WaitTextCases) known = known || text.equals(c.text);
    EXPECT_TRUE(known) << text.c_str();
}

}  // namespace
