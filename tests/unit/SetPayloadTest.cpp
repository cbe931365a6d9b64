// The packed file's trailer, found before the certificate table that
// signing appends: a whole file, signed or not, gives its cabinet back; a
// truncated or altered one gives nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pack/SetPayload.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The bytes go in low byte first, as PE headers and the trailer hold them: 64 becomes 40 00 00 00.
// Nothing grows the vector, so at + 4 must not pass its end.
void put32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = (unsigned char)(value >> (8 * i));
}

// The headers of a PE program and some code: MZ, the PE signature at 64,
// the optional header's magic and sixteen data directories.
Bytes stubProgram(bool wide) {
    // The filler is deliberately not zero, so a field that is read without having been set here
    // shows up as 0x90909090.
    Bytes bytes(1024, 0x90);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    put32(bytes, 0x3C, 64);
    std::memcpy(&bytes[64], "PE\0\0", 4);
    // Four signature bytes and the 20-byte file header put the optional header at 88. Its data
    // directories then start at 184, or at 200 in the wide form, with their count in the four
    // bytes before them.
    uint32_t optional = 64 + 24;
    bytes[optional] = 0x0B;
    bytes[optional + 1] = wide ? 0x02 : 0x01;
    uint32_t directories = optional + (wide ? 112 : 96);
    put32(bytes, directories - 4, 16);
    // Without this the filler would stand in the security directory, and an unsigned program would
    // seem to have a certificate table.
    for (uint32_t i = 0; i < 16 * 8; ++i) bytes[directories + i] = 0;
    return bytes;
}

// Entry 4 of the directories, 8 bytes each: 88 + 96 + 32 = 216, or 232 in the wide form.
uint32_t securityDirectory(bool wide) { return 64 + 24 + (wide ? 112 : 96) + 4 * 8; }

Bytes packed(bool wide, const std::string& cabinet) {
    Bytes file = stubProgram(wide);
    pnd::SetPayload payload;
    payload.offset = (uint32_t)file.size();
    payload.size = (uint32_t)cabinet.size();
    payload.checksum = pnd::crc32(0, cabinet.data(), cabinet.size());
    file.insert(file.end(), cabinet.begin(), cabinet.end());
    unsigned char trailer[pnd::PayloadTrailerSize];
    pnd::writePayloadTrailer(payload, trailer);
    // writePayloadTrailer chooses the padding and notes it in the trailer, so the trailer is made
    // first, although the padding precedes it in the file.
    uint32_t padding = trailer[20];
    file.insert(file.end(), padding, 0);
    file.insert(file.end(), trailer, trailer + sizeof trailer);
    return file;
}

// As signing leaves it: the certificate table appended, the security
// directory pointing at it.
Bytes sign(Bytes file, bool wide) {
    // The size is taken before the table is added, so the directory points at the first byte after
    // the trailer.
    uint32_t table = (uint32_t)file.size();
    file.insert(file.end(), 40, 0xCE);
    put32(file, securityDirectory(wide), table);
    put32(file, securityDirectory(wide) + 4, 40);
    return file;
}

bool readBytes(void* file, uint32_t offset, void* out, uint32_t size) {
    const Bytes& bytes = *static_cast<const Bytes*>(file);
    // The sum is made in 64 bits: 0xFFFFFFF0 + 32 would wrap to 16 in 32 bits and pass as inside
    // the file.
    if ((uint64_t)offset + size > bytes.size()) return false;
    std::memcpy(out, bytes.data() + offset, size);
    return true;
}

// The bytes are built anew for each test, so a case may alter its copy freely. The name becomes
// part of the test's name and must be unique, of letters and digits.
struct Case {
    const char* name;
    std::function<Bytes()> file;
    bool found;
};

const std::string Cabinet = "MSCF and the set's files";

