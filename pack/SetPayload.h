// Where a packed file keeps its installation set: the stub's program, then
// the set's container (SetArchive.h), then a trailer that names it, the whole padded
// to 8 bytes, and last, once the file is signed, Authenticode's certificate
// table, which signing appends. The trailer is found before the certificate
// table, which the PE header's security directory locates, so the container
// lies inside the signed range and signing moves nothing.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace pnd {

const char PayloadMagic[8] = {'P', 'N', 'D', 'S', 'E', 'T', '0', '2'};
enum { PayloadTrailerSize = 24, PayloadAlignment = 8 };

// Reads `size` bytes at `offset` of the packed file; false when they are not
// all there.
typedef bool (*ReadAt)(void* file, uint32_t offset, void* out, uint32_t size);

struct SetPayload {
    uint32_t offset = 0;  // of the container in the file
    uint32_t size = 0;
    uint32_t checksum = 0;  // CRC-32 of the container's bytes
};

// Finds the container of a packed file of `fileSize` bytes. False for a file
// that is no PE program (nor the host's ELF stub), whose certificate table is not at its end, or whose
// trailer is missing or names bytes outside the file or inside its headers:
// a truncated or altered file.
bool locateSetPayload(ReadAt read, void* file, uint32_t fileSize, SetPayload* out);

// The stub as a program of its own, without its signature: its first
// *length bytes, with the 8 bytes of the security directory's entry at
// *securityEntry cleared (0: nothing to clear). False for a file that is no
// program, or whose certificate table is not at its end.
bool unsignedProgram(ReadAt read, void* file, uint32_t fileSize, uint32_t* length,
                     uint32_t* securityEntry);

// The trailer for a container at `offset` of `size` bytes with that checksum.
void writePayloadTrailer(const SetPayload& payload, unsigned char out[PayloadTrailerSize]);

// CRC-32 (the polynomial of zip and PNG) of `size` bytes, continued from
// `crc` (0 to begin).
uint32_t crc32(uint32_t crc, const void* bytes, size_t size);

}  // namespace pnd
