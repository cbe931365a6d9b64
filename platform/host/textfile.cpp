// Text files with the Windows C runtime's text mode on the host: LF is written
// as CR LF, CR LF is read as LF (a lone CR stays), and a read stops at Ctrl-Z
// until the next seek. A FILE* from fopencookie does the translation, so the
// code above the platform layer reads and writes text files one way on both
// builds. Positions (fseek, ftell) are raw byte offsets in the file, as on
// Windows. For that a stream that reads is unbuffered (the cookie reads ahead
// itself), and the stream's cached position is forgotten after every transfer:
// stdio would otherwise advance it by the translated byte counts and seek or
// tell from the wrong place. A stream that only writes is buffered, as the
// Windows C runtime's are: without that, every fputc would be a write of its
// own. Its bytes reach the file at fflush and fclose; a tell with bytes
// pending would count them untranslated, and nothing tells on such a stream.
// A file opened to append (a log, written line by line, each line opening
// and closing it) keeps its descriptor open after fclose, and the next
// open to append takes it again while the name still leads to the same file.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>

#include "platform/host/hostpath.h"
#include "platform/platform.h"

namespace pnd {
namespace platform {

namespace {

const char ControlZ = 0x1A;

struct TextCookie {
    int fd;
    FILE* file;
    bool keepOpen;    // appends only: the descriptor outlives the stream
    bool atControlZ;  // reads give end of file until a seek
    bool failReads, failClose;  // faults of PND_HOST_FAULTS
    // Raw bytes read ahead from the file and not yet handed out.
    char raw[4096];
    size_t start, end;
};

// Keeps at least `wanted` unread raw bytes when the file still has them.
// False on a read error.
bool fill(TextCookie* c, size_t wanted) {
    if (c->end - c->start >= wanted) return true;
    memmove(c->raw, c->raw + c->start, c->end - c->start);
    c->end -= c->start;
    c->start = 0;
    while (c->end < wanted) {
        ssize_t n = read(c->fd, c->raw + c->end, sizeof c->raw - c->end);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        c->end += (size_t)n;
    }
    return true;
}

// stdio skips its own adjustment of a position it does not know.
void forgetStreamPosition(TextCookie* c) {
    if (c->file) c->file->_offset = -1;
}

ssize_t readText(void* cookie, char* out, size_t size) {
    TextCookie* c = (TextCookie*)cookie;
    forgetStreamPosition(c);
    if (c->failReads) {
        errno = EIO;
        return -1;
    }
    size_t produced = 0;
    while (produced < size && !c->atControlZ) {
        if (!fill(c, 1)) return produced ? (ssize_t)produced : -1;
        if (c->start == c->end) break;
        char ch = c->raw[c->start];
        if (ch == ControlZ) {
            c->atControlZ = true;
            break;
        }
        if (ch == '\r') {
            // Whether the CR belongs to a CR LF needs the byte after it.
            if (!fill(c, 2)) return produced ? (ssize_t)produced : -1;
            if (c->end - c->start >= 2 && c->raw[c->start + 1] == '\n') {
                out[produced++] = '\n';
                c->start += 2;
                continue;
            }
        }
        out[produced++] = ch;
        ++c->start;
    }
    return (ssize_t)produced;
}

// Gives back the bytes read ahead, so that the file position is where the
// caller's reading ended.
bool dropReadAhead(TextCookie* c) {
    size_t unread = c->end - c->start;
    c->start = c->end = 0;
    if (unread == 0) return true;
    return lseek(c->fd, -(off_t)unread, SEEK_CUR) != (off_t)-1;
}

bool writeAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        length -= (size_t)n;
    }
    return true;
}

ssize_t writeText(void* cookie, const char* bytes, size_t size) {
    TextCookie* c = (TextCookie*)cookie;
    forgetStreamPosition(c);
    if (!dropReadAhead(c)) return -1;
    char chunk[2048];
    size_t used = 0;
    for (size_t i = 0; i < size; ++i) {
        if (used + 2 > sizeof chunk) {
            if (!writeAll(c->fd, chunk, used)) return -1;
            used = 0;
        }
        if (bytes[i] == '\n') chunk[used++] = '\r';
        chunk[used++] = bytes[i];
    }
    if (!writeAll(c->fd, chunk, used)) return -1;
    return (ssize_t)size;
}

int seekText(void* cookie, off64_t* offset, int whence) {
    TextCookie* c = (TextCookie*)cookie;
    off64_t target = *offset;
    if (whence == SEEK_CUR) target -= (off64_t)(c->end - c->start);
    c->start = c->end = 0;
    c->atControlZ = false;
    off_t position = lseek(c->fd, (off_t)target, whence);
    if (position == (off_t)-1) return -1;
    *offset = position;
    return 0;
}

// The descriptors of files opened to append, kept after their streams closed.
struct KeptDescriptor {
    int fd;
    dev_t device;
    ino_t inode;
};
const int KeptCapacity = 4;
KeptDescriptor kept[KeptCapacity];
int keptCount;
pthread_mutex_t keptLock = PTHREAD_MUTEX_INITIALIZER;

// The kept descriptor of the file that `path` names now, or -1.
int takeKeptDescriptor(const char* path) {
    struct stat named;
    if (stat(path, &named) != 0) return -1;
    int fd = -1;
    pthread_mutex_lock(&keptLock);
    for (int i = 0; i < keptCount && fd < 0; ++i) {
        if (kept[i].device != named.st_dev || kept[i].inode != named.st_ino) continue;
        fd = kept[i].fd;
        kept[i] = kept[--keptCount];
    }
    pthread_mutex_unlock(&keptLock);
    return fd;
}

void keepDescriptor(int fd) {
    struct stat opened;
    if (fstat(fd, &opened) != 0) {
        close(fd);
        return;
    }
    int evicted = -1;
    pthread_mutex_lock(&keptLock);
    if (keptCount == KeptCapacity) {
        evicted = kept[0].fd;
        kept[0] = kept[--keptCount];
    }
    kept[keptCount++] = KeptDescriptor{fd, opened.st_dev, opened.st_ino};
    pthread_mutex_unlock(&keptLock);
    if (evicted >= 0) close(evicted);
}

int closeText(void* cookie) {
    TextCookie* c = (TextCookie*)cookie;
    if (c->keepOpen) {
        keepDescriptor(c->fd);
        free(c);
        return 0;
    }
    int result = close(c->fd);
    bool fail = c->failClose;
    free(c);
    return host::closeResult(result, fail);
}

// The open(2) flags and the stream mode of a C runtime mode ("r", "w+", ...);
// false for a mode the runtime does not know.
bool openFlags(char kind, bool update, int* flags, const char** cookieMode) {
    switch (kind) {
    case 'r':
        *flags = update ? O_RDWR : O_RDONLY;
        *cookieMode = update ? "r+" : "r";
        return true;
    case 'w':
        *flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        *cookieMode = update ? "w+" : "w";
        return true;
    case 'a':
        *flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        *cookieMode = update ? "a+" : "a";
        return true;
    default:
        errno = EINVAL;
        return false;
    }
}

}  // namespace

