// Text files in the C runtime's text mode: LF is written as CR LF, CR LF is
// read as LF, and a read stops at Ctrl-Z. That is the runtime's own behaviour
// on Windows, so this side only has to make sure text mode is asked for.
#include <cstdio>

#include "platform/platform.h"
#include "base/Text.h"

namespace pnd {
namespace platform {

FILE* openTextFile(const char* path, const char* mode) {
    // An explicit "t" keeps text mode even if a linked object switched the
    // runtime's default (_fmode) to binary.
    char textMode[8];
    if (!copyText(textMode, sizeof textMode - 1, mode)) return NULL;
    bool explicitMode = false;
    for (const char* c = textMode; *c; ++c)
        if (*c == 'b' || *c == 't') explicitMode = true;
    if (!explicitMode) appendText(textMode, sizeof textMode, "t");
    return fopen(path, textMode);
}

}  // namespace platform
}  // namespace pnd
