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

// Copies the source to its end a batch at a time: up to 20 chunks of 30,000
// bytes are read before any of them is written, so that memory stays bounded
// whatever the size. The chunks lie in one block and are read and written in
// one call each; when memory is short, the batch has fewer chunks. A read
// that fails, rather than finding the end, fails the copy.
bool copyInBatches(platform::RawHandle* in, platform::RawHandle* out) {
    size_t chunks = MaxChunks;
    char* batch = nullptr;
    while (chunks > 0 && !(batch = (char*)malloc(chunks * ChunkSize))) --chunks;
    long capacity = (long)(chunks * ChunkSize);
    bool result = batch != nullptr, atEnd = false;
    while (result && !atEnd) {
        long size = platform::readRawFile(in, batch, (size_t)capacity);
        // A batch that comes back short holds the last bytes of the file.
        atEnd = size < capacity;
        result = size == 0 || (size > 0 && platform::writeRawFile(out, batch, (size_t)size));
    }
    free(batch);
    return result;
}

// Writes the source over the destination itself: for a destination beside
// which no temporary can be made (its directory leaves no room for the
// name), or which another program holds open without letting it be deleted.
bool overwriteInPlace(const char* source, const char* destination) {
    platform::RawFile in(platform::openRawFile(source));
    if (!in) return false;
    platform::RawFile out(platform::rewriteRawFile(destination));
    if (!out) return false;
    bool result = copyInBatches(in, out) && platform::flushRawFile(out);
    return out.close() && result;
}

// A complete copy of `in`, on the disk, beside `destination` under a name of
// its own (`temporary`). False, with no temporary left, when any of it fails.
bool copyBeside(platform::RawFile& in, const char* destination, PathText& temporary) {
    platform::RawFile out(platform::createRawFileBeside(destination, temporary));
    if (!out) return false;
    bool result = copyInBatches(in, out) && platform::flushRawFile(out);
    if (!out.close()) result = false;
    in.close();
    if (!result) platform::deleteFile(temporary.c_str());
    return result;
}

// An existing destination is replaced by a complete copy that is on the
// disk, written beside it.
bool replaceByCopy(platform::RawFile& in, const char* destination, const char* source) {
    // The source itself under another spelling of its name: no copy is
    // made, and the file is left as it is.
    if (platform::sameFile(source, destination)) return false;
    PathText temporary;
    if (!copyBeside(in, destination, temporary)) {
        // No room beside it for the temporary's name: the copy goes in place.
        return temporary.empty() && overwriteInPlace(source, destination);
    }
    if (platform::replaceFile(temporary.c_str(), destination)) return true;
    // Where the old file went and the new one could not take its name (the
    // 95/98 family deletes first), the temporary is the only copy left: it
    // stays.
    if (!platform::fileExists(destination)) return false;
    platform::deleteFile(temporary.c_str());
    return overwriteInPlace(source, destination);
}

}  // namespace

bool copyFile(const char* source, const char* destination) {
    platform::RawFile in(platform::openRawFile(source));
    if (!in) return false;
    // A destination made new cannot be the source under another name.
    platform::RawFile out(platform::createNewRawFile(destination));
    if (!out) return platform::fileExists(destination) && replaceByCopy(in, destination, source);
    bool result = copyInBatches(in, out);
    if (!out.close()) result = false;
    if (!result) platform::deleteFile(destination);
    return result;
}

bool copyFileDurably(const char* source, const char* destination) {
    platform::RawFile in(platform::openRawFile(source));
    PathText temporary;
    if (!in || !copyBeside(in, destination, temporary)) return false;
    if (platform::renameFile(temporary.c_str(), destination)) return true;
    platform::deleteFile(temporary.c_str());
    return false;
}

void noteChange(const char* text) {
    PathText path;
    if (!workingFilePath("changes.txt", path)) return;
    platform::File file(platform::openTextFile(path.c_str(), "a"));
    if (!file) return;
    if (text) fputs(text, file);
    fputc('\n', file);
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
