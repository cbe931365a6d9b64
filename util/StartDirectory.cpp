#include "util/StartDirectory.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace pnd {

namespace {

// Room to tell a line of 259 characters (and its trailing blanks) from a
// longer one.
typedef Text<1000> LineText;

bool isLineEnd(char c) { return c == ' ' || c == '\n' || c == '\r'; }

// A drive letter and its colon alone ("C:", as the working directory of a
// drive root is held) means that drive's root, not its current directory.
bool isBareDrive(const char* path) {
    return path[0] && path[1] == ':' && path[2] == '\0';
}

// The full long form without trailing separators, for comparison only.
bool comparableForm(const char* path, PathText& out) {
    PathText given;
    if (!given.set(path)) return false;
    if (isBareDrive(path) && !given.append("\\")) return false;
    if (!platform::fullPathName(given.c_str(), out)) return false;
    size_t length = out.size();
    while (length > 0 && (out[length - 1] == '\\' || out[length - 1] == '/')) --length;
    out.cut(length);
    return true;
}

}  // namespace

void handOnStartDirectory(const char* startDirectory) {
    LongText assignment;
    if (startDirectory[0] && assignment.format("%s=%s", StartDirectoryVariable, startDirectory))
        platform::putEnvironment(assignment.c_str());
}

void readStartDirectory(PathText& startDirectory) {
    startDirectory.clear();
    if (!platform::fileExists("startdir.txt")) return;
    platform::File file(platform::openTextFile("startdir.txt", "r"));
    if (!file) return;
    LineText line;
    if (fgets(line.buffer(), (int)line.capacity(), file)) {
        line.sync();
        // A line that did not fit the read has more to it than was read.
        bool whole = line.last() == '\n' || feof(file);
        size_t length = line.size();
        while (length > 0 && isLineEnd(line[length - 1])) --length;
        line.cut(length);
        if (whole && line.size() <= 259) startDirectory.set(line.c_str());
    }
}

bool isOtherDirectory(const char* startDirectory, const char* workingDirectory) {
    if (!startDirectory[0]) return false;
    PathText start, working;
    if (!comparableForm(startDirectory, start)) return false;
    // The working directory is the system's own text; should it not resolve,
    // it is compared as it is.
    if (!comparableForm(workingDirectory, working)) working.set(workingDirectory);
    return !start.equalsIgnoreCase(working.c_str());
}

}  // namespace pnd
