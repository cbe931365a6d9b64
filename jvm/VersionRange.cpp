#include "jvm/VersionRange.h"

#include <cstring>

namespace pnd {

namespace {

// Case-insensitive byte comparison of the version, cut to the bound's length,
// with the bound: negative when it sorts before, positive when after.
int compareCut(const char* version, const char* bound) {
    size_t length = strlen(bound);
    for (size_t i = 0; i < length; ++i) {
        unsigned char v = (unsigned char)lowerAscii(version[i]);
        unsigned char b = (unsigned char)lowerAscii(bound[i]);
        if (v != b) return v < b ? -1 : 1;
        if (v == '\0') return 0;
    }
    return 0;
}

}  // namespace

bool VersionRange::contains(const char* version) const {
    if (!required.empty()) {
        // A shorter version sorts before the required one, so it never equals it.
        return compareCut(version, required.c_str()) == 0;
    }
    if (compareCut(version, min.c_str()) < 0) return false;
    if (max.empty()) return true;
    return compareCut(version, max.c_str()) <= 0;
}

}  // namespace pnd
