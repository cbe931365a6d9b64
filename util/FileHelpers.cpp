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

// Copies the `size` bytes the source had when it was opened, in chunks, a
// whole batch read before any of it is written, so that memory stays bounded
// whatever the size. A source that ends sooner, or cannot be read, fails.
bool copyChunks(FILE* in, FILE* out, long size) {
    // The chunks are the buffers: through the C library's own buffers every
    // byte would be copied once more, and small files would pay for them.
    setvbuf(in, nullptr, _IONBF, 0);
    setvbuf(out, nullptr, _IONBF, 0);
    size_t remaining = (size_t)size;
    size_t chunk = remaining < ChunkSize ? remaining : ChunkSize;
    // As many chunks as the size needs: no read is spent finding the end.
    size_t count = chunk ? (remaining + chunk - 1) / chunk : 0;
    if (count > MaxChunks) count = MaxChunks;
    // One block for the batch: the C library keeps a block of this size
    // ready for the next copy, where it would give separate chunks back to
    // the system at every release.
    char* block = nullptr;
    while (count > 0 && !(block = (char*)malloc(count * chunk))) --count;
    size_t counts[MaxChunks];

    bool result = remaining == 0 || block;
    while (result && remaining > 0) {
        size_t filled = 0;
        for (; filled < count && remaining > 0 && result; ++filled) {
            size_t asked = remaining < chunk ? remaining : chunk;
            counts[filled] = fread(block + filled * chunk, 1, asked, in);
            result = counts[filled] == asked;
            remaining -= counts[filled];
        }
        for (size_t i = 0; result && i < filled; ++i)
            result = fwrite(block + i * chunk, 1, counts[i], out) == counts[i];
    }
    free(block);
    return result;
}

// An existing destination is replaced only by a complete copy, written beside
// it under a name of its own.
bool replaceByCopy(platform::File& in, long size, const char* destination, const char* source) {
    // The source itself under another spelling of its name: no copy is
    // made, and the file is left as it is.
    if (platform::sameFile(source, destination)) return false;
    PathText temporary;
    platform::File out(platform::createFileBeside(destination, temporary));
    if (!out) return false;
    bool result = copyChunks(in, out, size);
    // The last bytes reach the disk only at the close.
    if (!out.close()) result = false;
    in.close();
    if (result) result = platform::replaceFile(temporary.c_str(), destination);
    if (!result) platform::deleteFile(temporary.c_str());
    return result;
}

}  // namespace

bool copyFile(const char* source, const char* destination) {
    platform::File in(platform::openBinaryFile(source, "rb"));
    if (!in) return false;
    long size = platform::openFileSize(in);
    if (size < 0) return false;
    // A destination made new cannot be the source under another name.
    platform::File out(platform::createNewBinaryFile(destination));
    if (!out) return platform::fileExists(destination) && replaceByCopy(in, size, destination, source);
    bool result = copyChunks(in, out, size);
    if (!out.close()) result = false;
    if (!result) platform::deleteFile(destination);
    return result;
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
