// The host's side of held directories: a descriptor opened without following
// a link; identity is device and inode. The host has no known folders beyond
// the user's home.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Text.h"
#include "platform/host/hostpath.h"
#include "platform/platform.h"

namespace pnd {
namespace platform {

struct HeldDirectory {
    int descriptor;
    char path[host::HostPathCapacity];
};

namespace {

void identityOf(const struct stat& status, EntryIdentity* out) {
    out->volume = (unsigned long)status.st_dev;
    out->index = (unsigned long long)status.st_ino;
}

}  // namespace

bool entryIdentity(const char* path, EntryIdentity* out) {
    char p[host::HostPathCapacity];
    struct stat status;
    if (!host::hostPath(path, p, sizeof p) || stat(p, &status) != 0) return false;
    identityOf(status, out);
    return true;
}

HeldDirectory* holdDirectory(const char* path, EntryKind* kind) {
    *kind = entryKind(path);
    char p[host::HostPathCapacity];
    if (*kind != EntryDirectory || !host::hostPath(path, p, sizeof p)) return NULL;
    int descriptor = open(p, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        *kind = entryKind(path);
        if (*kind == EntryDirectory) *kind = EntryMissing;
        return NULL;
    }
    HeldDirectory* held = (HeldDirectory*)malloc(sizeof(HeldDirectory));
    if (!held) {
        close(descriptor);
        *kind = EntryMissing;
        return NULL;
    }
    held->descriptor = descriptor;
    copyText(held->path, sizeof held->path, p);
    return held;
}

bool heldIdentity(HeldDirectory* directory, EntryIdentity* out) {
    struct stat status;
    if (fstat(directory->descriptor, &status) != 0) return false;
    identityOf(status, out);
    return true;
}

bool removeHeldDirectory(HeldDirectory* directory) {
    // Removed only while its name still leads to the directory held.
    struct stat held, named;
    bool same = fstat(directory->descriptor, &held) == 0 && lstat(directory->path, &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    bool removed = same && rmdir(directory->path) == 0;
    int error = errno;
    releaseDirectory(directory);
    errno = same ? error : ENOENT;
    return removed;
}

void releaseDirectory(HeldDirectory* directory) {
    if (!directory) return;
    close(directory->descriptor);
    free(directory);
}

bool randomBytes(void* out, size_t size) {
    FILE* source = fopen("/dev/urandom", "rb");
    if (!source) return false;
    bool read = fread(out, 1, size, source) == size;
    fclose(source);
    return read;
}

void visitProtectedFolders(void (*visit)(void* context, const char* path, bool belowToo),
                           void* context) {
    const char* home = getenv("HOME");
    if (home && home[0]) visit(context, home, false);
}

bool finalPathName(const char* path, char* out, size_t capacity) {
    return fullPathName(path, out, capacity);
}

}  // namespace platform
}  // namespace pnd
