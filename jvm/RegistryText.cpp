#include "jvm/RegistryText.h"

#include <cstdlib>

namespace pnd {

namespace {

// The lookup reads registry texts into buffers of 260 bytes.
const size_t RegistryTextLength = 259;

void readStartOfLongValue(platform::RegistryKey* key, const char* name, PathText& out) {
    // The query fails for a missing value and for one longer than the buffer;
    // only a larger buffer tells them apart.
    for (size_t capacity = 4096; capacity <= ((size_t)1 << 20); capacity *= 16) {
        char* large = (char*)malloc(capacity);
        if (!large) return;
        bool read = platform::queryRegistryText(key, name, large, capacity);
        if (read) {
            large[RegistryTextLength] = '\0';
            out.set(large);
        }
        free(large);
        if (read) return;
    }
}

}  // namespace

void readRegistryText(platform::RegistryKey* key, const char* name, PathText& out,
                      LongRegistryValue rule) {
    if (platform::queryRegistryText(key, name, out)) {
        if (rule == LongValueKeepsItsStart) out.cut(RegistryTextLength);
        return;
    }
    if (rule == LongValueKeepsItsStart) readStartOfLongValue(key, name, out);
}

}  // namespace pnd
