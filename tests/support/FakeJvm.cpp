#include "support/FakeJvm.h"

#include <filesystem>

#include "support/DiskPaths.h"
#include "support/Scratch.h"

namespace fs = std::filesystem;

namespace pnd {
namespace testing {

std::string joinNative(const std::string& directory, const std::string& name) {
#ifdef _WIN32
    return directory + "\\" + name;
#else
    return directory + "/" + name;
#endif
}

std::string layFakeJvm(const std::string& directory, const std::string& name,
                       const std::string& version) {
    fs::create_directories(directory);
    std::string target = joinNative(directory, name);
    fs::copy_file(standinPath("fakejvm"), target, fs::copy_options::overwrite_existing);
    if (!version.empty()) writeFile(joinNative(directory, "fakejvm.version"), version);
    return target;
}

std::string layLaunchRecorder(const std::string& home, const std::string& program) {
    makeDirs(home + "\\bin");
    // Kept with backslashes for the caller; disk() converts it only for the copy.
    std::string path = home + "\\bin\\" + program;
    fs::copy_file(standinPath("launchrecorder"), disk(path), fs::copy_options::overwrite_existing);
    return path;
}

namespace {

// Reads "<label> <N>\n<N bytes>\n" or "<label> missing\n" at `at`.
bool readSnapshot(const std::string& text, size_t& at, const std::string& label, bool& present,
                  std::string& bytes) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line == label + " missing") {
        present = false;
        return true;
    }
    if (line.rfind(label + " ", 0) != 0) return false;
    size_t length = std::stoul(line.substr(label.size() + 1));
    present = true;
    // The count, not a newline, ends the content, so it may hold line breaks: after "changes.txt
    // 5" the five bytes "ab\ncd" are taken and `at` moves on by 6, over the closing newline too.
    bytes = text.substr(at, length);
    at += length + 1;
    return true;
}

std::string readLine(const std::string& text, size_t& at) {
    size_t end = text.find('\n', at);
    // A last line without a newline runs to the end of the text; `at` then lies past the size,
    // which ends the callers' loops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    return line;
}

// A missing prefix and an empty remainder both give "", so a caller that must tell them apart
// tests the prefix itself.
std::string after(const std::string& line, const std::string& prefix) {
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
}

}  // namespace

std::vector<FakeJvmStart> readFakeJvmStarts(const std::string& directory) {
    std::string text = readFile(joinNative(directory, "fakejvm.record"));
    std::vector<FakeJvmStart> starts;
    size_t at = 0;
    while (at < text.size()) {
        if (readLine(text, at) != "start") break;
        FakeJvmStart start;
        start.commandLine = after(readLine(text, at), "commandline ");
        std::string line = readLine(text, at);
        // The loop ends on the first line that is no argument. That line is already consumed, so
        // it is used below as the cwd line.
        for (; line.rfind("argument ", 0) == 0; line = readLine(text, at))
            start.arguments.push_back(after(line, "argument "));
        start.currentDirectory = after(line, "cwd ");
        std::string classpath = readLine(text, at);
        // Tested without the trailing blank, so a class path that is set but empty still counts as
        // set.
        start.classpathSet = classpath.rfind("classpath set", 0) == 0;
        if (start.classpathSet) start.classpath = after(classpath, "classpath set ");
        if (!readSnapshot(text, at, "native.properties", start.hasNativeProperties,
                          start.nativeProperties) ||
            !readSnapshot(text, at, "changes.txt", start.hasChanges, start.changes) ||
            readLine(text, at) != "end")
            break;
        // Reached only after "end" has matched, so a record cut short is dropped and the whole
        // ones before it are returned.
        starts.push_back(start);
    }
    return starts;
}

std::vector<FakeJvmTestRun> readFakeJvmTestRuns(const std::string& directory) {
    std::string text = readFile(joinNative(directory, "fakejvm.testruns"));
    std::vector<FakeJvmTestRun> runs;
    size_t at = 0;
    // A run takes two lines and has no end marker.
    while (at < text.size()) {
        FakeJvmTestRun run;
        run.commandLine = after(readLine(text, at), "test ");
        run.classpathSet = readLine(text, at).rfind("classpath set", 0) == 0;
        runs.push_back(run);
    }
    return runs;
}

std::string testJvmClassPath() {
#ifdef PND_TESTJVM_CLASS
    std::string path = PND_TESTJVM_CLASS;
#ifdef _WIN32
    // Under Wine the build's Unix paths lie on drive Z:.
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
#endif
    return fileExistsOnDisk(path) ? path : std::string();
#else
    return std::string();
#endif
}

}  // namespace testing
}  // namespace pnd
