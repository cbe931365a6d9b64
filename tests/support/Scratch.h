// Test support: a fresh scratch directory per test, made the current and the
// working directory, and whole-file reads and writes in bytes.
#pragma once

#include <string>

namespace pnd {
namespace testing {

class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    // The directory as the launcher sees it (backslashes on Windows).
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const;

private:
    std::string previous_;
    std::string path_;
};

std::string readFile(const std::string& path);  // "" when missing
bool fileExistsOnDisk(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// A built stand-in program ("fakejvm") by its full path in the launcher's form.
std::string standinPath(const std::string& name);
// A path of the build, as CMake gives it, in the launcher's form.
std::string builtPath(const std::string& path);
// Removes the 24-character time stamp and its blank from every line of a log.
std::string withoutTimestamps(const std::string& log);
std::string withoutCarriageReturns(const std::string& text);
// ASCII capitals made small, as the registration records a JVM home.
std::string lower(std::string text);
// A log as its lines read: without time stamps, lines ended by "\n" alone;
// "" when it is missing.
std::string logText(const std::string& path);
std::string logText(const ScratchDirectory& scratch, const std::string& name = "jinstall.log");

}  // namespace testing
}  // namespace pnd
