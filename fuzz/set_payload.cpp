// The stub's reader of the set appended to it, and the packer's reader of a
// stub: any file, whole or truncated, signed or altered. What it locates must
// lie inside the file and after the program's headers.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "pack/SetPayload.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
};

bool readInput(void* file, uint32_t offset, void* out, uint32_t size) {
    const Input& input = *static_cast<const Input*>(file);
    if ((uint64_t)offset + size > input.size) return false;
    memcpy(out, input.data + offset, size);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input = {data, size};
    // The packer's view of a stub: what it keeps lies inside the input, and
    // the entry it clears lies inside what it keeps.
    uint32_t length = 0, securityEntry = 0;
    if (pnd::unsignedProgram(readInput, &input, (uint32_t)size, &length, &securityEntry) &&
        (length > size || (securityEntry && (uint64_t)securityEntry + 8 > length)))
        abort();
    pnd::SetPayload payload;
    if (!pnd::locateSetPayload(readInput, &input, (uint32_t)size, &payload)) return 0;
    if (payload.size == 0 || (uint64_t)payload.offset + payload.size + pnd::PayloadTrailerSize > size)
        abort();
    // Reading the located container stays inside the input.
    volatile uint32_t crc = pnd::crc32(0, data + payload.offset, payload.size);
    (void)crc;
    return 0;
}
