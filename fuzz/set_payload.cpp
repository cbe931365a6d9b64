// The stub's reader of the set appended to it: any file, whole or truncated,
// signed or altered. What it locates must lie inside the file and after the
// program's headers.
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
    pnd::SetPayload payload;
    if (!pnd::locateSetPayload(readInput, &input, (uint32_t)size, &payload)) return 0;
    if (payload.size == 0 || (uint64_t)payload.offset + payload.size + pnd::PayloadTrailerSize > size)
        abort();
    // Reading the located cabinet stays inside the input.
    volatile uint32_t crc = pnd::crc32(0, data + payload.offset, payload.size);
    (void)crc;
    return 0;
}
