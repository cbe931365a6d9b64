// Paths as the launcher writes them (backslashes) and as the disk takes them
// (slashes on the host), with whole-file helpers that take the launcher's form.
#pragma once

#include <filesystem>
#include <string>

#include "support/Scratch.h"

namespace pnd {
namespace testing {

inline std::string launcherForm(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
inline std::string disk(std::string path) {
#ifndef _WIN32
    for (char& c : path)
        if (c == '\\') c = '/';
#endif
    return path;
}
inline std::string readDisk(const std::string& path) { return readFile(disk(path)); }
inline void writeDisk(const std::string& path, const std::string& bytes) {
    writeFile(disk(path), bytes);
}
inline bool existsOnDisk(const std::string& path) { return fileExistsOnDisk(disk(path)); }
inline void makeDirs(const std::string& path) { std::filesystem::create_directories(disk(path)); }
inline void removeAll(const std::string& path) { std::filesystem::remove_all(disk(path)); }
inline void removeOne(const std::string& path) { std::filesystem::remove(disk(path)); }

}  // namespace testing
}  // namespace pnd
