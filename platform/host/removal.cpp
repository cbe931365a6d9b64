// The host's side of removing a set's directory: symbolic links are the
// links; there is no Windows directory, and no cleanup program to copy.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Text.h"
#include "platform/host/hostpath.h"
#include "platform/platform.h"

namespace pnd {
namespace platform {

// lstat looks at the entry itself, so a link is EntryLink even when its target is gone. A failed
// lookup of whatever cause gives EntryMissing, and sockets or devices count as EntryFile.
EntryKind entryKind(const char* path) {
    char p[host::HostPathCapacity];
    struct stat status;
    if (!host::hostPath(path, p, sizeof p) || lstat(p, &status) != 0) return EntryMissing;
    if (S_ISLNK(status.st_mode)) return EntryLink;
    return S_ISDIR(status.st_mode) ? EntryDirectory : EntryFile;
}

bool removeLink(const char* path) {
    char p[host::HostPathCapacity];
    // unlink would delete a regular file too, so the type is checked first.
    return entryKind(path) == EntryLink && host::hostPath(path, p, sizeof p) && unlink(p) == 0;
}

bool clearReadOnly(const char* path) {
    char p[host::HostPathCapacity];
    struct stat status;
    if (!host::hostPath(path, p, sizeof p) || lstat(p, &status) != 0) return false;
    // Mode 0444 becomes 0644; an entry whose owner can already write is left alone.
    return (status.st_mode & S_IWUSR) || chmod(p, status.st_mode | S_IWUSR) == 0;
}

bool programPath(char* out, size_t capacity) {
    if (capacity == 0) return false;
    ssize_t length = readlink("/proc/self/exe", out, capacity - 1);
    // readlink cuts silently and adds no terminator, so a completely filled buffer counts as cut:
    // capacity 16 takes at most 14 characters.
    if (length <= 0 || (size_t)length >= capacity - 1) return false;
    out[length] = '\0';
    return true;
}

bool temporaryDirectory(char* out, size_t capacity) {
    const char* directory = getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return copyText(out, capacity, directory && directory[0] ? directory : "/tmp");
}

bool windowsDirectory(char* out, size_t capacity) {
    if (capacity) out[0] = '\0';
    return false;
}

bool systemDirectory(char* out, size_t capacity) { return windowsDirectory(out, capacity); }

bool startProgramCopy(const char*) { return false; }

}  // namespace platform
}  // namespace pnd
