// The packed set's container: the set's files in one solid LZMA stream, laid
// out as the README's "The packed set's container" says byte by byte.
//
// The container is an .lzma stream: the LZMA properties byte, the dictionary
// size (4 bytes) and the size of the set stream (8 bytes), little-endian,
// then the set stream compressed, without an end mark. The set stream is
// the index's size I (4 bytes) and the number of files N (4 bytes), the
// index (N entries of a file's size in 4 bytes, its filter in 1 byte, its
// name's length L in 2 bytes and its L bytes of UTF-8 name, relative, with
// backslashes), then the files' bytes one after the other in the index's
// order, each as its filter left it. The trailer's CRC-32 (SetPayload.h)
// covers the whole container.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace pnd {

// The packer's dictionary is the set stream's size rounded up, at most this:
// the unpacking needs the dictionary and not quite 8 MiB beside it.
const uint32_t LargestDictionary = 64u << 20;
// The index is read whole before any file is written.
const uint32_t LargestIndex = 4u << 20;
// A name of at most 200 characters takes at most 800 bytes of UTF-8.
const uint32_t LongestStoredName = 800;

// What was done to a file's bytes before they were compressed.
enum FileFilter {
    FilterNone = 0,
    // x86 branch conversion: the operand of every E8 (call) and E9 (jmp)
    // byte whose value lies within +-16 MiB is made absolute from the
    // file's start, modulo 32 MiB, so that calls of one target look alike;
    // the 4 bytes after such a byte are never taken for one themselves.
    // The packer converts programs ("MZ" or ELF) of at most 64 MiB.
    FilterBranches = 1,
};

// Converts the branches of `size` bytes at `position` of a file (encoding:
// relative to absolute, or back). The bytes from the returned count on (at
// most 4) wait for the bytes that follow them, unless `last` says none do.
size_t convertBranches(unsigned char* bytes, size_t size, uint32_t position, bool encoding,
                       bool last);

// ---------------------------------------------------------------- writing

// Where the container's bytes go, in order; false stops the writing.
typedef bool (*WriteBytes)(void* sink, const void* bytes, size_t size);

// Writes the container of `count` files: the file sources[i] under the name
// names[i] (UTF-8). False with a message in `error` when a file cannot be
// read or changes while it is packed, is larger than 4 GiB, or when
// `write` fails (the message is then empty: the sink says what failed).
bool writeSetArchive(const char* const* names, const char* const* sources, size_t count,
                     WriteBytes write, void* sink, char* error, size_t errorCapacity);

// ---------------------------------------------------------------- unpacking

// Gives the container's next bytes: how many (fewer than asked only at its
// end), -1 when they cannot be read.
typedef long (*ReadNext)(void* source, void* out, size_t size);

// What the unpacking does with the set's files. accepts() is asked for every
// name before any file is made; then each file is made by create(), written
// by write() and ended by finish(), one after the other. Any false ends the
// unpacking.
struct UnpackTarget {
    bool (*accepts)(void* context, const char* name);
    bool (*create)(void* context, const char* name);
    bool (*write)(void* context, const char* bytes, size_t size);
    bool (*finish)(void* context);
    void* context;
};

enum ArchiveResult {
    ArchiveUnpacked,
    ArchiveDamaged,       // not a container, or its data does not check out
    ArchiveNameRefused,   // accepts() refused a name
    ArchiveWriteFailed,   // create(), write() or finish() failed
    ArchiveNoMemory,      // the dictionary, the index or the buffers
};

// Unpacks the container that `read` gives into `target`. Files already made
// stay on a failure: the caller removes what it unpacked into.
ArchiveResult unpackSetArchive(ReadNext read, void* source, const UnpackTarget& target);

}  // namespace pnd
