/*
 * Builds packed sets in memory, in two halves that a test can use apart. Entries go through source
 * files on the disk into the packer's writer, whose output collects in a string; that container is
 * then joined to a stub and a trailer with its offset, size and checksum.
 */
#include "support/PackedFile.h"

#include <gtest/gtest.h>

#include "pack/SetArchive.h"
#include "pack/SetPayload.h"
#include "platform/platform.h"
#include "support/Scratch.h"

namespace pnd {
namespace testing {

std::string containerOf(const std::string& directory, const std::vector<SetEntry>& entries) {
    const char separator = directory.find('\\') != std::string::npos ? '\\' : '/';
    std::vector<std::string> sources;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Named by index and not by the entry, so a stored name that no disk would accept still
        // gets its source file.
        sources.push_back(directory + separator + "source" + std::to_string(i));
        writeFile(sources.back(), entries[i].bytes);
    }
    // Taken only once `sources` is complete: a growing vector moves its strings, which can leave
    // earlier pointers dangling.
    std::vector<const char*> sourcePointers, names;
    for (size_t i = 0; i < entries.size(); ++i) {
        sourcePointers.push_back(sources[i].c_str());
        names.push_back(entries[i].name.c_str());
    }
    std::string container;
    WriteBytes append = [](void* sink, const void* bytes, size_t size) {
        static_cast<std::string*>(sink)->append(static_cast<const char*>(bytes), size);
        return true;
    };
    char error[256] = "";
    if (!writeSetArchive(names.data(), sourcePointers.data(), entries.size(), append, &container,
                         error, sizeof error)) {
        ADD_FAILURE() << "no container: " << error;
        return "";
    }
    return container;
}

std::string packedFile(const std::string& stub, const std::string& container) {
    SetPayload payload;
    payload.offset = (uint32_t)stub.size();
    payload.size = (uint32_t)container.size();
    payload.checksum = crc32(0, container.data(), container.size());
    unsigned char trailer[PayloadTrailerSize];
    writePayloadTrailer(payload, trailer);
    // Byte 20 of the trailer gives the number of zero bytes before it, so the trailer has to be
    // filled in first.
    return stub + container + std::string(trailer[20], '\0') +
           std::string((const char*)trailer, sizeof trailer);
}

}  // namespace testing
}  // namespace pnd
