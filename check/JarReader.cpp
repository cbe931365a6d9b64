/*
 * Reads the first bytes of one named entry of a jar, from a file or from memory, without unpacking
 * the rest. Both public readers pass a ReadAt function to readEntryStart, which goes from the end
 * record to the central directory, then to the entry's local header and its data. Stored data is
 * copied; deflated data goes through Inflater, which stops once the wanted bytes are out. Offsets
 * and sizes found in the jar are checked against the parts already located before they are used.
 * An absent entry is reported apart from a jar that cannot be read.
 */
#include "check/JarReader.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"

namespace pnd {

namespace {

// A request for more bytes is refused as JarUnreadable. The small limit is what lets
// MaxDeflatedRead suffice, so the two have to be changed together.
const size_t MaxWant = 64;
// The central directory is read whole; a larger one is no installer's jar.
const uint32_t MaxDirectory = 16u * 1024 * 1024;
// Deflated bytes read for the first few bytes of an entry: its block
// headers and the first symbols need far fewer.
const uint32_t MaxDeflatedRead = 16 * 1024;
// The end record's fixed part and the longest comment its 16-bit length can give; together they
// bound how far from the end of the file it can begin.
const uint32_t EndRecordSize = 22, MaxComment = 0xFFFF;

uint16_t get16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }
// The cast comes before the shift: without it, the upper half would be shifted as a signed int and
// could run into the sign bit.
uint32_t get32(const unsigned char* p) { return get16(p) | (uint32_t)get16(p + 2) << 16; }

// ---------------------------------------------------------------- inflate

// Raw deflate as RFC 1951 gives it, after zlib's puff.c: canonical Huffman
// codes decoded bit by bit, the output only as long as is wanted.
class Inflater {
public:
    Inflater(const unsigned char* in, size_t size, unsigned char* out, size_t want)
        : in_(in), size_(size), out_(out), want_(want) {}
    bool run();
    size_t produced() const { return produced_; }

private:
    struct Huffman {
        // count[n] is the number of codes of n bits, count[0] that of symbols without a code.
        // `symbol` lists the coded symbols by code length, then by value. Its 320 places cover the
        // largest table built here, the 288 fixed lengths.
        short count[16];
        short symbol[320];
    };
    bool bits(int need, int* value);
    bool decode(const Huffman& h, int* symbol);
    bool build(Huffman& h, const short* lengths, int n);
    bool stored();
    bool codes(const Huffman& lengths, const Huffman& distances);
    bool fixed();
    bool dynamic();
    bool full() const { return produced_ == want_; }

