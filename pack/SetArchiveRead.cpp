// Unpacking the container: the stream is decoded into a window of the
// dictionary's size and handed on as it fills, so that memory stays within
// the dictionary, the index and one chunk of input, and each file is written
// in a few large pieces.
#include <string.h>

#include "pack/Lzma.h"
#include "pack/SetArchive.h"

namespace pnd {

namespace {

const size_t InputChunk = 256 * 1024;
// Decoded bytes are handed on once this many wait, or the window is full.
const size_t HandOnSize = 4u << 20;
const unsigned ContainerHeaderSize = LZMA_PROPS_SIZE + 8;
const unsigned StreamHeaderSize = 8;
// A file's size, its filter and its name's length.
const unsigned EntryHeaderSize = 7;
// A filtered file is converted back in pieces of this size.
const size_t ConversionSize = 1u << 20;

uint32_t little32(const unsigned char* bytes) {
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
           (uint32_t)bytes[3] << 24;
}

uint64_t little64(const unsigned char* bytes) {
    return little32(bytes) | (uint64_t)little32(bytes + 4) << 32;
}

// Memory of the C runtime's heap, freed on the way out.
struct Memory {
    explicit Memory(size_t size) : bytes(static_cast<unsigned char*>(malloc(size ? size : 1))) {}
    ~Memory() { free(bytes); }
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;
    unsigned char* bytes;
};

// The set stream as it is decoded: its header, the index, then the files.
class SetStream {
public:
    SetStream(const UnpackTarget& target, uint64_t size) : target_(target), size_(size) {}
    ~SetStream() {
        free(index_);
        free(conversion_);
    }
    SetStream(const SetStream&) = delete;
    SetStream& operator=(const SetStream&) = delete;

    ArchiveResult take(const unsigned char* bytes, size_t size);
    bool complete() const { return indexed_ && next_ == count_ && remaining_ == 0 && !open_; }

private:
    ArchiveResult beginIndex();
    ArchiveResult checkIndex();
    ArchiveResult advance();
    ArchiveResult writeFile(const unsigned char* bytes, size_t size);
    // The entry at `cursor_`: its size, its filter into `filter_` and its
    // name into `name_`.
    uint32_t readEntry();

