// Files and directories on POSIX. Paths arrive with backslashes and are turned
// into slashes at the system call; names are compared by the host's file
// system, so they are case-sensitive here (unlike on Windows).
#include <dirent.h>
#include <limits.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/host/hostpath.h"
#include "platform/platform.h"
#include "base/Text.h"

namespace pnd {
namespace platform {
namespace host {

bool hostPath(const char* path, char* out, size_t capacity) {
    if (!path || capacity == 0) {
        errno = EINVAL;
        return false;
    }
    size_t i = 0;
    for (; path[i]; ++i) {
        if (i + 1 >= capacity) {
            out[0] = '\0';
            errno = ENAMETOOLONG;
            return false;
        }
        out[i] = path[i] == '\\' ? '/' : path[i];
    }
    out[i] = '\0';
    return true;
}

}  // namespace host

using host::HostPathCapacity;
using host::hostPath;

bool fileExists(const char* path) {
    char p[HostPathCapacity];
    struct stat info;
    return hostPath(path, p, sizeof p) && stat(p, &info) == 0;
}

bool isDirectory(const char* path) {
    char p[HostPathCapacity];
    struct stat info;
    return hostPath(path, p, sizeof p) && stat(p, &info) == 0 && S_ISDIR(info.st_mode);
}

bool deleteFile(const char* path) {
    char p[HostPathCapacity];
    if (host::faultRequested("delete", path)) {
        errno = EACCES;
        return false;
    }
    return hostPath(path, p, sizeof p) && unlink(p) == 0;
}

static bool renameFaulted(const char* from, const char* to) {
    if (!host::faultRequested("rename", from) && !host::faultRequested("rename", to))
        return false;
    errno = EACCES;
    return true;
}

// Like the C runtime's rename on Windows: an existing destination makes it
// fail instead of being replaced, so both builds behave alike.
bool renameFile(const char* from, const char* to) {
    char f[HostPathCapacity], t[HostPathCapacity];
    if (renameFaulted(from, to)) return false;
    if (!hostPath(from, f, sizeof f) || !hostPath(to, t, sizeof t)) return false;
    struct stat info;
    if (lstat(t, &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(f, t) == 0;
}

bool flushFileToDisk(const char* path) {
    char p[HostPathCapacity];
    if (!hostPath(path, p, sizeof p)) return false;
    int descriptor = open(p, O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    bool flushed = !host::faultRequested("flush", path) && fsync(descriptor) == 0;
    close(descriptor);
    return flushed;
}

bool makeExecutable(const char* path) {
    char p[HostPathCapacity];
    if (!hostPath(path, p, sizeof p)) return false;
    // The umask can only be read by setting it; the packer has no threads.
    mode_t mask = umask(022);
    umask(mask);
    return chmod(p, 0777 & ~mask) == 0;
}

bool replaceFile(const char* from, const char* to) {
    char f[HostPathCapacity], t[HostPathCapacity];
    if (renameFaulted(from, to)) return false;
    if (!hostPath(from, f, sizeof f) || !hostPath(to, t, sizeof t)) return false;
    struct stat replaced;
    if (stat(t, &replaced) == 0) chmod(f, replaced.st_mode & 07777);
    return rename(f, t) == 0;
}

// One file is one device and inode, whatever its names.
bool sameFile(const char* first, const char* second) {
    char a[HostPathCapacity], b[HostPathCapacity];
    struct stat x, y;
    return hostPath(first, a, sizeof a) && hostPath(second, b, sizeof b) && stat(a, &x) == 0 &&
           stat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool fileStamp(const char* path, FileStamp* out) {
    char p[HostPathCapacity];
    struct stat info;
    if (!hostPath(path, p, sizeof p) || stat(p, &info) != 0) return false;
    out->volume = (unsigned long long)info.st_dev;
    out->index = (unsigned long long)info.st_ino;
    out->writeTime =
        (unsigned long long)info.st_mtim.tv_sec * 1000000000ull + (unsigned long long)info.st_mtim.tv_nsec;
    return true;
}

bool makeDirectory(const char* path) {
    char p[HostPathCapacity];
    return hostPath(path, p, sizeof p) && mkdir(p, 0777) == 0;
}

bool removeDirectory(const char* path) {
    char p[HostPathCapacity];
    return hostPath(path, p, sizeof p) && rmdir(p) == 0;
}

bool changeDirectory(const char* path) {
    char p[HostPathCapacity];
    return hostPath(path, p, sizeof p) && chdir(p) == 0;
}

bool currentDirectory(char* out, size_t capacity) {
    if (!out || capacity == 0) return false;
    if (!getcwd(out, capacity)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool ensureAnsiCurrentDirectory() {
    char directory[HostPathCapacity];
    return !(currentDirectory(directory, sizeof directory) &&
             host::faultRequested("ansi", directory));
}

FILE* openBinaryFile(const char* path, const char* mode) {
    char p[HostPathCapacity];
    if (!hostPath(path, p, sizeof p)) return NULL;
    // Close-on-exec ("e"), so that the programs the launcher starts do not
    // hold its files open.
    char hostMode[16];
    if (!mode || !copyText(hostMode, sizeof hostMode - 1, mode)) {
        errno = EINVAL;
        return NULL;
    }
    appendText(hostMode, sizeof hostMode, "e");
    FILE* file = fopen(p, hostMode);
    bool reading = mode[0] == 'r' && !strchr(mode, '+');
    return host::withFaults(file, reading && host::faultRequested("read", path),
                            !reading && host::faultRequested("close", path));
}

namespace {

// Makes a new file of a name of its own in the directory of `beside`: its
// descriptor, its launcher form in `path` and its host form in `made`; -1
// when none can be made there.
int createDescriptorBeside(const char* beside, char* path, size_t capacity, char* made) {
    if (!path || capacity == 0) return -1;
    path[0] = '\0';
    if (!beside) return -1;
    // The new name goes where the last element of `beside` stands, in the
    // separators `beside` was written with.
    const char* element = beside;
    for (const char* c = beside; *c; ++c)
        if (*c == '\\' || *c == '/') element = c + 1;
    char launcherForm[HostPathCapacity];
    size_t directoryLength = (size_t)(element - beside);
    if (directoryLength + sizeof "pndXXXXXX.tmp" > sizeof launcherForm) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(launcherForm, beside, directoryLength);
    memcpy(launcherForm + directoryLength, "pndXXXXXX.tmp", sizeof "pndXXXXXX.tmp");
    if (!hostPath(launcherForm, made, HostPathCapacity)) return -1;
    int descriptor = mkostemps(made, 4, O_CLOEXEC);
    if (descriptor < 0) return -1;
    // mkostemps filled in the X's; the launcher's form gets the same name.
    memcpy(launcherForm + directoryLength, made + directoryLength, sizeof "pndXXXXXX.tmp" - 1);
    if (!copyText(path, capacity, launcherForm)) {
        close(descriptor);
        unlink(made);
        path[0] = '\0';
        errno = ENAMETOOLONG;
        return -1;
    }
    return descriptor;
}

}  // namespace

FILE* createFileBeside(const char* beside, char* path, size_t capacity) {
    char made[HostPathCapacity];
    int descriptor = createDescriptorBeside(beside, path, capacity, made);
    if (descriptor < 0) return NULL;
    FILE* file = fdopen(descriptor, "wb");
    if (!file) close(descriptor);
    if (file) file = host::withFaults(file, false, host::faultRequested("close", beside));
    if (!file) {
        unlink(made);
        path[0] = '\0';
    }
    return file;
}

// ------------------------------------------------------------ raw files

struct RawHandle {
    int descriptor;
    bool failReads;  // the test faults of PND_HOST_FAULTS
    bool failClose;
    bool failFlush;
};

namespace {

RawHandle* rawHandle(int descriptor, bool failReads, bool failClose) {
    if (descriptor < 0) return NULL;
    RawHandle* file = (RawHandle*)malloc(sizeof(RawHandle));
    if (!file) {
        close(descriptor);
        errno = ENOMEM;
        return NULL;
    }
    file->descriptor = descriptor;
    file->failReads = failReads;
    file->failClose = failClose;
    file->failFlush = false;
    return file;
}

int openDescriptor(const char* path, int flags) {
    char p[HostPathCapacity];
    return hostPath(path, p, sizeof p) ? open(p, flags | O_CLOEXEC, 0666) : -1;
}

}  // namespace

RawHandle* openRawFile(const char* path) {
    return rawHandle(openDescriptor(path, O_RDONLY), host::faultRequested("read", path), false);
}

RawHandle* createNewRawFile(const char* path) {
    return rawHandle(openDescriptor(path, O_WRONLY | O_CREAT | O_EXCL), false,
                     host::faultRequested("close", path));
}

RawHandle* rewriteRawFile(const char* path) {
    return rawHandle(openDescriptor(path, O_WRONLY | O_TRUNC), false,
                     host::faultRequested("close", path));
}

RawHandle* createRawFileBeside(const char* beside, char* path, size_t capacity) {
    char made[HostPathCapacity];
    RawHandle* file = rawHandle(createDescriptorBeside(beside, path, capacity, made), false,
                                host::faultRequested("close", beside));
    if (file) file->failFlush = host::faultRequested("flush", beside);
    if (!file && path && capacity > 0 && path[0]) {
        unlink(made);
        path[0] = '\0';
    }
    return file;
}

long readRawFile(RawHandle* file, char* out, size_t size) {
    if (size > 0x7FFFFFFF) {
        errno = EINVAL;
        return -1;
    }
    if (file->failReads) {
        errno = EIO;
        return -1;
    }
    // A read from a regular file gives fewer bytes than asked only at its
    // end.
    ssize_t count;
    do count = read(file->descriptor, out, size);
    while (count < 0 && errno == EINTR);
    return (long)count;
}

bool writeRawFile(RawHandle* file, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t written = write(file->descriptor, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        // A write cut short goes on where it stopped.
        bytes += written;
        size -= (size_t)written;
    }
    return true;
}

bool flushRawFile(RawHandle* file) {
    if (file->failFlush) {
        errno = EIO;
        return false;
    }
    return fsync(file->descriptor) == 0;
}

bool closeRawFile(RawHandle* file) {
    int closed = close(file->descriptor);
    bool failClose = file->failClose;
    free(file);
    return host::closeResult(closed, failClose) == 0;
}

// ------------------------------------------------------------ directory scans

struct DirectoryScan {
    DIR* directory;
    char pattern[NAME_MAX + 1];
};

// '*' matches any run of characters, '?' any one character; everything else
// matches itself, case-sensitively as the host's file system compares names.
// No brackets or escapes: a Windows pattern has none.
static bool matches(const char* pattern, const char* name) {
    const char* star = NULL;
    const char* resume = NULL;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

// A pattern that matches nothing gives an empty scan; only a directory that
// cannot be read gives null.
DirectoryScan* openDirectoryScan(const char* pattern) {
    char p[HostPathCapacity];
    if (!hostPath(pattern, p, sizeof p)) return NULL;
    char* slash = strrchr(p, '/');
    const char* namePattern = slash ? slash + 1 : p;
    const char* directory = ".";
    if (slash == p) {
        directory = "/";
    } else if (slash) {
        *slash = '\0';
        directory = p;
    }
    DirectoryScan* scan = (DirectoryScan*)malloc(sizeof(DirectoryScan));
    if (!scan) return NULL;
    // Windows reads "*.*" as every name, with or without a dot.
    if (strcmp(namePattern, "*.*") == 0) namePattern = "*";
    if (!copyText(scan->pattern, sizeof scan->pattern, namePattern)) {
        free(scan);
        return NULL;
    }
    scan->directory = opendir(directory);
    if (!scan->directory) {
        free(scan);
        return NULL;
    }
    return scan;
}

bool nextDirectoryEntry(DirectoryScan* scan, char* name, size_t capacity) {
    if (!scan || !name || capacity == 0) return false;
    name[0] = '\0';
    for (;;) {
        struct dirent* entry = readdir(scan->directory);
        if (!entry) return false;
        if (!matches(scan->pattern, entry->d_name)) continue;
        if (!copyText(name, capacity, entry->d_name)) {
            name[0] = '\0';
            return false;
        }
        return true;
    }
}

void closeDirectoryScan(DirectoryScan* scan) {
    if (!scan) return;
    closedir(scan->directory);
    free(scan);
}

// ------------------------------------------------------------ names

// The host has no 8.3 names.
bool shortPathName(const char*, char* out, size_t capacity) {
    if (out && capacity > 0) out[0] = '\0';
    return false;
}

// An existing path is the kernel's own (links resolved, as getcwd gives the
// current directory); any other is resolved by its text alone.
bool fullPathName(const char* path, char* out, size_t capacity) {
    if (!out || capacity == 0) return false;
    out[0] = '\0';
    char p[HostPathCapacity];
    if (!hostPath(path, p, sizeof p)) return false;
    char absolute[HostPathCapacity];
    if (p[0] == '/') {
        copyText(absolute, sizeof absolute, p);
    } else {
        if (!getcwd(absolute, sizeof absolute)) return false;
        if (!appendText(absolute, sizeof absolute, "/") ||
            !appendText(absolute, sizeof absolute, p))
            return false;
    }
    char* resolved = realpath(absolute, NULL);
    if (resolved) {
        bool fits = copyText(out, capacity, resolved);
        free(resolved);
        if (!fits) out[0] = '\0';
        return fits;
    }
    // Element by element: "." goes, ".." drops the element before it, and
    // runs of slashes are one.
    size_t length = 0;
    const char* element = absolute;
    while (*element) {
        while (*element == '/') ++element;
        size_t size = strcspn(element, "/");
        if (size == 0) break;
        bool current = size == 1 && element[0] == '.';
        bool parent = size == 2 && element[0] == '.' && element[1] == '.';
        if (parent) {
            while (length > 0 && out[length - 1] != '/') --length;
            if (length > 0) --length;
        } else if (!current) {
            if (length + 1 + size >= capacity) {
                out[0] = '\0';
                return false;
            }
            out[length++] = '/';
            memcpy(out + length, element, size);
            length += size;
        }
        element += size;
    }
    if (length == 0) out[length++] = '/';
    out[length] = '\0';
    return true;
}

bool allowRunning(const char* path) {
    char p[HostPathCapacity];
    return hostPath(path, p, sizeof p) && chmod(p, 0755) == 0;
}

}  // namespace platform
}  // namespace pnd
