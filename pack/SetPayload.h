// Where a packed file keeps its installation set: the stub's program, then
// the set's cabinet, then a trailer that names the cabinet, the whole padded
// to 8 bytes, and last, once the file is signed, Authenticode's certificate
// table, which signing appends. The trailer is found before the certificate
// table, which the PE header's security directory locates, so the cabinet
// lies inside the signed range and signing moves nothing.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace pnd {

const char PayloadMagic[8] = {'P', 'N', 'D', 'S', 'E', 'T', '0', '1'};
enum { PayloadTrailerSize = 24, PayloadAlignment = 8 };

// Reads `size` bytes at `offset` of the packed file; false when they are not
// all there.
typedef bool (*ReadAt)(void* file, uint32_t offset, void* out, uint32_t size);

struct SetPayload {
    uint32_t offset = 0;  // of the cabinet in the file
    uint32_t size = 0;
    uint32_t checksum = 0;  // CRC-32 of the cabinet's bytes
};

// Finds the cabinet of a packed file of `fileSize` bytes. False for a file
// that is no PE program (nor the host's ELF stub), whose certificate table is not at its end, or whose
// trailer is missing or names bytes outside the file or inside its headers:
// a truncated or altered file.
bool locateSetPayload(ReadAt read, void* file, uint32_t fileSize, SetPayload* out);

// The trailer for a cabinet at `offset` of `size` bytes with that checksum.
void writePayloadTrailer(const SetPayload& payload, unsigned char out[PayloadTrailerSize]);

// CRC-32 (the polynomial of zip and PNG) of `size` bytes, continued from
// `crc` (0 to begin).
uint32_t crc32(uint32_t crc, const void* bytes, size_t size);

}  // namespace pnd