FILE* openTextFile(const char* path, const char* mode) {
    if (!mode) {
        errno = EINVAL;
        return NULL;
    }
    // An explicit "b" asks for binary mode, as it does on Windows.
    if (strchr(mode, 'b')) return openBinaryFile(path, mode);
    char p[host::HostPathCapacity];
    if (!host::hostPath(path, p, sizeof p)) return NULL;

    bool update = strchr(mode, '+') != NULL;
    int flags;
    const char* cookieMode;
    if (!openFlags(mode[0], update, &flags, &cookieMode)) return NULL;

    TextCookie* cookie = (TextCookie*)malloc(sizeof(TextCookie));
    if (!cookie) return NULL;
    cookie->failClose = (mode[0] != 'r' || update) && host::faultRequested("close", path);
    cookie->keepOpen = mode[0] == 'a' && !update && !cookie->failClose;
    cookie->fd = cookie->keepOpen ? takeKeptDescriptor(p) : -1;
    if (cookie->fd < 0) cookie->fd = open(p, flags | O_CLOEXEC, 0666);
    if (cookie->fd < 0) {
        free(cookie);
        return NULL;
    }
    cookie->file = NULL;
    cookie->atControlZ = false;
    cookie->start = cookie->end = 0;
    cookie->failReads = mode[0] == 'r' && !update && host::faultRequested("read", path);

    cookie_io_functions_t functions;
    functions.read = readText;
    functions.write = writeText;
    functions.seek = seekText;
    functions.close = closeText;
    FILE* file = fopencookie(cookie, cookieMode, functions);
    if (!file) {
        int saved = errno;
        close(cookie->fd);
        free(cookie);
        errno = saved;
        return NULL;
    }
    cookie->file = file;
    setvbuf(file, NULL, mode[0] != 'r' && !update ? _IOFBF : _IONBF, BUFSIZ);
    return file;
}

}  // namespace platform
}  // namespace pnd
