// A locale text as the system reports it (registry values, locale names),
// mapped onto the launcher's languages. Callers hold both texts in 1000 bytes.
#include <cstring>

#include "FuzzSupport.h"
#include "language/Language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t length = size < pnd::LanguageCapacity - 1 ? size : pnd::LanguageCapacity - 1;
    char* text = new char[pnd::LanguageCapacity];
    char* language = new char[pnd::LanguageCapacity];
    memcpy(text, data, length);
    text[length] = '\0';
    memset(language, 'x', pnd::LanguageCapacity - 1);
    language[pnd::LanguageCapacity - 1] = '\0';
    pnd::mapLocaleToLanguage(text, language);
    if (strlen(language) >= pnd::LanguageCapacity) abort();
    delete[] text;
    delete[] language;
    return 0;
}
