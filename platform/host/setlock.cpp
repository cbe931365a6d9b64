// One run per set on the host: flock on the directory itself. Nothing is
// created, neither in the set (a second launcher must touch nothing there,
// and a read-only set must still run) nor elsewhere (a lock file in /tmp
// would stay behind for every set ever started). The lock follows the
// directory, not a spelling of its path, so a symbolic link or a relative
// form of the same directory meets the same lock. The descriptor is closed
// on exec, so the programs the launcher starts never hold it.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/host/hostpath.h"
#include "platform/platform.h"

namespace pnd {
namespace platform {

struct SetLock {
    int descriptor;
};

SetLock* lockSet(const char* directory, bool* busy) {
    *busy = false;
    char path[host::HostPathCapacity];
    if (!host::hostPath(directory, path, sizeof path)) return NULL;
    int descriptor = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return NULL;
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        *busy = errno == EWOULDBLOCK;
        close(descriptor);
        return NULL;
    }
    SetLock* lock = (SetLock*)malloc(sizeof(SetLock));
    if (!lock) {
        close(descriptor);
        return NULL;
    }
    lock->descriptor = descriptor;
    return lock;
}

void unlockSet(SetLock* lock) {
    if (!lock) return;
    close(lock->descriptor);
    free(lock);
}

void showSetOwner(const char*) {}

void markSetOwnerWindow(SetLock*, void*) {}
void unmarkSetOwnerWindow(SetLock*, void*) {}
void markPackedFileWindow(const char*, void*) {}
void showPackedFileOwner(const char*) {}

}  // namespace platform
}  // namespace pnd