// Distances from the end reach into the 24-byte trailer of an unsigned file: magic at 24, offset
// at 16, size at 12, padding at 4. TruncatedSigned drops 41 bytes, the 40 of the table and the
// trailer's last, while the directory still points at the old end. An ELF file has no such
// directory, so its trailer must be the very last bytes.
const Case Cases[] = {
    {"Unsigned", [] { return packed(false, Cabinet); }, true},
    {"Signed", [] { return sign(packed(false, Cabinet), false); }, true},
    {"SignedWide", [] { return sign(packed(true, Cabinet), true); }, true},
    {"OneByteCabinet", [] { return sign(packed(false, "M"), false); }, true},
    {"TruncatedUnsigned", [] { Bytes f = packed(false, Cabinet); f.resize(f.size() - 1); return f; }, false},
    {"TruncatedSigned", [] { Bytes f = sign(packed(false, Cabinet), false); f.resize(f.size() - 41); return f; }, false},
    {"CertificateTableNotAtTheEnd", [] { Bytes f = sign(packed(false, Cabinet), false); f.push_back(0); return f; }, false},
    {"BytesAfterTheTrailer", [] { Bytes f = packed(false, Cabinet); f.insert(f.end(), 8, 0); return f; }, false},
    {"AlteredMagic", [] { Bytes f = packed(false, Cabinet); f[f.size() - 24] ^= 1; return f; }, false},
    {"SizeBeyondTheTrailer", [] { Bytes f = packed(false, Cabinet); put32(f, f.size() - 12, 1u << 31); return f; }, false},
    {"OffsetInTheHeaders", [] { Bytes f = packed(false, Cabinet); put32(f, f.size() - 16, 8); return f; }, false},
    {"EmptyCabinet", [] { Bytes f = packed(false, Cabinet); put32(f, f.size() - 12, 0); return f; }, false},
    {"PaddingTooLarge", [] { Bytes f = packed(false, Cabinet); put32(f, f.size() - 4, 8); return f; }, false},
    {"HostProgram", [] { Bytes f = packed(false, Cabinet); std::memcpy(&f[0], "\x7f" "ELF", 4); return f; }, true},
    {"HostProgramWithBytesAfterTheTrailer", [] { Bytes f = packed(false, Cabinet); std::memcpy(&f[0], "\x7f" "ELF", 4); f.push_back(0); return f; }, false},
    {"NoProgram", [] { Bytes f = packed(false, Cabinet); f[0] = 'X'; return f; }, false},
    {"PeOffsetBeyondTheFile", [] { Bytes f = packed(false, Cabinet); put32(f, 0x3C, 0xFFFFFFF0u); return f; }, false},
    {"UnknownOptionalHeader", [] { Bytes f = packed(false, Cabinet); f[64 + 24 + 1] = 0x07; return f; }, false},
    {"FewDataDirectories", [] { Bytes f = packed(false, Cabinet); put32(f, 64 + 24 + 96 - 4, 4); return f; }, false},
    {"OnlyTheHeaders", [] { return stubProgram(false); }, false},
    {"Empty", [] { return Bytes(); }, false},
};

class SetPayloadCase : public ::testing::TestWithParam<Case> {};

TEST_P(SetPayloadCase, Located) {
    Bytes file = GetParam().file();
    pnd::SetPayload payload;
    bool found = pnd::locateSetPayload(readBytes, &file, (uint32_t)file.size(), &payload);
    ASSERT_EQ(GetParam().found, found);
    // Without a find the payload's fields mean nothing and must not be used to slice the file.
    if (!found) return;
    std::string cabinet(file.begin() + payload.offset, file.begin() + payload.offset + payload.size);
    EXPECT_EQ(GetParam().name == std::string("OneByteCabinet") ? "M" : Cabinet, cabinet);
    EXPECT_EQ(pnd::crc32(0, cabinet.data(), cabinet.size()), payload.checksum);
}

INSTANTIATE_TEST_SUITE_P(Files, SetPayloadCase, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The second check passes the first piece's result as the start value of the next, which is how a
// caller can sum a file it reads in blocks.
TEST(SetPayload, Crc32IsTheStandardOne) {
    EXPECT_EQ(0xCBF43926u, pnd::crc32(0, "123456789", 9));
    // Continued in pieces, the same.
    EXPECT_EQ(0xCBF43926u, pnd::crc32(pnd::crc32(0, "1234", 4), "56789", 5));
}

}  // namespace
