/*
 * These tests compare the text that errorBoxSuffix gives for a language, byte for byte, with texts
 * kept here in UTF-8. singleByte turns each expected text into the single-byte form first, so the
 * two sides come from independent spellings of the accented letters. Names the launcher has no
 * text for must give the English one. A last test looks at the launcher's bytes alone and checks
 * that the accented languages really hold single-byte letters.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Component.h"

namespace {

// The suffixes are written here in UTF-8 and turned into the single-byte code
// pages by this table, so that a wrong escape in the launcher shows up.
std::string singleByte(const std::string& utf8) {
    // One table serves all the languages: the first four letters have their Western European codes
    // and the last three their Central European ones. A text with a new accented letter needs a
    // row here, or its UTF-8 bytes stay in the expected text and the comparison fails.
    static const struct {
        const char* utf8;
        char byte;
    } letters[] = {{"\xC3\xA9", '\xE9'}, {"\xC3\xBC", '\xFC'}, {"\xC3\xA4", '\xE4'},
                   {"\xC3\xA1", '\xE1'}, {"\xC5\x82", '\xB3'}, {"\xC4\x99", '\xEA'},
                   {"\xC4\x87", '\xE6'}};
    std::string out = utf8;
    for (const auto& letter : letters) {
        size_t at;
        // Two bytes become one, as C3 A9 becomes E9, so the text shrinks with every replacement
        // and the loop ends once the pair is gone.
        while ((at = out.find(letter.utf8)) != std::string::npos)
            out.replace(at, 2, 1, letter.byte);
    }
    return out;
}

const std::string English =
    "\n\nPlease review the errors.log and jinstall.log files for more details about the error.";

struct SuffixCase {
    const char* language;
    std::string utf8;
};

class ComponentErrorBoxSuffix : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(ComponentErrorBoxSuffix, HasTheExactBytes) {
    EXPECT_EQ(singleByte(GetParam().utf8), pnd::errorBoxSuffix(GetParam().language));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComponentErrorBoxSuffix,
    ::testing::Values(
        SuffixCase{"english", English},
        SuffixCase{"french",
                   "\n\nVeuillez examiner les fichiers errors.log et jinstall.log pour plus de "
                   "détails sur l'erreur."},
        SuffixCase{"german",
                   "\n\nBitte überprüfen Sie die Dateien errors.log und jinstall.log für nähere "
                   "Angaben zu diesem Problem."},
        SuffixCase{"spanish",
                   "\n\nRevise por favor errors.log y jinstall.log para más detalles acerca del "
                   "error."},
        SuffixCase{"polish",
                   "\n\nW celu uzyskania dokładnej informacji o błędach proszę przejrzeć pliki "
                   "errors.log i jinstall.log files."},
        SuffixCase{"italian",
                   "\n\nPrego, controlla i file errors.log and jinstall.log per maggiori dettagli "
                   "sull'error."},
        SuffixCase{"portuguese",
                   "\n\nPor favor, verifique os arquivos errors.log e jinstall.log para maiores "
                   "detalhes a respeito do erro."},
        SuffixCase{"dutch",
                   "\n\nLees a.u.b. de errors.log- en jinstall.log-bestanden voor meer "
                   "informatie over dit probleem."},
        // Japanese has no text of its own; names are compared exactly.
        SuffixCase{"japanese", English}, SuffixCase{"French", English},
        SuffixCase{"germanx", English}, SuffixCase{"dutc", English}, SuffixCase{"", English},
        SuffixCase{"klingon", English}));

TEST(ComponentErrorBoxSuffix, ConversionTableCoversEveryAccentedLetter) {
    // The Italian, Portuguese and Dutch texts are plain ASCII and would fail the check for an
    // accented letter.
    for (const char* language : {"french", "german", "spanish", "polish"}) {
        std::string suffix = pnd::errorBoxSuffix(language);
        bool accented = false;
        // char may be signed, and E9 would then be negative and never reach 0x80 without the cast.
        for (char c : suffix) accented = accented || (unsigned char)c >= 0x80;
        EXPECT_TRUE(accented) << language;
        // C3 is the first UTF-8 byte of the accented letters in the French, German and Spanish
        // texts; finding it would mean that a letter was left unconverted.
        EXPECT_EQ(std::string::npos, suffix.find('\xC3')) << language;
    }
}

}  // namespace
