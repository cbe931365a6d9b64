#include "core/Phrases.h"

#include <cstring>

namespace pnd {

namespace {

const char EnglishWait[] = "\rPreparing wizard for Pindora Installer\r\rPlease wait...";
const char EnglishHint[] =
    "\n\nPlease review the errors.log and jinstall.log files for more details about the error.";

const Phrases Rows[] = {
    {"english", EnglishWait, EnglishHint, "installed in", "Renamed", "to"},
    {"french", "\rPr\xE9" "paration du Pindora Installer Wizard.\r\rAttendez SVP...",
     "\n\nVeuillez examiner les fichiers errors.log et jinstall.log pour plus de d\xE9"
     "tails sur l'erreur.",
     "install\xE9" " dans", "Renomm\xE9", "en"},
    {"german", "\rBereite Pindora Installer Wizard vor\r\rBitte warten...",
     "\n\nBitte \xFC" "berpr\xFC" "fen Sie die Dateien errors.log und jinstall.log f\xFC"
     "r n\xE4" "here Angaben zu diesem Problem.",
     "Installiert in", "Alt:", "zu"},
    {"spanish", "\rPreparando mago de Pindora Installer\r\rPor favor espera...",
     "\n\nRevise por favor errors.log y jinstall.log para m\xE1"
     "s detalles acerca del error.",
     "instalado en", "Reagrupado ", "a"},
    {"polish", "\rInicjalizacja Pindora Installer Wizard\r\rProsz\xEA" " czeka\xE6" "...",
     "\n\nW celu uzyskania dok\xB3" "adnej informacji o b\xB3\xEA"
     "dach prosz\xEA przejrze\xE6 pliki errors.log i jinstall.log files.",
     "zainstalowano w", "Zmieniono", "na"},
    {"italian", "\rPreparazione Pindora Installer Wizard.\r\rAttendere prego...",
     "\n\nPrego, controlla i file errors.log and jinstall.log per maggiori dettagli "
     "sull'error.",
     "installato in", "Rinominato", "a"},
    {"portuguese",
     "\rPreparando o Orientador de instala\xE7\xE3" "o do Pindora.\r\rPor favor espere...",
     "\n\nPor favor, verifique os arquivos errors.log e jinstall.log para maiores detalhes "
     "a respeito do erro.",
     "instalado em", "Nome modificado", "Para"},
    {"japanese", EnglishWait, EnglishHint, "installed in", "Renamed", "to"},
    {"dutch", "\rVoorbereiden Pindora Installer Wizard.\rEven wachten a.u.b...",
     "\n\nLees a.u.b. de errors.log- en jinstall.log-bestanden voor meer informatie over "
     "dit probleem.",
     "ge\xEF" "nstalleerd in", "Hernoemd", "naar"},
};

}  // namespace

const Phrases& phrasesFor(const char* language) {
    if (language)
        for (const Phrases& row : Rows)
            if (strcmp(language, row.language) == 0) return row;
    return Rows[0];
}

const char* waitTextFor(const char* language) { return phrasesFor(language).waitText; }

const char* errorBoxSuffix(const char* language) { return phrasesFor(language).errorHint; }

}  // namespace pnd
