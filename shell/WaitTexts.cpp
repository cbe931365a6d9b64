#include <cstring>

#include "language/Language.h"
#include "shell/Launcher.h"

namespace pnd {

namespace {

struct WaitText {
    const char* language;
    const char* text;
};

// The texts start with a CR so that the centred static control leaves a blank
// line above them. French and Portuguese hold Windows-1252 bytes, Polish
// Windows-1250 bytes.
const char EnglishText[] = "\rPreparing wizard for Pindora Installer\r\rPlease wait...";

const WaitText WaitTexts[] = {
    {"english", EnglishText},
    {"french", "\rPr\xE9" "paration du Pindora Installer Wizard.\r\rAttendez SVP..."},
    {"german", "\rBereite Pindora Installer Wizard vor\r\rBitte warten..."},
    {"spanish", "\rPreparando mago de Pindora Installer\r\rPor favor espera..."},
    {"polish", "\rInicjalizacja Pindora Installer Wizard\r\rProsz\xEA" " czeka\xE6" "..."},
    {"italian", "\rPreparazione Pindora Installer Wizard.\r\rAttendere prego..."},
    {"portuguese",
     "\rPreparando o Orientador de instala\xE7\xE3" "o do Pindora.\r\rPor favor espere..."},
    {"japanese", EnglishText},
    {"dutch", "\rVoorbereiden Pindora Installer Wizard.\rEven wachten a.u.b..."},
};

}  // namespace

const char* waitTextFor(const char* language) {
    for (const WaitText& entry : WaitTexts)
        if (strcmp(language, entry.language) == 0) return entry.text;
    return EnglishText;
}

void selectWaitText(LongText& text) {
    LongText language;
    detectLanguage(language.buffer());
    language.sync();
    text.set(waitTextFor(language.c_str()));
}

}  // namespace pnd
