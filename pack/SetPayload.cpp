#include "pack/SetPayload.h"

#include <string.h>

namespace pnd {

namespace {

uint32_t little32(const unsigned char* bytes) {
    return (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
           (uint32_t)bytes[3] << 24;
}

void putLittle32(unsigned char* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = (unsigned char)(value >> (8 * i));
}

// The end of the PE headers and where the signed content ends: the
// certificate table's offset, or the file's size when it is not signed. The
// security directory's entry lies at *securityEntry (0 for the host's
// program).
bool signedContentEnd(ReadAt read, void* file, uint32_t fileSize, uint32_t* headersEnd,
                      uint32_t* contentEnd, uint32_t* securityEntry) {
    unsigned char dos[64];
    if (!read(file, 0, dos, sizeof dos)) return false;
    // The host's stub is an ELF program, which nobody signs: its 64-byte
    // header comes first and the set ends the file.
    if (!memcmp(dos, "\x7f" "ELF", 4)) {
        *headersEnd = sizeof dos;
        *contentEnd = fileSize;
        *securityEntry = 0;
        return true;
    }
    if (dos[0] != 'M' || dos[1] != 'Z') return false;
    uint32_t pe = little32(dos + 0x3C);
    // Signature, file header (20 bytes), then the optional header.
    unsigned char header[4 + 20 + 2];
    if (pe > fileSize || !read(file, pe, header, sizeof header) || memcmp(header, "PE\0\0", 4))
        return false;
    uint32_t optional = pe + 24;
    unsigned magic = header[24] | header[25] << 8;
    uint32_t directories;  // of the optional header's data directories
    if (magic == 0x10B)
        directories = optional + 96;
    else if (magic == 0x20B)
        directories = optional + 112;
    else
        return false;
    unsigned char count[4], security[8];
    if (!read(file, directories - 4, count, sizeof count) || little32(count) < 5 ||
        !read(file, directories + 4 * 8, security, sizeof security))
        return false;
    *headersEnd = directories + 16 * 8;
    *securityEntry = directories + 4 * 8;
    uint32_t tableOffset = little32(security), tableSize = little32(security + 4);
    if (tableOffset == 0 && tableSize == 0) {
        *contentEnd = fileSize;
        return true;
    }
    // A certificate table lies at the end of the file, after the headers:
    // nothing follows it.
    if (tableOffset < *headersEnd || tableOffset > fileSize || tableSize != fileSize - tableOffset)
        return false;
    *contentEnd = tableOffset;
    return true;
}

}  // namespace

bool locateSetPayload(ReadAt read, void* file, uint32_t fileSize, SetPayload* out) {
    uint32_t headersEnd = 0, end = 0, securityEntry = 0;
    if (!signedContentEnd(read, file, fileSize, &headersEnd, &end, &securityEntry)) return false;
    if (end < PayloadTrailerSize || end - PayloadTrailerSize < headersEnd) return false;
    unsigned char trailer[PayloadTrailerSize];
    uint32_t trailerOffset = end - PayloadTrailerSize;
    if (!read(file, trailerOffset, trailer, sizeof trailer) ||
        memcmp(trailer, PayloadMagic, sizeof PayloadMagic))
        return false;
    SetPayload payload;
    payload.offset = little32(trailer + 8);
    payload.size = little32(trailer + 12);
    payload.checksum = little32(trailer + 16);
    // The container ends where the trailer's padding begins, after the headers.
    uint32_t padding = little32(trailer + 20);
    if (padding >= PayloadAlignment || payload.size == 0 || payload.offset < headersEnd ||
        payload.offset > trailerOffset || payload.size > trailerOffset - payload.offset ||
        payload.offset + payload.size + padding != trailerOffset)
        return false;
    *out = payload;
    return true;
}

bool unsignedProgram(ReadAt read, void* file, uint32_t fileSize, uint32_t* length,
                     uint32_t* securityEntry) {
    uint32_t headersEnd = 0;
    if (!signedContentEnd(read, file, fileSize, &headersEnd, length, securityEntry)) return false;
    if (*length == fileSize) *securityEntry = 0;
    return true;
}

void writePayloadTrailer(const SetPayload& payload, unsigned char out[PayloadTrailerSize]) {
    memcpy(out, PayloadMagic, sizeof PayloadMagic);
    putLittle32(out + 8, payload.offset);
    putLittle32(out + 12, payload.size);
    putLittle32(out + 16, payload.checksum);
    uint32_t end = payload.offset + payload.size;
    putLittle32(out + 20, (PayloadAlignment - (end + PayloadTrailerSize) % PayloadAlignment) % PayloadAlignment);
}

// A table of the remainders of every byte, made on first use.
uint32_t crc32(uint32_t crc, const void* bytes, size_t size) {
    static uint32_t table[256];
    if (!table[1])
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
            table[n] = c;
        }
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    crc = ~crc;
    while (size--) crc = table[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace pnd
