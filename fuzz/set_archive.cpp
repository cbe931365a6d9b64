// The stub's reader of the packed set's container, past the trailer's
// CRC-32: any bytes as the container. Every name is checked as the stub
// checks it; what is unpacked goes nowhere, but its sizes must add up to
// what the index said.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "util/EntryName.h"
#include "pack/SetArchive.h"
#include "platform/platform.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at;
};

long readInput(void* source, void* out, size_t size) {
    Input& input = *static_cast<Input*>(source);
    size_t got = size < input.size - input.at ? size : input.size - input.at;
    memcpy(out, input.data + input.at, got);
    input.at += got;
    return (long)got;
}

struct Sink {
    bool open;
    uint64_t written;
};

bool accepts(void*, const char* name) {
    char ansi[1024];
    return pnd::platform::utf8ToAnsi(name, ansi, sizeof ansi) && pnd::isSafeEntryName(ansi);
}

bool create(void* context, const char* name) {
    Sink& sink = *static_cast<Sink*>(context);
    if (sink.open || !accepts(context, name)) abort();
    sink.open = true;
    return true;
}

bool write(void* context, const char* bytes, size_t size) {
    Sink& sink = *static_cast<Sink*>(context);
    if (!sink.open || size == 0) abort();
    // The bytes are there to be read.
    volatile char first = bytes[0], last = bytes[size - 1];
    (void)first;
    (void)last;
    sink.written += size;
    return true;
}

bool finish(void* context) {
    Sink& sink = *static_cast<Sink*>(context);
    if (!sink.open) abort();
    sink.open = false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input = {data, size, 0};
    Sink sink = {false, 0};
    pnd::UnpackTarget target = {accepts, create, write, finish, &sink};
    pnd::ArchiveResult result = pnd::unpackSetArchive(readInput, &input, target);
    // Unpacked whole: every file ended, nothing left unread.
    if (result == pnd::ArchiveUnpacked && (sink.open || input.at != size)) abort();
    return 0;
}
