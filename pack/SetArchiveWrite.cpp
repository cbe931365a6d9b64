// Writing the container: the index and then every file, read as the
// encoder asks for input, in one LZMA stream with the settings of the
// strongest presets (a binary-tree match finder, the longest matches).
#include <stdlib.h>
#include <string.h>

#include "base/Buffer.h"
#include "base/Text.h"
#include "pack/Lzma.h"
#include "pack/SetArchive.h"
#include "platform/platform.h"

namespace pnd {

namespace {

const size_t ReadChunk = 64 * 1024;
// Programs up to this size are filtered, each read whole into memory.
const uint32_t LargestFiltered = 64u << 20;

void putLittle(unsigned char* out, uint64_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) out[i] = (unsigned char)(value >> (8 * i));
}

// The smallest dictionary of the forms the .lzma format favours (2^n and
// 3 * 2^(n-1)) that holds the whole stream, within the bounds.
uint32_t dictionaryFor(uint64_t streamSize) {
    for (uint32_t size = 1u << 12; size < LargestDictionary; size <<= 1) {
        if (streamSize <= size) return size;
        if (streamSize <= size + size / 2) return size + size / 2;
    }
    return LargestDictionary;
}

// The encoder's input: the stream's header and index, then each file in
// turn. A file must give the bytes its size said, no more, no fewer.
struct ArchiveInput {
    ISeqInStream stream;  // first: the encoder hands back its address
    const char* const* sources;
    const uint32_t* sizes;
    const unsigned char* filters;
    size_t count;
    // A filtered file, converted whole, and how much of it was given.
    unsigned char* converted = nullptr;
    size_t convertedAt = 0;
    Buffer head;
    size_t headAt = 0;
    size_t file = 0;
    platform::RawHandle* open = nullptr;
    uint32_t left = 0;  // of the open file
    char* error;
    size_t errorCapacity;

    ~ArchiveInput() {
        if (open) platform::closeRawFile(open);
        free(converted);
    }
    bool fail(const char* what, const char* path) {
        formatText(error, errorCapacity, "%s %s", what, path);
        return false;
    }
    // Fills `out` with up to `size` bytes; *got is 0 only at the end.
    bool fill(char* out, size_t size, size_t* got);
    bool nextFile();
    bool convertFile();
};

// Reads the open file whole and converts its branches.
bool ArchiveInput::convertFile() {
    free(converted);
    converted = static_cast<unsigned char*>(malloc(sizes[file] ? sizes[file] : 1));
    convertedAt = 0;
    if (!converted) return fail("out of memory, reading", sources[file]);
    for (uint32_t at = 0; at < sizes[file];) {
        long read = platform::readRawFile(open, (char*)converted + at, sizes[file] - at);
        if (read < 0) return fail("cannot read", sources[file]);
        if (read == 0) return fail("the file changed while it was packed:", sources[file]);
        at += (uint32_t)read;
    }
    convertBranches(converted, sizes[file], 0, true, true);
    return true;
}

bool ArchiveInput::nextFile() {
    if (open) {
        char beyond;
        long more = platform::readRawFile(open, &beyond, 1);
        platform::closeRawFile(open);
        open = nullptr;
        if (more != 0) return fail("the file changed while it was packed:", sources[file++]);
        ++file;
    }
    if (file == count) return true;
    open = platform::openRawFile(sources[file]);
    if (!open) return fail("cannot open", sources[file]);
    left = sizes[file];
    return filters[file] == FilterNone || convertFile();
}

bool ArchiveInput::fill(char* out, size_t size, size_t* got) {
    *got = 0;
    if (headAt < head.size()) {
        *got = head.size() - headAt < size ? head.size() - headAt : size;
        memcpy(out, head.c_str() + headAt, *got);
        headAt += *got;
        return true;
    }
    while (file < count) {
        if (!open || left == 0) {
            if (!nextFile()) return false;
            continue;
        }
        size_t want = left < size ? left : size;
        if (filters[file] != FilterNone) {
            memcpy(out, converted + convertedAt, want);
            convertedAt += want;
            left -= (uint32_t)want;
            *got = want;
            return true;
        }
        long read = platform::readRawFile(open, out, want);
        if (read < 0) return fail("cannot read", sources[file]);
        if (read == 0) return fail("the file changed while it was packed:", sources[file]);
        left -= (uint32_t)read;
        *got = (size_t)read;
        return true;
    }
    return true;
}

SRes readInput(void* p, void* buf, size_t* size) {
    ArchiveInput& input = *static_cast<ArchiveInput*>(p);
    return input.fill(static_cast<char*>(buf), *size, size) ? SZ_OK : SZ_ERROR_READ;
}

struct ArchiveOutput {
    ISeqOutStream stream;  // first, as the input's
    WriteBytes write;
    void* sink;
    bool failed;
};

size_t writeOutput(void* p, const void* bytes, size_t size) {
    ArchiveOutput& output = *static_cast<ArchiveOutput*>(p);
    if (output.failed || !output.write(output.sink, bytes, size)) {
        output.failed = true;
        return 0;
    }
    return size;
}

// The size of every file, read through (a file system's sizes may be
// stale until a file is closed; what is read is what is packed), and its
// filter: programs have their branches converted.
bool measure(const char* source, uint32_t* size, unsigned char* filter, char* error,
             size_t errorCapacity) {
    platform::RawFile file(platform::openRawFile(source));
    if (!file) {
        formatText(error, errorCapacity, "cannot open %s", source);
        return false;
    }
    static char chunk[ReadChunk];
    uint64_t total = 0;
    long got;
    char first[4] = {0};
    while ((got = platform::readRawFile(file, chunk, sizeof chunk)) > 0) {
        if (total == 0) memcpy(first, chunk, got < 4 ? (size_t)got : 4);
        total += (uint64_t)got;
    }
    if (got < 0) {
        formatText(error, errorCapacity, "cannot read %s", source);
        return false;
    }
    if (total > 0xFFFFFFFFu) {
        formatText(error, errorCapacity, "%s is 4 GiB or larger, more than a packed set holds",
                   source);
        return false;
    }
    *size = (uint32_t)total;
    bool program = !memcmp(first, "MZ", 2) || !memcmp(first, "\x7f" "ELF", 4);
    *filter = program && total <= LargestFiltered ? FilterBranches : FilterNone;
    return true;
}

// The stream's header and index; *streamSize is the whole stream's size.
bool buildHead(const char* const* names, const uint32_t* sizes, const unsigned char* filters,
               size_t count, Buffer& head, uint64_t* streamSize, char* error,
               size_t errorCapacity) {
    unsigned char header[8] = {0};
    if (!head.append((const char*)header, sizeof header)) return false;
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t length = strlen(names[i]);
        if (length == 0 || length > LongestStoredName) {
            formatText(error, errorCapacity, "the name %s is too long for a packed set", names[i]);
            return false;
        }
        unsigned char entry[7];
        putLittle(entry, sizes[i], 4);
        entry[4] = filters[i];
        putLittle(entry + 5, length, 2);
        if (!head.append((const char*)entry, sizeof entry) || !head.append(names[i], length))
            return false;
        total += sizes[i];
    }
    size_t indexSize = head.size() - sizeof header;
    if (indexSize > LargestIndex) {
        formatText(error, errorCapacity, "the set has too many files for a packed set's index");
        return false;
    }
    putLittle(header, indexSize, 4);
    putLittle(header + 4, count, 4);
    memcpy(head.buffer(), header, sizeof header);
    *streamSize = total + head.size();
    return true;
}

