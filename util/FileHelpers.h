// File and path helpers shared by many components. They keep no state of
// their own (apart from the working directory taken once at start-up), log
// nothing and show nothing.
#pragma once

#include <cstddef>
#include <cstring>

#include "base/Buffer.h"
#include "base/Text.h"

namespace pnd {

// The current directory without a trailing backslash ("C:\" becomes "C:"), so
// that callers join names with "%s\%s". A directory that cannot be read, or
// does not fit, gives "." so that joined names stay in the current directory.
void currentDirectory(char* out, size_t capacity);
// The part of currentDirectory that does not ask the system: turns the text
// the system reported (empty when it could not be read) into the joinable form.
void directoryForJoining(char* text, size_t capacity);
template <size_t N>
void currentDirectory(Text<N>& out) {
    currentDirectory(out.buffer(), N);
    out.sync();
}

// The PATH variable under the names "path", "PATH" and "Path", in that order;
// null when none is set. The text belongs to the environment: copy it before
// cutting it into pieces.
const char* pathVariable();

// Calls `visit(char* element)` with each ";"-separated element of a copy of
// `path` (PATH has no bound, so it is taken whole) until it returns true;
// true when one did. An empty text after the last ";" is no element, an
// empty one between two is.
template <typename Visit>
bool forEachPathElement(const char* path, Visit visit) {
    Buffer elements;
    if (!path || !elements.set(path) || elements.empty()) return false;
    char* element = elements.buffer();
    for (;;) {
        char* separator = strchr(element, ';');
        if (!separator && *element == '\0') return false;
        if (separator) *separator = '\0';
        if (visit(element)) return true;
        if (!separator) return false;
        element = separator + 1;
    }
}

// True when the destination is a complete copy of the source. A destination
// that did not exist is deleted again after any failure, so no partial copy
// stays behind. One that existed is replaced by a complete copy, flushed to
// the disk, written beside it as pndXXXX.tmp, which then takes its name and
// keeps its attributes and rights; where no such copy can be made beside it
// or take its name, the copy is written into it. A file is never copied onto
// itself, under whatever name: that gives false and leaves it untouched.
bool copyFile(const char* source, const char* destination);

// Copies the source to a destination that does not exist yet, which then
// appears only whole and on the disk: written beside it, flushed, renamed.
// False, with nothing left behind, when any of that fails.
bool copyFileDurably(const char* source, const char* destination);

// Appends one line to changes.txt of the working directory (CR LF on disk).
void noteChange(const char* text);

// "1.2.2" gives family "1.2" and micro "2"; with fewer than two dots the
// family is the whole text and the micro part "0". False when a part did not
// fit its buffer (it is then cut, never overrun).
bool splitVersion(const char* version, char* family, size_t familyCapacity, char* micro,
                  size_t microCapacity);
template <size_t F, size_t M>
bool splitVersion(const char* version, Text<F>& family, Text<M>& micro) {
    bool fit = splitVersion(version, family.buffer(), F, micro.buffer(), M);
    family.sync();
    micro.sync();
    return fit;
}

// "%s\%s" of directory and name; false (and `out` empty) when it does not fit.
// A composed path is never cut.
bool joinPath(PathText& out, const char* directory, const char* name);

// The working directory is the directory of the installation set, taken once
// at start-up. Bare file names of the launcher (the logs, changes.txt) mean
// files of that directory even while the current directory is elsewhere.
void rememberWorkingDirectory();
const char* workingDirectory();  // "" before rememberWorkingDirectory
// A name without a directory part is placed in the working directory; any
// other path is returned as it is. False when the result does not fit.
bool workingFilePath(const char* name, PathText& out);
// True when the file exists in the working directory (a name too long to be
// placed there is looked up as it is), as for the launcher's marker files.
bool markerFileExists(const char* name);

}  // namespace pnd
