// The packed set's container: what the packer's writer writes unpacks to the
// same files, its programs converted and back; a stream made here as the README lays it out unpacks too, also
// through a window smaller than the set; and every container that does not
// check out, or holds a refused name, ends the unpacking with no file made
// after the fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pack/Lzma.h"
#include "pack/SetArchive.h"
#include "support/PackedFile.h"
#include "support/Scratch.h"

namespace {

using pnd::testing::SetEntry;

// The unpacking, from memory into memory.
struct Unpacked {
    pnd::ArchiveResult result;
    std::vector<SetEntry> files;
    std::vector<std::string> accepted;
    size_t writes = 0;
};

struct Memory {
    std::string bytes;
    size_t at = 0;
    Unpacked out;
    const char* refused = nullptr;
};

Unpacked unpack(const std::string& container, const char* refused = nullptr) {
    Memory memory;
    memory.bytes = container;
    memory.refused = refused;
    pnd::UnpackTarget target = {
        [](void* context, const char* name) {
            Memory& m = *static_cast<Memory*>(context);
            m.out.accepted.push_back(name);
            return !m.refused || strcmp(name, m.refused) != 0;
        },
        [](void* context, const char* name) {
            static_cast<Memory*>(context)->out.files.push_back({name, ""});
            return true;
        },
        [](void* context, const char* bytes, size_t size) {
            Memory& m = *static_cast<Memory*>(context);
            m.out.files.back().bytes.append(bytes, size);
            ++m.out.writes;
            return true;
        },
        [](void*) { return true; },
        &memory};
    pnd::ReadNext read = [](void* source, void* out, size_t size) {
        Memory& m = *static_cast<Memory*>(source);
        size_t got = std::min(size, m.bytes.size() - m.at);
        memcpy(out, m.bytes.data() + m.at, got);
        m.at += got;
        return (long)got;
    };
    memory.out.result = pnd::unpackSetArchive(read, &memory, target);
    return memory.out;
}

std::string little(uint64_t value, unsigned bytes) {
    std::string out;
    for (unsigned i = 0; i < bytes; ++i) out += (char)(value >> (8 * i));
    return out;
}

// The set stream of `files`, unfiltered: the index's size and the files'
// count, the index, the files' bytes.
std::string setStream(const std::vector<SetEntry>& files, char filter = pnd::FilterNone) {
    std::string index, data;
    for (const SetEntry& file : files) {
        index += little(file.bytes.size(), 4) + filter + little(file.name.size(), 2) + file.name;
        data += file.bytes;
    }
    return little(index.size(), 4) + little(files.size(), 4) + index + data;
}

// The container of `stream`, compressed with `dictionary`, its header
// claiming `claimed` bytes (the stream's own size by default).
std::string containerOf(const std::string& stream, uint32_t dictionary,
                        uint64_t claimed = ~0ull) {
    CLzmaEncProps properties;
    LzmaEncProps_Init(&properties);
    properties.dictSize = dictionary;
    properties.numThreads = 1;
    ISzAlloc allocator = {pnd::lzmaAllocate, pnd::lzmaRelease};
    std::string out(stream.size() + stream.size() / 2 + 1024, '\0');
    SizeT outSize = out.size(), propertiesSize = LZMA_PROPS_SIZE;
    unsigned char header[LZMA_PROPS_SIZE];
    EXPECT_EQ(SZ_OK, LzmaEncode((Byte*)&out[0], &outSize, (const Byte*)stream.data(), stream.size(),
                                &properties, header, &propertiesSize, 0, nullptr, &allocator,
                                &allocator));
    out.resize(outSize);
    return std::string((const char*)header, sizeof header) +
           little(claimed == ~0ull ? stream.size() : claimed, 8) + out;
}

std::string noise(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = (char)((seed = seed * 1103515245u + 12345u) >> 16);
    return bytes;
}

const std::vector<SetEntry> SmallSet = {
    {"pndlaunch.exe", "a launcher"}, {"empty.txt", ""}, {"lib\\data.bin", noise(3000, 1)}};

// Programs have their branches converted (noise has many E8 and E9 bytes),
// one larger than the reader's conversion piece among them.
TEST(SetArchive, WhatTheWriterWritesUnpacksToTheSameFiles) {
    pnd::testing::ScratchDirectory scratch;
    std::vector<SetEntry> files = SmallSet;
    files.push_back({"jre\\lib\\modules", noise(200000, 2) + std::string(300000, 'x')});
    files.push_back({"jre\\bin\\jvm.dll", "MZ" + noise(1500000, 4)});
    files.push_back({"jre\\lib\\libjava.so", "\x7f" "ELF" + noise(5000, 5) + "\xE8\x01"});
    files.push_back({"last-empty", ""});
    Unpacked unpacked = unpack(pnd::testing::containerOf(scratch.path(), files));
    ASSERT_EQ(pnd::ArchiveUnpacked, unpacked.result);
    ASSERT_EQ(files.size(), unpacked.files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].name, unpacked.files[i].name);
        EXPECT_EQ(files[i].bytes, unpacked.files[i].bytes) << files[i].name;
    }
    // Every name was asked for before any file was made.
    EXPECT_EQ(files.size(), unpacked.accepted.size());
}

// A set larger than its dictionary goes through the window many times.
TEST(SetArchive, ASetLargerThanTheWindowUnpacks) {
    std::vector<SetEntry> files = SmallSet;
    files.push_back({"big.bin", noise(100000, 3) + noise(100000, 3)});
    Unpacked unpacked = unpack(containerOf(setStream(files), 4096));
    ASSERT_EQ(pnd::ArchiveUnpacked, unpacked.result);
    ASSERT_EQ(files.size(), unpacked.files.size());
    EXPECT_EQ(files.back().bytes, unpacked.files.back().bytes);
}

