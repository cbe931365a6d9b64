// The host's side of held directories: a descriptor opened without following
// a link; identity is device and inode. The host has no known folders beyond
// the user's home.
#include <errno.h>
#include <dirent.h>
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

// Keeps directories open by descriptor, so that a later check or removal concerns the directory
// that was opened even if its name now leads elsewhere. A hold begins in holdDirectory or, below
// another hold, in holdChild, and ends in releaseDirectory, removeHeldDirectory or removeHeldTree;
// the last two free it even when they fail. Tree removal alternates between emptyAt, which lists a
// directory, and removeAt, which deletes one entry and descends into subdirectories. A failed
// entry goes through say to the caller's report, and the pass goes on with the next one.
struct HeldDirectory {
    int descriptor;
    char path[host::HostPathCapacity];  // the host's path, for rmdir
    char shown[host::HostPathCapacity];  // as it was given, for reports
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
    // stat follows a link at the end of the path, so the identity is then that of the link's
    // target.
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
        // The kind is asked again because the entry may have changed before the open; a directory
        // that is still there but cannot be opened counts as missing.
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
    copyText(held->shown, sizeof held->shown, path);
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
    // lstat, not stat: a link put in the directory's place has an inode of its own and so does not
    // match.
    bool same = fstat(directory->descriptor, &held) == 0 && lstat(directory->path, &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    bool removed = same && rmdir(directory->path) == 0;
    // Kept because releasing the hold may change errno; a name that no longer matches is reported
    // as ENOENT.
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

namespace {

void say(RemovalReport report, void* context, const char* parent, const char* name, int error) {
    if (!report) return;
    char path[host::HostPathCapacity];
    // An empty name stands for the parent itself: "C:\Set" with "a.txt" gives "C:\Set\a.txt", with
    // "" just "C:\Set".
    snprintf(path, sizeof path, "%s%s%s", parent, name[0] ? "\\" : "", name);
    errno = error;
    report(context, path, lastSystemError());
}

bool removeAt(int parent, const char* shown, const char* name, RemovalReport report, void* context);

// Empties the directory open as `descriptor` (which it closes); true when
// nothing stayed.
bool emptyAt(int descriptor, const char* shown, RemovalReport report, void* context) {
    DIR* listing = fdopendir(descriptor);
    if (!listing) {
        close(descriptor);
        return false;
    }
    bool emptied = true;
    // Deleting while reading can make readdir pass over entries, so passes repeat until one
    // removes nothing: three files go in the first pass, and a second finds the directory empty. A
    // failed entry ends the loop after its pass, or it would be tried and reported again.
    for (bool removedSome = true; removedSome;) {
        removedSome = false;
        // A descriptor from dup shares its read position with the held one, so an earlier listing
        // may have left it at the end.
        rewinddir(listing);
        while (struct dirent* entry = readdir(listing)) {
            if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, "..")) continue;
            if (removeAt(dirfd(listing), shown, entry->d_name, report, context)) removedSome = true;
            else emptied = false;
        }
        if (!emptied) break;
    }
    closedir(listing);
    return emptied;
}

bool removeAt(int parent, const char* shown, const char* name, RemovalReport report, void* context) {
    struct stat status;
    // An entry that is already gone counts as removed. A link is seen as itself, so the link is
    // deleted and not what it leads to.
    if (fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISDIR(status.st_mode)) {
        int child = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        char childShown[host::HostPathCapacity];
        snprintf(childShown, sizeof childShown, "%s\\%s", shown, name);
        // The result can be ignored: if anything stayed inside, the unlinkat below fails and this
        // directory is reported too.
        if (child >= 0) emptyAt(child, childShown, report, context);
        if (unlinkat(parent, name, AT_REMOVEDIR) == 0) return true;
    } else if (host::faultRequested("delete", name)) {
        errno = EACCES;
    } else if (unlinkat(parent, name, 0) == 0) {
        return true;
    }
    say(report, context, shown, name, errno);
    return false;
}

}  // namespace

bool removeHeldEntry(HeldDirectory* directory, const char* name, RemovalReport report, void* context) {
    return removeAt(directory->descriptor, directory->shown, name, report, context);
}

bool removeHeldTree(HeldDirectory* directory, RemovalReport report, void* context) {
    // emptyAt closes what it is given, while removeHeldDirectory still needs the held descriptor
    // for its identity check.
    int listing = dup(directory->descriptor);
    if (listing >= 0) emptyAt(listing, directory->shown, report, context);
    char shown[host::HostPathCapacity];
    // Copied first, since removeHeldDirectory frees the hold before a failure can be reported.
    copyText(shown, sizeof shown, directory->shown);
    if (removeHeldDirectory(directory)) return true;
    say(report, context, shown, "", errno);
    return false;
}

HeldDirectory* holdChild(HeldDirectory* directory, const char* name, EntryKind* kind) {
    char path[host::HostPathCapacity];
    snprintf(path, sizeof path, "%s\\%s", directory->shown, name);
    struct stat status;
    *kind = EntryMissing;
    if (fstatat(directory->descriptor, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return NULL;
    *kind = S_ISLNK(status.st_mode) ? EntryLink : S_ISDIR(status.st_mode) ? EntryDirectory : EntryFile;
    if (*kind != EntryDirectory) return NULL;
    int descriptor = openat(directory->descriptor, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return NULL;
    HeldDirectory* held = (HeldDirectory*)malloc(sizeof(HeldDirectory));
    if (!held) {
        close(descriptor);
        return NULL;
    }
    held->descriptor = descriptor;
    // The host path takes a slash and the shown one a backslash: child "Data" of "C:/Set" is held
    // as "C:/Set/Data" and shown as "C:\Set\Data".
    snprintf(held->path, sizeof held->path, "%s/%s", directory->path, name);
    copyText(held->shown, sizeof held->shown, path);
    return held;
}

bool randomBytes(void* out, size_t size) {
    FILE* source = fopen("/dev/urandom", "rb");
    if (!source) return false;
    // A short read counts as failure, though `out` may then be partly filled.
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
