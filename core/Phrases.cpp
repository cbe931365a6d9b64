/*
 * Looks up the launcher's localized phrases in one constant table. A language name selects a row
 * by exact comparison, and a phrase number then selects a text by walking over the NULs inside
 * that row. The free functions combine the two steps for their callers. The returned pointers lead
 * into string literals, so they stay valid and must not be freed.
 */
#include "core/Phrases.h"

#include <cstring>

namespace pnd {

namespace {

// English must stay first, as it is the fallback row. Each row needs all five texts in enum order;
// the literal's own NUL ends the last. A hex escape swallows every hex digit after it, so a
// literal is split where such a letter follows, as in "\xFC" "berpr".
const Phrases Rows[] = {
    {"english",
     "\rPreparing wizard for Pindora Installer\r\rPlease wait...\0"
     "\n\nPlease review the errors.log and jinstall.log files for more details about the "
     "error.\0"
     "installed in\0Renamed\0to"},
    {"french",
     "\rPr\xE9" "paration du Pindora Installer Wizard.\r\rAttendez SVP...\0"
     "\n\nVeuillez examiner les fichiers errors.log et jinstall.log pour plus de d\xE9"
     "tails sur l'erreur.\0"
     "install\xE9" " dans\0Renomm\xE9" "\0en"},
    {"german",
     "\rBereite Pindora Installer Wizard vor\r\rBitte warten...\0"
     "\n\nBitte \xFC" "berpr\xFC" "fen Sie die Dateien errors.log und jinstall.log f\xFC"
     "r n\xE4" "here Angaben zu diesem Problem.\0"
     "Installiert in\0Alt:\0zu"},
    {"spanish",
     "\rPreparando mago de Pindora Installer\r\rPor favor espera...\0"
     "\n\nRevise por favor errors.log y jinstall.log para m\xE1"
     "s detalles acerca del error.\0"
     "instalado en\0Reagrupado \0a"},
    {"polish",
     "\rInicjalizacja Pindora Installer Wizard\r\rProsz\xEA" " czeka\xE6" "...\0"
     "\n\nW celu uzyskania dok\xB3" "adnej informacji o b\xB3\xEA"
     "dach prosz\xEA przejrze\xE6 pliki errors.log i jinstall.log files.\0"
     "zainstalowano w\0Zmieniono\0na"},
    {"italian",
     "\rPreparazione Pindora Installer Wizard.\r\rAttendere prego...\0"
     "\n\nPrego, controlla i file errors.log and jinstall.log per maggiori dettagli "
     "sull'error.\0"
     "installato in\0Rinominato\0a"},
    {"portuguese",
     "\rPreparando o Orientador de instala\xE7\xE3" "o do Pindora.\r\rPor favor espere...\0"
     "\n\nPor favor, verifique os arquivos errors.log e jinstall.log para maiores detalhes "
     "a respeito do erro.\0"
     "instalado em\0Nome modificado\0Para"},
    {"dutch",
     "\rVoorbereiden Pindora Installer Wizard.\rEven wachten a.u.b...\0"
     "\n\nLees a.u.b. de errors.log- en jinstall.log-bestanden voor meer informatie over "
     "dit probleem.\0"
     "ge\xEF" "nstalleerd in\0Hernoemd\0naar"},
};

}  // namespace

const Phrases& phrasesFor(const char* language) {
    if (language)
        for (const Phrases& row : Rows)
            if (strcmp(language, row.language) == 0) return row;
    return Rows[0];
}

// Each step skips one text and its NUL: Renamed is 3, so three texts are passed, "installed in" by
// 13 bytes. Nothing checks the row's end.
const char* Phrases::operator[](Phrase phrase) const {
    const char* text = texts;
    for (int i = 0; i < phrase; ++i) text += strlen(text) + 1;
    return text;
}

const char* waitTextFor(const char* language) { return phrasesFor(language)[WaitText]; }

const char* errorBoxSuffix(const char* language) { return phrasesFor(language)[ErrorHint]; }

unsigned codePageFor(const char* language) {
    // Unknown names get 1252, matching their English fallback row.
    return language && strcmp(language, "polish") == 0 ? 1250 : 1252;
}

}  // namespace pnd