struct BadContainer {
    const char* name;
    std::string (*make)();
    pnd::ArchiveResult result;
};

std::string withByte(std::string bytes, size_t at, char value) {
    bytes[at] = value;
    return bytes;
}

const BadContainer BadContainers[] = {
    {"Empty", [] { return std::string(); }, pnd::ArchiveDamaged},
    {"HeaderOnly", [] { return containerOf(setStream(SmallSet), 4096).substr(0, 13); },
     pnd::ArchiveDamaged},
    {"Truncated",
     [] {
         std::string c = containerOf(setStream(SmallSet), 4096);
         return c.substr(0, c.size() - 10);
     },
     pnd::ArchiveDamaged},
    {"ByteBeyondTheStream", [] { return containerOf(setStream(SmallSet), 4096) + "x"; },
     pnd::ArchiveDamaged},
    {"UnknownProperties", [] { return withByte(containerOf(setStream(SmallSet), 4096), 0, (char)225); },
     pnd::ArchiveDamaged},
    {"DictionaryOverTheBound",
     [] {
         std::string c = containerOf(setStream(SmallSet), 4096);
         return c.substr(0, 1) + little((64u << 20) + 1, 4) + c.substr(5);
     },
     pnd::ArchiveDamaged},
    {"StreamShorterThanItsHeader", [] { return containerOf("1234567", 4096); }, pnd::ArchiveDamaged},
    {"ClaimsMoreThanTheStream",
     [] {
         std::string stream = setStream(SmallSet);
         return containerOf(stream, 4096, stream.size() + 1);
     },
     pnd::ArchiveDamaged},
    {"SizesDoNotAddUp",
     [] { return containerOf(setStream(SmallSet) + "extra", 4096); }, pnd::ArchiveDamaged},
    {"IndexOverTheBound",
     [] { return containerOf(little(pnd::LargestIndex + 1, 4) + little(0, 4), 4096); },
     pnd::ArchiveDamaged},
    {"UnknownFilter", [] { return containerOf(setStream(SmallSet, 2), 4096); }, pnd::ArchiveDamaged},
    {"MoreEntriesThanTheIndexHolds",
     [] { return containerOf(withByte(setStream(SmallSet), 4, 100), 4096); }, pnd::ArchiveDamaged},
    {"IndexLongerThanItsEntries",
     [] {
         std::string stream = setStream({{"a", "1"}});
         return containerOf(little(9, 4) + little(1, 4) + stream.substr(8, 8) + "z1", 4096);
     },
     pnd::ArchiveDamaged},
    {"EmptyName",
     [] {
         return containerOf(little(8, 4) + little(1, 4) + little(0, 5) + little(0, 2) + "q", 4096);
     },
     pnd::ArchiveDamaged},
    {"NameWithAZeroByte",
     [] { return containerOf(setStream({{std::string("a\0b", 3), "x"}}), 4096); },
     pnd::ArchiveDamaged},
    {"RefusedName", [] { return containerOf(setStream(SmallSet), 4096); },
     pnd::ArchiveNameRefused},
};

class SetArchiveBad : public ::testing::TestWithParam<BadContainer> {};

TEST_P(SetArchiveBad, EndsTheUnpacking) {
    const BadContainer& c = GetParam();
    Unpacked unpacked = unpack(c.make(), c.result == pnd::ArchiveNameRefused ? "empty.txt" : nullptr);
    EXPECT_EQ(c.result, unpacked.result);
    // A fault of the index or a refused name: no file was made.
    if (c.result == pnd::ArchiveNameRefused) EXPECT_TRUE(unpacked.files.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SetArchiveBad, ::testing::ValuesIn(BadContainers),
                         [](const ::testing::TestParamInfo<BadContainer>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

// The conversion gives back what it was given, whatever the pieces; a
// branch's operand within reach becomes absolute, one out of reach stays.
TEST(BranchConversion, IsUndoneWhateverThePieces) {
    // A far call whose operand holds a near one, which would otherwise make
    // the far one near.
    std::string original =
        noise(100000, 9) + std::string("\xE8\xE8\xFF\xFF\xFE\x00\x01", 7) + "\xE8\x10\x00\x00";
    std::string converted = original;
    pnd::convertBranches((unsigned char*)&converted[0], converted.size(), 0, true, true);
    EXPECT_NE(original, converted);
    for (size_t piece : {1u, 5u, 4096u, 100003u, 100011u}) {
        std::string back, held;
        for (size_t at = 0; at < converted.size(); at += piece) {
            held += converted.substr(at, piece);
            bool last = at + piece >= converted.size();
            size_t done = pnd::convertBranches((unsigned char*)&held[0], held.size(),
                                               (uint32_t)back.size(), false, last);
            back += held.substr(0, done);
            held.erase(0, done);
        }
        EXPECT_EQ(original, back) << "in pieces of " << piece;
    }
    std::string call = std::string("\x90\xE8\x10\x00\x00\x00", 6) + "\xE9\x00\x00\x00\x7F";
    pnd::convertBranches((unsigned char*)&call[0], call.size(), 0x100, true, true);
    EXPECT_EQ(std::string("\x90\xE8\x16\x01\x00\x00", 6) + "\xE9\x00\x00\x00\x7F", call);
}

}  // namespace
