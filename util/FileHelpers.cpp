#include "util/FileHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace pnd {

namespace {

const size_t ChunkSize = 30000;
const size_t MaxChunks = 20;

// Taken once at start-up, before the worker thread exists; read-only after.
PathText theWorkingDirectory{staticEmpty};

bool hasDirectoryPart(const char* name) {
    for (; *name; ++name)
        if (*name == '\\' || *name == '/' || *name == ':') return true;
    return false;
}

}  // namespace

void directoryForJoining(char* text, size_t capacity) {
    size_t length = 0;
    while (length < capacity && text[length]) ++length;
    if (length == 0 || length >= capacity) {
        copyText(text, capacity, ".");
        return;
    }
    if (text[length - 1] == '\\') text[length - 1] = '\0';
}

void currentDirectory(char* out, size_t capacity) {
    if (capacity == 0) return;
    if (!platform::currentDirectory(out, capacity)) out[0] = '\0';
    directoryForJoining(out, capacity);
}

const char* pathVariable() {
    static const char* const names[] = {"path", "PATH", "Path"};
    for (const char* name : names) {
        const char* value = platform::getEnvironment(name);
        if (value) return value;
    }
    return nullptr;
}

namespace {

// The size of an open file, and the file back at its start; -1 when it
// cannot be measured.
long measuredSize(FILE* file) {
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
    if (size < 0 || fseek(file, 0, SEEK_SET) != 0) return -1;
    return size;
}

// Copies `size` bytes in chunks, a whole batch read before any of it is
// written, so that memory stays bounded whatever the size.
bool copyChunks(FILE* in, FILE* out, long size) {
    // The chunks are the buffers: through the C library's own buffers every
    // byte would be copied once more, and small files would pay for them.
    setvbuf(in, nullptr, _IONBF, 0);
    setvbuf(out, nullptr, _IONBF, 0);
    size_t wanted = (size_t)size / ChunkSize + 1;
    if (wanted > MaxChunks) wanted = MaxChunks;
    char* chunks[MaxChunks];
    size_t counts[MaxChunks];
    size_t allocated = 0;
    while (allocated < wanted) {
        chunks[allocated] = (char*)malloc(ChunkSize);
        if (!chunks[allocated]) break;
        ++allocated;
    }

    bool result = allocated > 0;
    while (result && !feof(in)) {
        size_t filled = 0;
        for (size_t i = 0; i < allocated && !feof(in); ++i) {
            counts[i] = fread(chunks[i], 1, ChunkSize, in);
            ++filled;
            // A read error is not the end of the file: another pass would
            // never reach it, and the copy is short.
            if (ferror(in)) {
                result = false;
                break;
            }
        }
        for (size_t i = 0; result && i < filled && counts[i] != 0; ++i)
            result = fwrite(chunks[i], 1, counts[i], out) == counts[i];
    }
    if (result) result = ftell(out) == size;
    for (size_t i = 0; i < allocated; ++i) free(chunks[i]);
    return result;
}

}  // namespace

bool copyFile(const char* source, const char* destination) {
    if (!platform::fileExists(source)) return false;
    // Opening a file for writing empties it: a copy onto itself, under
    // another spelling of its name, would destroy it.
    if (platform::sameFile(source, destination)) return false;
    platform::File in(platform::openBinaryFile(source, "rb"));
    if (!in) return false;
    long size = measuredSize(in);
    if (size < 0) return false;

    // An existing destination is replaced only by a complete copy, written
    // beside it under a name of its own.
    bool replacing = platform::fileExists(destination);
    PathText temporary;
    platform::File out(replacing ? platform::createFileBeside(destination, temporary)
                                 : platform::openBinaryFile(destination, "wb"));
    const char* written = replacing ? temporary.c_str() : destination;
    bool opened = out;
    bool result = opened && copyChunks(in, out, size);
    // The last buffered bytes reach the disk only at the close.
    if (opened && !out.close()) result = false;
    in.close();
    if (result && replacing) result = platform::replaceFile(written, destination);
    if (!result && opened) platform::deleteFile(written);
    return result;
}

void noteChange(const char* text) {
    PathText path;
    if (!workingFilePath("changes.txt", path)) return;
    FILE* file = platform::openTextFile(path.c_str(), "a");
    if (!file) return;
    if (text) fputs(text, file);
    fputc('\n', file);
    fclose(file);
}

bool splitVersion(const char* version, char* family, size_t familyCapacity, char* micro,
                  size_t microCapacity) {
    bool fit = copyText(family, familyCapacity, version);
    fit = copyText(micro, microCapacity, "0") && fit;
    const char* lastDot = nullptr;
    int dots = 0;
    for (const char* p = version; *p; ++p) {
        if (*p == '.') {
            ++dots;
            lastDot = p;
        }
    }
    if (dots < 2) return fit;
    // Cut at the version's own last dot, not at one of a family text that
    // was too long for its buffer.
    size_t familyLength = (size_t)(lastDot - version);
    if (familyLength < familyCapacity) {
        family[familyLength] = '\0';
        fit = true;
    } else {
        fit = false;
    }
    return copyText(micro, microCapacity, lastDot + 1) && fit;
}

bool joinPath(PathText& out, const char* directory, const char* name) {
    if (!out.format("%s\\%s", directory, name)) {
        out.clear();
        return false;
    }
    return true;
}

void rememberWorkingDirectory() { currentDirectory(theWorkingDirectory); }

const char* workingDirectory() { return theWorkingDirectory.c_str(); }

bool workingFilePath(const char* name, PathText& out) {
    if (theWorkingDirectory.empty() || hasDirectoryPart(name)) {
        if (out.set(name)) return true;
        out.clear();
        return false;
    }
    return joinPath(out, theWorkingDirectory.c_str(), name);
}

bool markerFileExists(const char* name) {
    PathText path;
    if (!workingFilePath(name, path)) return platform::fileExists(name);
    return platform::fileExists(path.c_str());
}

}  // namespace pnd
