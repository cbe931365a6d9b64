/*
 * Builds packed test files as byte strings. cabinetOf writes the entries out as source files, has
 * the platform pack them under the wanted names and reads the cabinet back; packedFile then joins
 * stub, cabinet and a trailer that holds the cabinet's offset, size and checksum.
 */
#include "support/PackedFile.h"

#include <gtest/gtest.h>

#include "pack/SetPayload.h"
#include "platform/platform.h"
#include "support/Scratch.h"

namespace pnd {
namespace testing {

std::string cabinetOf(const std::string& directory, const std::vector<CabinetEntry>& entries) {
    const char separator = directory.find('\\') != std::string::npos ? '\\' : '/';
    std::vector<std::string> sources;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The sources get plain numbered names, so an odd entry name goes into the cabinet without
        // having to be valid on disk.
        sources.push_back(directory + separator + "source" + std::to_string(i));
        writeFile(sources.back(), entries[i].bytes);
    }
    // The pointers are taken once `sources` is complete, since its growth could move the strings.
    std::vector<const char*> sourcePointers, names;
    for (size_t i = 0; i < entries.size(); ++i) {
        sourcePointers.push_back(sources[i].c_str());
        names.push_back(entries[i].name.c_str());
    }
    std::string cabinet = directory + separator + "set.cab";
    char error[256] = "";
    if (!platform::writeCabinet(cabinet.c_str(), sourcePointers.data(), names.data(),
                                entries.size(), error, sizeof error)) {
        ADD_FAILURE() << "no cabinet: " << error;
        return "";
    }
    return readFile(cabinet);
}

std::string packedFile(const std::string& stub, const std::string& cabinet) {
    SetPayload payload;
    payload.offset = (uint32_t)stub.size();
    payload.size = (uint32_t)cabinet.size();
    payload.checksum = crc32(0, cabinet.data(), cabinet.size());
    unsigned char trailer[PayloadTrailerSize];
    writePayloadTrailer(payload, trailer);
    // Byte 20 of the written trailer is the number of zero bytes that go before it, so the trailer
    // must be filled in first.
    return stub + cabinet + std::string(trailer[20], '\0') +
           std::string((const char*)trailer, sizeof trailer);
}

}  // namespace testing
}  // namespace pnd
