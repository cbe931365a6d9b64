/*
 * Detects the language into a local text, then copies its wait text.
 */
#include "language/Language.h"
#include "shell/Launcher.h"

namespace pnd {

void selectWaitText(LongText& text) {
    LongText language;
    detectLanguage(language.buffer());
    language.sync();
    text.set(waitTextFor(language.c_str()));
}

}  // namespace pnd
