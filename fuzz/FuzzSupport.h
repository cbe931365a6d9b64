// Shared by the fuzz harnesses: one scratch directory per process, made the
// current and the working directory, so that every file the launcher writes
// or deletes lies inside it; message boxes go to a scratch file instead of
// blocking, and the registry is a scratch file too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "util/FileHelpers.h"

namespace pnd {
namespace fuzzing {

namespace fs = std::filesystem;

// The path is never destroyed: the exit handler that removes the directory
// runs after the destructors of function-local statics made later than its
// registration, and this one would be among them.
inline const fs::path& scratch() {
    static const fs::path& dir = *new fs::path([] {
        const char* temporary = getenv("TMPDIR");
        std::string name = std::string(temporary && *temporary ? temporary : "/tmp") +
                           "/pnd-fuzz-XXXXXX";
        const char* made = mkdtemp(&name[0]);
        if (!made) abort();
        fs::path path(made);
        setenv("PND_HOST_BOXES", (path / "boxes.txt").c_str(), 1);
        setenv("PND_HOST_REGISTRY", (path / "registry.reg").c_str(), 1);
        fs::current_path(path);
        rememberWorkingDirectory();
        // The directory goes when the process ends normally; a crash leaves it
        // for the inspection of what the input did.
        atexit([] {
            std::error_code ignored;
            fs::current_path("/", ignored);
            fs::remove_all(scratch(), ignored);
        });
        return path;
    }());
    return dir;
}

// A directory of its own in memory, for a harness whose every input makes and
// removes a directory tree, which a disk's file system makes slow; removed at
// the end, and never destroyed, as scratch() is.
inline const fs::path& memoryScratch() {
    static const fs::path& dir = *new fs::path([] {
        char name[] = "/dev/shm/pnd-fuzz-XXXXXX";
        const char* made = mkdtemp(name);
        if (!made) abort();
        atexit([] {
            std::error_code ignored;
            fs::current_path("/", ignored);
            fs::remove_all(memoryScratch(), ignored);
        });
        return fs::path(made);
    }());
    return dir;
}

// Empties the scratch directory, so that no input sees what an earlier one left.
inline void resetScratch() {
    const fs::path& dir = scratch();
    std::error_code ignored;
    fs::current_path(dir, ignored);
    for (const auto& entry : fs::directory_iterator(dir, ignored))
        fs::remove_all(entry.path(), ignored);
}

inline void writeBytes(const std::string& name, const uint8_t* data, size_t size) {
    FILE* file = fopen((scratch() / name).c_str(), "wb");
    if (!file) abort();
    if (size) fwrite(data, 1, size, file);
    fclose(file);
}

// A NUL-terminated copy of the input, of its own exact size, so that ASan sees
// any read or write past the text.
struct OwnedText {
    OwnedText(const uint8_t* data, size_t size) : bytes(new char[size + 1]) {
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(data[i]);
        bytes[size] = '\0';
    }
    ~OwnedText() { delete[] bytes; }
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;
    char* bytes;
};

// Cuts the input at NUL bytes into `count` fields; missing fields are "".
template <size_t Count>
struct Fields {
    Fields(const uint8_t* data, size_t size) {
        size_t field = 0;
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == '\0') {
                if (field + 1 < Count) ++field;
                else values[field] += '\0';
                continue;
            }
            values[field] += static_cast<char>(data[i]);
        }
        for (std::string& value : values) value = value.c_str();
    }
    const char* operator[](size_t i) const { return values[i].c_str(); }
    std::string values[Count];
};

}  // namespace fuzzing
}  // namespace pnd