bool encode(ArchiveInput& input, ArchiveOutput& output, uint64_t streamSize) {
    ISzAlloc allocator = {lzmaAllocate, lzmaRelease};
    CLzmaEncHandle encoder = LzmaEnc_Create(&allocator);
    if (!encoder) return input.fail("out of memory", "packing the set");
    CLzmaEncProps properties;
    LzmaEncProps_Init(&properties);
    properties.level = 9;
    properties.dictSize = dictionaryFor(streamSize);
    properties.reduceSize = streamSize < 0xFFFFFFFFu ? (uint32_t)streamSize : 0xFFFFFFFFu;
    properties.lc = 3;
    properties.lp = 0;
    properties.pb = 2;
    properties.algo = 1;
    properties.fb = 273;
    properties.btMode = 1;
    properties.numHashBytes = 4;
    properties.mc = 512;
    properties.writeEndMark = 0;
    properties.numThreads = 1;
    unsigned char header[LZMA_PROPS_SIZE + 8];
    SizeT propertiesSize = LZMA_PROPS_SIZE;
    SRes result = LzmaEnc_SetProps(encoder, &properties);
    if (result == SZ_OK) result = LzmaEnc_WriteProperties(encoder, header, &propertiesSize);
    putLittle(header + LZMA_PROPS_SIZE, streamSize, 8);
    if (result == SZ_OK && writeOutput(&output, header, sizeof header) != sizeof header)
        result = SZ_ERROR_WRITE;
    if (result == SZ_OK)
        result = LzmaEnc_Encode(encoder, &output.stream, &input.stream, nullptr, &allocator,
                                &allocator);
    LzmaEnc_Destroy(encoder, &allocator, &allocator);
    if (result == SZ_ERROR_MEM) return input.fail("out of memory", "packing the set");
    // The input said what failed, or the output's sink did.
    if (result != SZ_OK && !input.error[0] && !output.failed)
        return input.fail("cannot pack", "the set");
    return result == SZ_OK;
}

}  // namespace

bool writeSetArchive(const char* const* names, const char* const* sources, size_t count,
                     WriteBytes write, void* sink, char* error, size_t errorCapacity) {
    if (errorCapacity) error[0] = '\0';
    uint32_t* sizes = static_cast<uint32_t*>(calloc(count + 1, sizeof(uint32_t)));
    unsigned char* filters = static_cast<unsigned char*>(calloc(count + 1, 1));
    if (!sizes || !filters) {
        free(sizes);
        free(filters);
        formatText(error, errorCapacity, "out of memory");
        return false;
    }
    bool measured = true;
    for (size_t i = 0; measured && i < count; ++i)
        measured = measure(sources[i], &sizes[i], &filters[i], error, errorCapacity);
    ArchiveInput input;
    input.stream.Read = readInput;
    input.sources = sources;
    input.sizes = sizes;
    input.filters = filters;
    input.count = count;
    input.error = error;
    input.errorCapacity = errorCapacity;
    ArchiveOutput output = {{writeOutput}, write, sink, false};
    uint64_t streamSize = 0;
    bool written = measured &&
                   buildHead(names, sizes, filters, count, input.head, &streamSize, error,
                             errorCapacity) &&
                   encode(input, output, streamSize);
    if (measured && !written && !error[0] && !output.failed)
        formatText(error, errorCapacity, "out of memory");
    free(sizes);
    free(filters);
    return written;
}

}  // namespace pnd
