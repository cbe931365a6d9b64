#include "pack/SetArchive.h"

namespace pnd {

namespace {

// Whether an operand lies within +-16 MiB, before and after the conversion.
bool nearby(uint32_t operand) { return ((operand + 0x01000000u) & 0xFE000000u) == 0; }

}  // namespace

// The four bytes after an E8 or E9 are never looked at as a branch of their
// own: whether they were converted then shows the same both ways, since no
// conversion changes bytes before the one it looks at.
size_t convertBranches(unsigned char* bytes, size_t size, uint32_t position, bool encoding,
                       bool last) {
    size_t i = 0;
    while (i < size) {
        if ((bytes[i] & 0xFE) != 0xE8) {
            ++i;
            continue;
        }
        if (size - i < 5) return last ? size : i;
        uint32_t operand = (uint32_t)bytes[i + 1] | (uint32_t)bytes[i + 2] << 8 |
                           (uint32_t)bytes[i + 3] << 16 | (uint32_t)bytes[i + 4] << 24;
        if (nearby(operand)) {
            uint32_t next = position + (uint32_t)i + 5;
            uint32_t converted = encoding ? operand + next : operand - next;
            converted = ((converted + 0x01000000u) & 0x01FFFFFFu) - 0x01000000u;
            for (int b = 0; b < 4; ++b) bytes[i + 1 + b] = (unsigned char)(converted >> (8 * b));
        }
        i += 5;
    }
    return size;
}

}  // namespace pnd
