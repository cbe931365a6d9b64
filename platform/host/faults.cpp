// The faults of PND_HOST_FAULTS (hostpath.h): deterministic read errors,
// failed closes, renames and deletes for the host's tests, which run as root
// and cannot take rights away from themselves.
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <cstdio>

#include "platform/host/hostpath.h"

namespace pnd {
namespace platform {
namespace host {

namespace {

// Takes both separators, because paths arrive in the launcher's form: "logs\a/b.txt" gives
// "b.txt". A path that ends in a separator gives an empty name.
const char* lastElement(const char* path) {
    const char* element = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') element = p + 1;
    return element;
}

// Belongs to the stream made by withFaults; closeFaulty frees it together with the real file.
struct FaultCookie {
    FILE* file;
    bool failReads;
    bool failClose;
};

// The stream takes 0 as the end of the file and -1 as an error.
ssize_t readFaulty(void* cookie, char* out, size_t size) {
    FaultCookie* c = (FaultCookie*)cookie;
    if (c->failReads) {
        errno = EIO;
        return -1;
    }
    size_t n = fread(out, 1, size, c->file);
    // Bytes read before an error are delivered first; the error shows on the next call, when
    // nothing more comes.
    return n == 0 && ferror(c->file) ? -1 : (ssize_t)n;
}

ssize_t writeFaulty(void* cookie, const char* bytes, size_t size) {
    FaultCookie* c = (FaultCookie*)cookie;
    size_t n = fwrite(bytes, 1, size, c->file);
    return n == 0 && size > 0 ? -1 : (ssize_t)n;
}

// The stream expects the resulting position from the start of the file back in `offset`, whatever
// `whence` was.
int seekFaulty(void* cookie, off64_t* offset, int whence) {
    FaultCookie* c = (FaultCookie*)cookie;
    if (fseeko(c->file, (off_t)*offset, whence) != 0) return -1;
    off_t position = ftello(c->file);
    if (position < 0) return -1;
    *offset = position;
    return 0;
}

// The real file is closed even when a failure is wanted, so its buffered bytes are still written
// and no descriptor leaks.
int closeFaulty(void* cookie) {
    FaultCookie* c = (FaultCookie*)cookie;
    int result = fclose(c->file);
    bool fail = c->failClose;
    free(c);
    return closeResult(result, fail);
}

}  // namespace

// Call it after the real close: it changes only the reported result.
int closeResult(int closed, bool failClose) {
    if (!failClose) return closed;
    errno = EIO;
    return -1;
}

// The variable holds entries "operation:name" separated by commas, compared exactly and with the
// last element of `path` only. In "read:a.txt,close:b.log" the first entry has length 10; for
// "read" that leaves 10 - 4 - 1 = 5 characters, "a.txt".
bool faultRequested(const char* operation, const char* path) {
    const char* faults = getenv("PND_HOST_FAULTS");
    if (!faults || !path) return false;
    const char* name = lastElement(path);
    size_t operationLength = strlen(operation);
    for (const char* entry = faults; *entry;) {
        size_t length = strcspn(entry, ",");
        // The length test keeps the colon looked for inside this entry.
        if (length > operationLength && strncmp(entry, operation, operationLength) == 0 &&
            entry[operationLength] == ':') {
            const char* wanted = entry + operationLength + 1;
            size_t wantedLength = length - operationLength - 1;
            if (strlen(name) == wantedLength && strncmp(name, wanted, wantedLength) == 0)
                return true;
        }
        entry += length;
        if (*entry) ++entry;
    }
    return false;
}

// Takes over `file`: on a null return it is already closed. Without a fault the same stream comes
// back unwrapped.
FILE* withFaults(FILE* file, bool failReads, bool failClose) {
    if (!file || (!failReads && !failClose)) return file;
    FaultCookie* cookie = (FaultCookie*)malloc(sizeof(FaultCookie));
    if (!cookie) {
        fclose(file);
        return NULL;
    }
    cookie->file = file;
    cookie->failReads = failReads;
    cookie->failClose = failClose;
    cookie_io_functions_t functions;
    functions.read = readFaulty;
    functions.write = writeFaulty;
    functions.seek = seekFaulty;
    functions.close = closeFaulty;
    // Opened for both directions; the mode of the real file still decides what succeeds.
    FILE* wrapped = fopencookie(cookie, "r+", functions);
    if (!wrapped) {
        fclose(file);
        free(cookie);
    }
    return wrapped;
}

}  // namespace host
}  // namespace platform
}  // namespace pnd
