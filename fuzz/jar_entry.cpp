// The checker's reader of a jar: any file, whole or truncated, stored or
// deflated entries, lying offsets and lengths. What it gives lies inside its
// buffer, and the inflater stops at the bytes it is given.
#include <stdint.h>
#include <stdlib.h>

#include "check/JarReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char head[8];
    size_t got = 99;
    pnd::JarRead read =
        pnd::readJarEntryStartFromBytes(data, size, "com/example/Setup.class", head, sizeof head, &got);
    if (got > sizeof head || (read != pnd::JarEntryRead && got != 0)) abort();
    // The same bytes as a raw deflate stream.
    unsigned char out[64];
    got = 99;
    pnd::inflateStart(data, size, out, sizeof out, &got);
    if (got > sizeof out) abort();
    return 0;
}