    const UnpackTarget& target_;
    uint64_t size_;
    unsigned char header_[StreamHeaderSize];
    uint32_t headerFill_ = 0;
    unsigned char* index_ = nullptr;
    uint32_t indexSize_ = 0, indexFill_ = 0, count_ = 0;
    bool indexed_ = false;
    uint32_t next_ = 0, cursor_ = 0;
    uint32_t remaining_ = 0;  // of the file being written
    bool open_ = false;
    unsigned char filter_ = FilterNone;
    // A filtered file's bytes on their way back; the first `held_` wait for
    // the ones that follow.
    unsigned char* conversion_ = nullptr;
    size_t held_ = 0;
    uint32_t position_ = 0;
    char name_[LongestStoredName + 1];
};

ArchiveResult SetStream::take(const unsigned char* bytes, size_t size) {
    while (size > 0) {
        size_t used;
        ArchiveResult result = ArchiveUnpacked;
        if (headerFill_ < StreamHeaderSize) {
            used = StreamHeaderSize - headerFill_ < size ? StreamHeaderSize - headerFill_ : size;
            memcpy(header_ + headerFill_, bytes, used);
            headerFill_ += (uint32_t)used;
            if (headerFill_ == StreamHeaderSize) result = beginIndex();
        } else if (!indexed_) {
            used = indexSize_ - indexFill_ < size ? indexSize_ - indexFill_ : size;
            memcpy(index_ + indexFill_, bytes, used);
            indexFill_ += (uint32_t)used;
            if (indexFill_ == indexSize_) result = checkIndex();
        } else {
            if (remaining_ == 0) return ArchiveDamaged;
            used = remaining_ < size ? remaining_ : size;
            remaining_ -= (uint32_t)used;
            result = writeFile(bytes, used);
            if (result == ArchiveUnpacked && remaining_ == 0) result = advance();
        }
        if (result != ArchiveUnpacked) return result;
        bytes += used;
        size -= used;
    }
    return ArchiveUnpacked;
}

ArchiveResult SetStream::beginIndex() {
    indexSize_ = little32(header_);
    count_ = little32(header_ + 4);
    if (indexSize_ > LargestIndex || indexSize_ > size_ - StreamHeaderSize ||
        count_ > indexSize_ / (EntryHeaderSize + 1))
        return ArchiveDamaged;
    index_ = static_cast<unsigned char*>(malloc(indexSize_ ? indexSize_ : 1));
    if (!index_) return ArchiveNoMemory;
    return indexSize_ == 0 ? checkIndex() : ArchiveUnpacked;
}

// The entries fill the index exactly, their names are names, their sizes
// add up to the set stream's, and the target accepts every name.
ArchiveResult SetStream::checkIndex() {
    uint64_t total = StreamHeaderSize + (uint64_t)indexSize_;
    uint32_t at = 0;
    for (uint32_t i = 0; i < count_; ++i) {
        if (indexSize_ - at < EntryHeaderSize) return ArchiveDamaged;
        uint32_t length = (uint32_t)index_[at + 5] | (uint32_t)index_[at + 6] << 8;
        if (index_[at + 4] > FilterBranches || length == 0 || length > LongestStoredName || indexSize_ - at - EntryHeaderSize < length ||
            memchr(index_ + at + EntryHeaderSize, '\0', length))
            return ArchiveDamaged;
        total += little32(index_ + at);
        at += EntryHeaderSize + length;
    }
    if (at != indexSize_ || total != size_) return ArchiveDamaged;
    for (cursor_ = 0; cursor_ < indexSize_;) {
        readEntry();
        if (!target_.accepts(target_.context, name_)) return ArchiveNameRefused;
    }
    cursor_ = 0;
    indexed_ = true;
    return advance();
}

uint32_t SetStream::readEntry() {
    uint32_t size = little32(index_ + cursor_);
    filter_ = index_[cursor_ + 4];
    uint32_t length = (uint32_t)index_[cursor_ + 5] | (uint32_t)index_[cursor_ + 6] << 8;
    memcpy(name_, index_ + cursor_ + EntryHeaderSize, length);
    name_[length] = '\0';
    cursor_ += EntryHeaderSize + length;
    return size;
}

// Ends the file whose bytes are all written and makes the next ones, until
// one waits for bytes or none is left.
ArchiveResult SetStream::advance() {
    while (remaining_ == 0) {
        if (open_) {
            open_ = false;
            if (!target_.finish(target_.context)) return ArchiveWriteFailed;
        }
        if (next_ == count_) return ArchiveUnpacked;
        ++next_;
        remaining_ = readEntry();
        held_ = 0;
        position_ = 0;
        if (filter_ != FilterNone && !conversion_) {
            conversion_ = static_cast<unsigned char*>(malloc(ConversionSize));
            if (!conversion_) return ArchiveNoMemory;
        }
        if (!target_.create(target_.context, name_)) return ArchiveWriteFailed;
        open_ = true;
    }
    return ArchiveUnpacked;
}

// Hands a file's bytes on, converted back through `conversion_` when the
// file was filtered: the window's bytes stay as the decoder needs them.
ArchiveResult SetStream::writeFile(const unsigned char* bytes, size_t size) {
    if (filter_ == FilterNone)
        return target_.write(target_.context, (const char*)bytes, size) ? ArchiveUnpacked
                                                                         : ArchiveWriteFailed;
    while (size > 0) {
        size_t taken = ConversionSize - held_ < size ? ConversionSize - held_ : size;
        memcpy(conversion_ + held_, bytes, taken);
        bytes += taken;
        size -= taken;
        size_t have = held_ + taken;
        size_t done = convertBranches(conversion_, have, position_, false,
                                      size == 0 && remaining_ == 0);
        if (done > 0 && !target_.write(target_.context, (const char*)conversion_, done))
            return ArchiveWriteFailed;
        position_ += (uint32_t)done;
        held_ = have - done;
        memmove(conversion_, conversion_ + done, held_);
    }
    return ArchiveUnpacked;
}

// Reads exactly `size` bytes.
bool readWhole(ReadNext read, void* source, unsigned char* out, size_t size) {
    return read(source, out, size) == (long)size;
}

// Owns the decoder's probabilities.
struct Decoder {
    Decoder() { LzmaDec_Construct(&state); }
    ~Decoder() { LzmaDec_FreeProbs(&state, &allocator); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    CLzmaDec state;
    ISzAlloc allocator = {lzmaAllocate, lzmaRelease};
};

// Decodes the stream into `window`, handing the set stream's bytes on.
ArchiveResult decode(ReadNext read, void* source, Decoder& decoder, unsigned char* window,
                     size_t windowSize, unsigned char* input, SetStream& stream,
                     uint64_t total) {
    CLzmaDec& state = decoder.state;
    state.dic = window;
    state.dicBufSize = windowSize;
    LzmaDec_Init(&state);
    uint64_t produced = 0;
    size_t handedOn = 0, inputAt = 0, inputSize = 0;
    bool inputEnded = false;
    while (produced < total) {
        if (inputAt == inputSize && !inputEnded) {
            long got = read(source, input, InputChunk);
            if (got < 0) return ArchiveDamaged;
            inputAt = 0;
            inputSize = (size_t)got;
            inputEnded = got == 0;
        }
        if (state.dicPos == windowSize) state.dicPos = handedOn = 0;
        SizeT limit = windowSize;
        if (total - produced < windowSize - state.dicPos) limit = state.dicPos + (SizeT)(total - produced);
        SizeT consumed = inputSize - inputAt, before = state.dicPos;
        ELzmaStatus status;
        if (LzmaDec_DecodeToDic(&state, limit, input + inputAt, &consumed, LZMA_FINISH_ANY,
                                &status) != SZ_OK)
            return ArchiveDamaged;
        inputAt += consumed;
        produced += state.dicPos - before;
        bool progressed = consumed > 0 || state.dicPos > before;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK && produced < total) return ArchiveDamaged;
        if (!progressed && (inputEnded || inputAt < inputSize)) return ArchiveDamaged;
        if (state.dicPos == windowSize || produced == total || state.dicPos - handedOn >= HandOnSize) {
            ArchiveResult result = stream.take(window + handedOn, state.dicPos - handedOn);
            if (result != ArchiveUnpacked) return result;
            handedOn = state.dicPos;
        }
    }
    // Nothing follows the stream.
    unsigned char beyond;
    if (inputAt < inputSize || (!inputEnded && read(source, &beyond, 1) != 0)) return ArchiveDamaged;
    return stream.complete() ? ArchiveUnpacked : ArchiveDamaged;
}

}  // namespace

ArchiveResult unpackSetArchive(ReadNext read, void* source, const UnpackTarget& target) {
    unsigned char header[ContainerHeaderSize];
    if (!readWhole(read, source, header, sizeof header)) return ArchiveDamaged;
    Decoder decoder;
    SRes allocated = LzmaDec_AllocateProbs(&decoder.state, header, LZMA_PROPS_SIZE, &decoder.allocator);
    if (allocated == SZ_ERROR_MEM) return ArchiveNoMemory;
    uint64_t total = little64(header + LZMA_PROPS_SIZE);
    if (allocated != SZ_OK || decoder.state.prop.dicSize > LargestDictionary ||
        total < StreamHeaderSize)
        return ArchiveDamaged;
    // The window need not be larger than what it holds.
    size_t windowSize = decoder.state.prop.dicSize < total ? decoder.state.prop.dicSize : (size_t)total;
    Memory window(windowSize), input(InputChunk);
    if (!window.bytes || !input.bytes) return ArchiveNoMemory;
    SetStream stream(target, total);
    return decode(read, source, decoder, window.bytes, windowSize, input.bytes, stream, total);
}

}  // namespace pnd
