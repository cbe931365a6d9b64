/*
 * Gives a test its own temporary directory, along with helpers for whole files, paths and logs.
 * The ScratchDirectory constructor saves the current directory, creates and enters a new one and
 * only then calls rememberWorkingDirectory(); the destructor goes back and deletes the tree. The
 * current directory belongs to the whole process, so objects that overlap must end in reverse
 * order.
 */
#include "support/Scratch.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include "util/FileHelpers.h"

namespace fs = std::filesystem;

namespace pnd {
namespace testing {

static std::string launcherForm(const fs::path& p) {
#ifdef _WIN32
    std::string s = p.string();
    // Under Wine a Unix path such as /tmp/x is seen as Z:\tmp\x.
    if (!s.empty() && s[0] == '/') s = "Z:" + s;
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
#else
    return p.string();
#endif
}

ScratchDirectory::ScratchDirectory() {
    previous_ = fs::current_path().string();
    std::random_device random;
    fs::path dir;
    do {
        dir = fs::temp_directory_path() / ("pnd-test-" + std::to_string(random()));
    } while (fs::exists(dir));
    fs::create_directories(dir);
    fs::current_path(dir);
    // Read back from the system instead of taken from `dir`, so the path agrees with what the
    // process reports as its current directory.
    path_ = launcherForm(fs::current_path());
    rememberWorkingDirectory();
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    // Leaving comes first because Windows does not delete a directory that is a process's current
    // one. Errors go into a code, as a destructor must not throw.
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
}

std::string ScratchDirectory::file(const std::string& name) const {
#ifdef _WIN32
    return path_ + "\\" + name;
#else
    return path_ + "/" + name;
#endif
}

std::string readFile(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return "";
    std::string bytes;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    fclose(f);
    return bytes;
}

bool fileExistsOnDisk(const std::string& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

// Replaces earlier content; when the file cannot be opened it returns without a report.
void writeFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string builtPath(const std::string& path) { return launcherForm(fs::path(path)); }

std::string standinPath(const std::string& name) {
#ifdef _WIN32
    return launcherForm(fs::path(PND_BUILD_DIR) / "standins" / (name + ".exe"));
#else
    return launcherForm(fs::path(PND_BUILD_DIR) / "standins" / name);
#endif
}

std::string withoutTimestamps(const std::string& log) {
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        // A last line without a newline ends at the last character, so the length below covers
        // exactly the rest and the loop then stops.
        if (end == std::string::npos) end = log.size() - 1;
        std::string line = log.substr(start, end - start + 1);
        // The size includes the newline: a line of 30 keeps its last 5 characters, while one of 25
        // or fewer stays whole.
        out += line.size() > 25 ? line.substr(25) : line;
        start = end + 1;
    }
    return out;
}

std::string withoutCarriageReturns(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return text;
}

std::string logText(const std::string& path) {
    return withoutCarriageReturns(withoutTimestamps(readFile(path)));
}

std::string logText(const ScratchDirectory& scratch, const std::string& name) {
    return logText(scratch.file(name));
}

}  // namespace testing
}  // namespace pnd
