#include "run/Manifest.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace pnd {

const char* const ManifestName = "META-INF\\MANIFEST.MF";

namespace {

void trimLineEnd(char* text) {
    size_t length = strlen(text);
    while (length > 0 &&
           (text[length - 1] == ' ' || text[length - 1] == '\n' || text[length - 1] == '\r'))
        text[--length] = '\0';
}

}  // namespace

// A manifest entry names a file of the working directory. One that is
// absolute, carries a drive letter (or any colon, which on Windows can only
// mean a drive or a stream) or climbs out through ".." could name the user's
// own files, and is never deleted. Windows drops trailing dots and blanks of
// a name, so an element such as "... " climbs as ".." does.
bool staysInWorkingDirectory(const char* name) {
    if (name[0] == '\\' || name[0] == '/') return false;
    if (strchr(name, ':')) return false;
    size_t dots = 0;
    bool onlyDotsAndBlanks = true;
    for (const char* c = name;; ++c) {
        if (*c == '\\' || *c == '/' || !*c) {
            // The end of an element.
            if (onlyDotsAndBlanks && dots >= 2) return false;
            if (!*c) return true;
            dots = 0;
            onlyDotsAndBlanks = true;
        } else if (*c == '.') {
            ++dots;
        } else if (*c != ' ') {
            onlyDotsAndBlanks = false;
        }
    }
}

bool readManifest(void (*entry)(void* context, const ManifestEntry& found), void* context) {
    platform::File file(platform::fileExists(ManifestName)
                            ? platform::openTextFile(ManifestName, "r")
                            : nullptr);
    if (!file) return false;
    char line[1000];
    // A line longer than the buffer arrives in pieces. Such a line names
    // no file that could be deleted whole, and a later piece is no entry,
    // whatever text it starts with: the whole line is skipped.
    bool atLineStart = true;
    int lineNumber = 0;
    while (fgets(line, sizeof line, file)) {
        bool startsLine = atLineStart;
        atLineStart = strchr(line, '\n') != nullptr || feof(file);
        if (startsLine) ++lineNumber;
        if (!startsLine || !atLineStart) continue;
        if (!startsWith(line, "Name: ")) continue;
        char* name = line + 6;
        trimLineEnd(name);
        ManifestEntry found = {lineNumber, name, staysInWorkingDirectory(name)};
        entry(context, found);
    }
    return true;
}

}  // namespace pnd
