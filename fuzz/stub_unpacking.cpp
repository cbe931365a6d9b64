// The stub's unpacking past the checksum: a crafted container, with any
// names and entries, unpacked as the stub unpacks its set. Whatever it holds,
// nothing is written outside the new directory, and a refusal says why.
#include <cstring>
#include <filesystem>

#include "FuzzSupport.h"
#include "pack/Stub.h"

namespace fs = std::filesystem;

namespace {

// Every entry of the scratch directory lies in `unpacked` or is the input.
void expectNothingOutside(const fs::path& scratch) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(scratch, ignored)) {
        std::string name = entry.path().filename().string();
        if (name != "unpacked" && name != "set.bin")
            abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& scratch = pnd::fuzzing::memoryScratch();
    std::error_code ignored;
    fs::current_path(scratch);
    for (const auto& entry : fs::directory_iterator(scratch, ignored)) fs::remove_all(entry.path(), ignored);
    FILE* container = fopen((scratch / "set.bin").c_str(), "wb");
    if (!container) abort();
    if (size) fwrite(data, 1, size, container);
    fclose(container);
    fs::path unpacked = scratch / "unpacked";
    fs::create_directory(unpacked);
    pnd::LongText failure;
    bool done = pnd::unpackSetInto((scratch / "set.bin").c_str(), 0, (unsigned long)size,
                                       unpacked.c_str(), failure);
    if (!done && failure.empty()) abort();
    expectNothingOutside(scratch);
    return 0;
}