    const unsigned char* in_;
    size_t size_, position_ = 0;
    unsigned char* out_;
    size_t want_, produced_ = 0;
    // The bits taken from the input but not yet used. After each call of bits() fewer than 8
    // remain, which stored() relies on.
    int bitBuffer_ = 0, bitCount_ = 0;
};

// Takes bits from the low end of each byte. From a first byte of 0x05, bits(1) gives 1 and bits(2)
// then gives 2, with five bits left over. A need of 0 gives 0 and reads nothing. The largest need
// here is 13, so `v` holds at most 20 bits.
bool Inflater::bits(int need, int* value) {
    long v = bitBuffer_;
    while (bitCount_ < need) {
        if (position_ == size_) return false;
        v |= (long)in_[position_++] << bitCount_;
        bitCount_ += 8;
    }
    bitBuffer_ = (int)(v >> need);
    bitCount_ -= need;
    *value = (int)(v & ((1L << need) - 1));
    return true;
}

// Huffman codes come with their highest bit first, so they are gathered bit by bit and not through
// one larger bits() call. `first` is the lowest code of the current length and `index` the place
// of its symbol.
bool Inflater::decode(const Huffman& h, int* symbol) {
    int code = 0, first = 0, index = 0;
    for (int length = 1; length < 16; ++length) {
        int bit;
        if (!bits(1, &bit)) return false;
        code |= bit;
        int count = h.count[length];
        // With code lengths 1, 2, 2 for A, B, C and the bits 1, 1: at length 1 the code 1 is past
        // the single code 0, so index becomes 1 and first 2. At length 2 the code is 3, below 2 +
        // 2, and symbol[1 + 1] is C.
        if (code - count < first) {
            *symbol = h.symbol[index + (code - first)];
            return true;
        }
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    return false;
}

// Accepts a set of lengths that leaves codes unused; decode() then fails if the input uses one. A
// set with too many codes is refused, as its codes would be ambiguous.
bool Inflater::build(Huffman& h, const short* lengths, int n) {
    memset(h.count, 0, sizeof h.count);
    for (int s = 0; s < n; ++s) h.count[lengths[s]]++;
    if (h.count[0] == n) return true;  // no codes: only an error if one is used
    int left = 1;
    for (int length = 1; length < 16; ++length) {
        // `left` is the number of codes still free at this length; each further bit doubles it.
        // Three codes of length 1 give 2 - 3 = -1 and are refused.
        left <<= 1;
        left -= h.count[length];
        if (left < 0) return false;  // oversubscribed
    }
    short offsets[16];
    // Each length gets its first place in `symbol`. Filling in order of symbol value keeps equal
    // lengths ascending, the order in which canonical codes are given out.
    offsets[1] = 0;
    for (int length = 1; length < 15; ++length) offsets[length + 1] = offsets[length] + h.count[length];
    for (int s = 0; s < n; ++s)
        if (lengths[s]) h.symbol[offsets[lengths[s]]++] = (short)s;
    return true;
}

bool Inflater::stored() {
    // No whole byte is lost: bits() leaves fewer than 8 bits over, so position_ is already at the
    // next byte.
    bitBuffer_ = bitCount_ = 0;  // to the next byte
    if (size_ - position_ < 4) return false;
    unsigned length = get16(in_ + position_), complement = get16(in_ + position_ + 2);
    position_ += 4;
    // The length is stored twice, the second time with its bits inverted: 5 must be followed by
    // 0xFFFA.
    if (length != (~complement & 0xFFFF)) return false;
    while (length-- && !full()) {
        if (position_ == size_) return false;
        out_[produced_++] = in_[position_++];
    }
    return true;
}

bool Inflater::codes(const Huffman& lengths, const Huffman& distances) {
    static const short LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const short LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const short DistanceBase[30] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const short DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (;;) {
        // Tested before each symbol, so the literal below has room in the output, and input cut
        // off after the wanted bytes does no harm.
        if (full()) return true;
        int symbol;
        if (!decode(lengths, &symbol)) return false;
        if (symbol < 256) {
            out_[produced_++] = (unsigned char)symbol;
        } else if (symbol == 256) {
            return true;
        } else {
            // Symbol 266 is entry 9: base 13 with one extra bit, so a length of 13 or 14. The
            // fixed code also has symbols 286 and 287, which stand for no length and are refused
            // here.
            symbol -= 257;
            if (symbol >= 29) return false;
            int extra, distanceSymbol, distanceExtra;
            if (!bits(LengthExtra[symbol], &extra)) return false;
            int length = LengthBase[symbol] + extra;
            if (!decode(distances, &distanceSymbol) || distanceSymbol >= 30 ||
                !bits(DistanceExtra[distanceSymbol], &distanceExtra))
                return false;
            size_t distance = (size_t)(DistanceBase[distanceSymbol] + distanceExtra);
            if (distance > produced_) return false;  // before the start of the output
            // Copied byte by byte because the source may overlap the bytes being written: a
            // distance of 1 and a length of 4 repeat the last byte four times.
            while (length-- && !full()) {
                out_[produced_] = out_[produced_ - distance];
                ++produced_;
            }
        }
    }
}

bool Inflater::fixed() {
    Huffman lengths, distances;
    short l[320];
    int s = 0;
    for (; s < 144; ++s) l[s] = 8;
    for (; s < 256; ++s) l[s] = 9;
    for (; s < 280; ++s) l[s] = 7;
    for (; s < 288; ++s) l[s] = 8;
    build(lengths, l, 288);
    // Thirty codes of 5 bits leave two unused; decode() fails on those, so no distance symbol past
    // the tables comes out.
    for (s = 0; s < 30; ++s) l[s] = 5;
    build(distances, l, 30);
    return codes(lengths, distances);
}

bool Inflater::dynamic() {
    static const short Order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int literalCount, distanceCount, codeCount;
    if (!bits(5, &literalCount) || !bits(5, &distanceCount) || !bits(4, &codeCount)) return false;
    literalCount += 257;
    distanceCount += 1;
    codeCount += 4;
    // With these limits the two lists hold at most 316 lengths, which fit in `l`.
    if (literalCount > 286 || distanceCount > 30) return false;
    short l[320] = {0};
    for (int i = 0; i < codeCount; ++i) {
        int value;
        if (!bits(3, &value)) return false;
        l[Order[i]] = (short)value;
    }
    Huffman lengthCodes, lengths, distances;
    // The code for the lengths has to be built first, because the loop below overwrites `l` with
    // the lengths it decodes.
    if (!build(lengthCodes, l, 19)) return false;
    int index = 0;
    // Literal and distance lengths form one list, so a repeat may run from the first into the
    // second but not past the end. Symbol 16 repeats the previous length 3 to 6 times, 17 gives 3
    // to 10 zeros and 18 gives 11 to 138.
    while (index < literalCount + distanceCount) {
        int symbol;
        if (!decode(lengthCodes, &symbol)) return false;
        if (symbol < 16) {
            l[index++] = (short)symbol;
            continue;
        }
        short repeated = 0;
        int times;
        if (symbol == 16) {
            if (index == 0 || !bits(2, &times)) return false;
            repeated = l[index - 1];
            times += 3;
        } else if (symbol == 17) {
            if (!bits(3, &times)) return false;
            times += 3;
        } else {
            if (!bits(7, &times)) return false;
            times += 11;
        }
        if (index + times > literalCount + distanceCount) return false;
        while (times--) l[index++] = repeated;
    }
    if (l[256] == 0) return false;  // no end of block
    return build(lengths, l, literalCount) && build(distances, l + literalCount, distanceCount) &&
           codes(lengths, distances);
}

// Ends at the last block or as soon as the output is full. True can therefore also mean that the
// stream was shorter than wanted, and callers have to compare produced().
bool Inflater::run() {
    for (int last = 0; !last && !full();) {
        int type;
        if (!bits(1, &last) || !bits(2, &type)) return false;
        bool ok = type == 0 ? stored() : type == 1 ? fixed() : type == 2 ? dynamic() : false;
        if (!ok) return false;
    }
    return true;
}

// ---------------------------------------------------------------- the zip file

typedef bool (*ReadAt)(const void* source, uint32_t offset, void* out, uint32_t size);

bool readFileAt(const void* source, uint32_t offset, void* out, uint32_t size) {
    FILE* file = (FILE*)source;
    return fseek(file, (long)offset, SEEK_SET) == 0 && fread(out, 1, size, file) == size;
}

struct Memory {
    const unsigned char* bytes;
    size_t size;
};

bool readMemoryAt(const void* source, uint32_t offset, void* out, uint32_t size) {
    const Memory* memory = (const Memory*)source;
    // The offset is tested first, so that the subtraction cannot wrap.
    if (offset > memory->size || size > memory->size - offset) return false;
    memcpy(out, memory->bytes + offset, size);
    return true;
}

// Memory that is freed on the way out.
struct Owned {
    // At least one byte is asked for, so a null pointer means that memory ran out and not that the
    // size was 0.
    explicit Owned(size_t size) : bytes((unsigned char*)malloc(size ? size : 1)) {}
    ~Owned() { free(bytes); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    unsigned char* bytes;
};

struct Located {
    uint16_t method;
    uint32_t compressed, uncompressed, localHeader;
};

// The central directory's record of `name`.
JarRead findEntry(const unsigned char* directory, uint32_t size, uint32_t entries, const char* name,
                  Located* out) {
    size_t nameLength = strlen(name);
    uint32_t at = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        // `at` stays within `size`, because the lengths are checked below before it moves on; the
        // subtraction therefore cannot wrap. Names are compared byte for byte, case included, and
        // the first match wins.
        if (size - at < 46 || get32(directory + at) != 0x02014b50) return JarUnreadable;
        const unsigned char* record = directory + at;
        uint32_t length = get16(record + 28), extra = get16(record + 30), comment = get16(record + 32);
        if (size - at - 46 < length + extra + comment) return JarUnreadable;
        if (length == nameLength && memcmp(record + 46, name, length) == 0) {
            out->method = get16(record + 10);
            out->compressed = get32(record + 20);
            out->uncompressed = get32(record + 24);
            out->localHeader = get32(record + 42);
            return JarEntryRead;
        }
        at += 46 + length + extra + comment;
    }
    return JarEntryMissing;
}

JarRead readEntryStart(ReadAt read, const void* source, uint32_t fileSize, const char* name,
                       unsigned char* out, size_t want, size_t* got) {
    *got = 0;
    if (want > MaxWant || fileSize < EndRecordSize) return JarUnreadable;
    // The end record: the last one whose comment reaches the end of the file.
    uint32_t tailSize = fileSize < EndRecordSize + MaxComment ? fileSize : EndRecordSize + MaxComment;
    Owned tail(tailSize);
    if (!tail.bytes || !read(source, fileSize - tailSize, tail.bytes, tailSize)) return JarUnreadable;
    // One past the last possible start, as the loop lowers it before each test. For 100 bytes
    // without a comment it starts at 79 and tests 78 first, where 78 + 22 + 0 is 100. Once found,
    // `end` is not lowered again and points at the record.
    uint32_t end = tailSize - EndRecordSize + 1;
    bool found = false;
    while (!found && end-- > 0)
        found = get32(tail.bytes + end) == 0x06054b50 &&
                end + EndRecordSize + get16(tail.bytes + end + 20) == tailSize;
    if (!found) return JarUnreadable;
    const unsigned char* record = tail.bytes + end;
    uint32_t entries = get16(record + 10), directorySize = get32(record + 12);
    uint32_t directoryOffset = get32(record + 16);
    uint32_t endOffset = fileSize - tailSize + end;
    // The directory has to lie wholly before the end record. Comparing with the difference avoids
    // a sum that could overflow.
    if (directorySize > MaxDirectory || directoryOffset > endOffset ||
        directorySize > endOffset - directoryOffset)
        return JarUnreadable;
    Owned directory(directorySize);
    if (!directory.bytes || !read(source, directoryOffset, directory.bytes, directorySize))
        return JarUnreadable;
    Located entry;
    JarRead located = findEntry(directory.bytes, directorySize, entries, name, &entry);
    if (located != JarEntryRead) return located;

    unsigned char local[30];
    if (entry.localHeader > directoryOffset || directoryOffset - entry.localHeader < 30 ||
        !read(source, entry.localHeader, local, sizeof local) || get32(local) != 0x04034b50)
        return JarUnreadable;
    // Name and extra field are measured from the local header, since its extra field may differ in
    // length from the directory's. The sizes come from the directory, as a local header may leave
    // them at 0.
    uint32_t data = entry.localHeader + 30 + get16(local + 26) + get16(local + 28);
    if (data > directoryOffset || entry.compressed > directoryOffset - data) return JarUnreadable;
    if (entry.method == 0) {
        size_t take = entry.compressed < want ? entry.compressed : want;
        if (!read(source, data, out, (uint32_t)take)) return JarUnreadable;
        *got = take;
        return JarEntryRead;
    }
    if (entry.method != 8) return JarUnreadable;
    uint32_t take = entry.compressed < MaxDeflatedRead ? entry.compressed : MaxDeflatedRead;
    Owned deflated(take);
    if (!deflated.bytes || !read(source, data, deflated.bytes, take)) return JarUnreadable;
    // An entry shorter than `want` is no failure: with 10 bytes in it and 64 wanted, 10 are
    // expected and returned. Fewer than expected is an error, and the count goes back to 0
    // although `out` may have been written to.
    size_t expected = entry.uncompressed < want ? entry.uncompressed : want;
    if (!inflateStart(deflated.bytes, take, out, expected, got) || *got != expected) {
        *got = 0;
        return JarUnreadable;
    }
    return JarEntryRead;
}

}  // namespace

// The count is set on failure too, so a caller can see how far decoding got.
bool inflateStart(const unsigned char* in, size_t size, unsigned char* out, size_t want,
                  size_t* got) {
    Inflater inflater(in, size, out, want);
    bool ok = inflater.run();
    *got = inflater.produced();
    return ok;
}

JarRead readJarEntryStartFromBytes(const unsigned char* bytes, size_t size, const char* name,
                                   unsigned char* out, size_t want, size_t* got) {
    Memory memory = {bytes, size};
    // Has to come before the cast to 32 bits below, which would cut a larger size down to a wrong
    // one.
    if (size > 0x7FFFFFFF) return JarUnreadable;
    return readEntryStart(readMemoryAt, &memory, (uint32_t)size, name, out, want, got);
}

JarRead readJarEntryStart(const char* path, const char* name, unsigned char* out, size_t want,
                          size_t* got) {
    *got = 0;
    platform::File file(platform::openBinaryFile(path, "rb"));
    // A file that cannot be opened or measured gives -1 and is reported as JarUnreadable, just
    // like a damaged jar.
    long size = file && fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
    if (size < 0 || size > 0x7FFFFFFF) return JarUnreadable;
    return readEntryStart(readFileAt, (FILE*)file, (uint32_t)size, name, out, want, got);
}

}  // namespace pnd
