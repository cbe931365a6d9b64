// The registry on the host: the file named by PND_HOST_REGISTRY, in the
// REGEDIT4 text format:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Vendor\Product]
//   "Name"="value with \\ and \" escaped"
//   @="the default value"
//
// The values written while keys are open for writing are one change set: the
// process reads them at once, and the file takes them in one write when the
// last key open for writing is closed (a set that changes nothing writes
// nothing), as Windows keeps a hive's changes and writes them later. Tests
// seed the file before a run and read it afterwards. Its text is kept between
// reads while a stat finds the
// same file (device, inode, size, times) that was read or written last; a file
// changed within the clock's granularity of its read is read again, since a
// second change in the same tick would leave its times as they were. Key and value names
// compare without regard to case, as on Windows; a key exists when its own
// section or a section below it is there. HKEY_CLASSES_ROOT is a root of its
// own (no merged view of the machine's and the user's classes). A value of
// the expandable text type is written as REGEDIT4 does, hex(2): and its ANSI
// bytes with a closing 00 (continued over lines that end in a backslash).
// Any other value that is not a quoted string is returned by
// queryRegistryText as the text after "=", as it stands.
// Without PND_HOST_REGISTRY the registry is empty and cannot be written.
//
// The host plays a 64-bit process on 64-bit Windows: its own view is the
// file's keys as written, and its other view, the 32-bit one, finds
// HKEY_LOCAL_MACHINE\SOFTWARE\X under HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\X,
// where a 64-bit regedit shows it. HKEY_CURRENT_USER\Software is one key
// for both views, as on Windows 7 and later.
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>

#include "platform/platform.h"
#include "base/Buffer.h"
#include "base/Text.h"

namespace pnd {
namespace platform {

struct RegistryKey {
    char* name;  // "HKEY_LOCAL_MACHINE\SOFTWARE\..."
    bool writable;
};

namespace {

const char* rootName(RegistryRoot root) {
    switch (root) {
    case LocalMachine: return "HKEY_LOCAL_MACHINE";
    case CurrentUser: return "HKEY_CURRENT_USER";
    case ClassesRoot: return "HKEY_CLASSES_ROOT";
    }
    return NULL;
}

const char* registryFile() {
    const char* file = getenv("PND_HOST_REGISTRY");
    return file && *file ? file : NULL;
}

// The text last read, and the file it came from; the launcher's two threads
// both read the registry.
pthread_mutex_t cacheLock = PTHREAD_MUTEX_INITIALIZER;
struct CachedRegistry {
    Buffer path;
    Buffer text;
    struct stat identity;
    bool valid;
    // The text holds changes that the file has not taken yet, and the file
    // that will take them is open: a registry that cannot be written fails
    // the first write of a change set, not only its end.
    bool changed;
    FILE* pending;
    int keysOpenForWriting;
} cached;

bool sameStat(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// True when the file's last change lies further back than the coarsest clock
// tick a file system stamps with, so that a later change shows in its times.
bool settled(const struct stat& identity) {
    const long long Tick = 20 * 1000 * 1000;  // nanoseconds
    timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    long long age = (long long)(now.tv_sec - identity.st_ctim.tv_sec) * 1000000000LL +
                    (now.tv_nsec - identity.st_ctim.tv_nsec);
    return age > Tick;
}

char* copyOfText(const char* bytes, size_t size, size_t* length) {
    char* copy = (char*)malloc(size + 1);
    if (!copy) return NULL;
    memcpy(copy, bytes, size);
    copy[size] = '\0';
    *length = size;
    return copy;
}

// The file's identity is taken before its bytes are read: a change during the
// read gives the file other times than those kept.
char* readCachedFile(const char* file, size_t* length) {
    if (!file) errno = ENOENT;
    if (file && cached.changed && strcmp(cached.path.c_str(), file) == 0)
        return copyOfText(cached.text.c_str(), cached.text.size(), length);
    struct stat identity;
    if (file && cached.valid && stat(file, &identity) == 0 && sameStat(identity, cached.identity) &&
        strcmp(cached.path.c_str(), file) == 0)
        return copyOfText(cached.text.c_str(), cached.text.size(), length);
    cached.valid = false;
    FILE* in = file ? fopen(file, "rb") : NULL;
    if (!in) return NULL;
    bool keep = fstat(fileno(in), &identity) == 0 && settled(identity);
    Buffer content;
    char chunk[4096];
    size_t n;
    bool ok = true;
    while ((n = fread(chunk, 1, sizeof chunk, in)) > 0)
        if (!content.append(chunk, n)) ok = false;
    if (ferror(in)) ok = false;
    fclose(in);
    if (!ok) return NULL;
    cached.text.clear();
    cached.valid = keep && cached.path.set(file) && cached.text.append(content.c_str(), content.size());
    cached.identity = identity;
    return copyOfText(content.c_str(), content.size(), length);
}

// The whole registry file, zero-terminated; null when it cannot be read.
char* readRegistry(size_t* length) {
    pthread_mutex_lock(&cacheLock);
    char* text = readCachedFile(registryFile(), length);
    pthread_mutex_unlock(&cacheLock);
    return text;
}

FILE* openTemporary(const char* file) {
    Buffer temporary;
    if (!temporary.set(file) || !temporary.append(".new")) return NULL;
    return fopen(temporary.c_str(), "wb");
}

// Writes the text of the change set; the lock is held.
bool writeRegistryFile(const char* file) {
    cached.changed = false;
    cached.valid = false;
    // Written aside and renamed over, so that a reader never sees half a file.
    FILE* out = cached.pending ? cached.pending : openTemporary(file);
    cached.pending = NULL;
    if (!out) return false;
    Buffer temporary;
    bool ok = temporary.set(file) && temporary.append(".new");
    ok = fwrite(cached.text.c_str(), 1, cached.text.size(), out) == cached.text.size() && ok;
    if (fclose(out) != 0) ok = false;
    if (!ok || rename(temporary.c_str(), file) != 0) {
        remove(temporary.c_str());
        return false;
    }
    return true;
}

// Takes `bytes` into the change set, which `original` (what the change was
// made from) held before; the file takes it when the last key open for
// writing closes, or at once when none is open.
bool writeRegistry(const char* original, size_t originalLength, const char* bytes, size_t length) {
    const char* file = registryFile();
    if (!file) return false;
    if (originalLength == length && memcmp(original, bytes, length) == 0) return true;
    pthread_mutex_lock(&cacheLock);
    // Another file's change set (the tests name a new file for each case)
    // goes to its own file first.
    if (cached.changed && strcmp(cached.path.c_str(), file) != 0) {
        Buffer other;
        if (other.set(cached.path.c_str())) writeRegistryFile(other.c_str());
    }
    bool ok = true;
    if (cached.keysOpenForWriting > 0 && !cached.changed) {
        cached.pending = openTemporary(file);
        ok = cached.pending != NULL;
    }
    ok = ok && cached.path.set(file);
    cached.text.clear();
    ok = ok && cached.text.append(bytes, length);
    cached.changed = ok;
    cached.valid = false;
    if (!ok && cached.pending) {
        fclose(cached.pending);
        cached.pending = NULL;
    }
    if (ok && cached.keysOpenForWriting == 0) ok = writeRegistryFile(file);
    pthread_mutex_unlock(&cacheLock);
    return ok;
}

void openedForWriting() {
    pthread_mutex_lock(&cacheLock);
    ++cached.keysOpenForWriting;
    pthread_mutex_unlock(&cacheLock);
}

void closedForWriting() {
    pthread_mutex_lock(&cacheLock);
    if (--cached.keysOpenForWriting == 0 && cached.changed) {
        // Nothing above the door would hear of a failure here, as it would not
        // on Windows when a hive's changes cannot be written.
        Buffer file;
        if (file.set(cached.path.c_str())) writeRegistryFile(file.c_str());
    }
    pthread_mutex_unlock(&cacheLock);
}

// One line of the file, without its line end.
struct Line {
    const char* start;
    size_t length;      // without the line end
    size_t fullLength;  // with it
};

bool nextLine(const char* text, size_t textLength, size_t* position, Line* line) {
    if (*position >= textLength) return false;
    const char* start = text + *position;
    const char* newline = (const char*)memchr(start, '\n', textLength - *position);
    size_t full = newline ? (size_t)(newline - start) + 1 : textLength - *position;
    size_t length = newline ? full - 1 : full;
    while (length > 0 && (start[length - 1] == '\r' || start[length - 1] == ' ' ||
                          start[length - 1] == '\t'))
        --length;
    line->start = start;
    line->length = length;
    line->fullLength = full;
    *position += full;
    return true;
}

bool isSection(const Line& line) {
    return line.length >= 2 && line.start[0] == '[' && line.start[line.length - 1] == ']';
}

bool sectionIs(const Line& line, const char* key) {
    size_t n = strlen(key);
    return line.length - 2 == n && strncasecmp(line.start + 1, key, n) == 0;
}

bool sectionIsBelow(const Line& line, const char* key) {
    size_t n = strlen(key);
    return line.length - 2 > n && strncasecmp(line.start + 1, key, n) == 0 &&
           line.start[1 + n] == '\\';
}

// Reads a quoted REGEDIT4 string starting at `p` (at its opening quote) into
// `out` (or only measures it when `out` is null). Returns the position after
// the closing quote, or null when there is none.
const char* readQuoted(const char* p, const char* end, Buffer* out) {
    if (p >= end || *p != '"') return NULL;
    for (++p; p < end; ++p) {
        if (*p == '"') return p + 1;
        if (*p == '\\' && p + 1 < end) ++p;
        if (out && !out->append(*p)) return NULL;
    }
    return NULL;
}

// When `line` sets the value `name` ("" for the default), puts the position
// of the value's text (after "=") into *value.
bool definesValue(const Line& line, const char* name, const char** value) {
    const char* end = line.start + line.length;
    const char* p = line.start;
    const char* afterName;
    if (*p == '@') {
        if (*name) return false;
        afterName = p + 1;
    } else {
        Buffer found;
        afterName = readQuoted(p, end, &found);
        if (!afterName || !equalsIgnoreCase(found.c_str(), name)) return false;
    }
    if (afterName >= end || *afterName != '=') return false;
    *value = afterName + 1;
    return true;
}

bool keyExists(const char* text, size_t length, const char* key) {
    if (!strchr(key, '\\')) return true;  // a root
    size_t position = 0;
    Line line;
    while (nextLine(text, length, &position, &line))
        if (isSection(line) && (sectionIs(line, key) || sectionIsBelow(line, key))) return true;
    return false;
}

bool appendQuoted(Buffer& out, const char* text) {
    bool ok = out.append('"');
    for (const char* p = text; *p; ++p) {
        if (*p == '\\' || *p == '"') ok = ok && out.append('\\');
        ok = ok && out.append(*p);
    }
    return ok && out.append('"');
}

bool appendValueLine(Buffer& out, const char* name, const char* value, const char* lineEnd) {
    bool ok = *name ? appendQuoted(out, name) : out.append('@');
    return ok && out.append('=') && appendQuoted(out, value) && out.append(lineEnd);
}

// A value set again keeps the name as it was first written, as on Windows.
bool replaceValueLine(Buffer& out, const Line& old, const char* valueStart, const char* value,
                      const char* lineEnd) {
    return out.append(old.start, (size_t)(valueStart - old.start)) && appendQuoted(out, value) &&
           out.append(lineEnd);
}

// The line end the file already uses, so that lines added to it match.
const char* lineEndOf(const char* text) {
    const char* newline = strchr(text, '\n');
    return newline && newline > text && newline[-1] == '\r' ? "\r\n" : "\n";
}

RegistryKey* makeKey(RegistryRoot root, const char* subkey, bool writable) {
    const char* rootText = rootName(root);
    if (!rootText || !subkey) return NULL;
    while (*subkey == '\\') ++subkey;
    size_t subLength = strlen(subkey);
    while (subLength > 0 && subkey[subLength - 1] == '\\') --subLength;
    size_t rootLength = strlen(rootText);
    RegistryKey* key = (RegistryKey*)malloc(sizeof(RegistryKey));
    char* name = (char*)malloc(rootLength + 1 + subLength + 1);
    if (!key || !name) {
        free(key);
        free(name);
        return NULL;
    }
    memcpy(name, rootText, rootLength);
    name[rootLength] = '\0';
    if (subLength > 0) {
        name[rootLength] = '\\';
        memcpy(name + rootLength + 1, subkey, subLength);
        name[rootLength + 1 + subLength] = '\0';
    }
    key->name = name;
    key->writable = writable;
    return key;
}

}  // namespace

RegistryKey* openRegistryKey(RegistryRoot root, const char* subkey) {
    RegistryKey* key = makeKey(root, subkey, false);
    if (!key) return NULL;
    size_t length;
    char* text = readRegistry(&length);
    bool exists = text && keyExists(text, length, key->name);
    free(text);
    if (!exists) {
        closeRegistryKey(key);
        errno = ENOENT;
        return NULL;
    }
    return key;
}

RegistryKey* createRegistryKey(RegistryRoot root, const char* subkey) {
    if (!registryFile()) return NULL;
    RegistryKey* key = makeKey(root, subkey, true);
    if (!key) return NULL;
    openedForWriting();
    size_t length = 0;
    char* text = readRegistry(&length);
    bool ok = true;
    if (!text || !keyExists(text, length, key->name)) {
        Buffer updated;
        const char* lineEnd = text ? lineEndOf(text) : "\n";
        ok = text ? updated.append(text, length) : updated.append("REGEDIT4\n");
        if (ok && updated.size() > 0 && updated.c_str()[updated.size() - 1] != '\n')
            ok = updated.append(lineEnd);
        ok = ok && updated.append(lineEnd) && updated.append("[") && updated.append(key->name) &&
             updated.append("]") && updated.append(lineEnd);
        ok = ok && writeRegistry(text ? text : "", text ? length : 0, updated.c_str(),
                                 updated.size());
    }
    free(text);
    if (!ok) {
        closeRegistryKey(key);
        return NULL;
    }
    return key;
}

namespace {

enum ValueForm { QuotedText, ExpandableText, OtherForm };

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of a hex(2): value, comma-separated pairs that may go on over
// lines ending in a backslash; the text ends at its first zero byte.
bool readHexText(const char* text, size_t length, size_t* position, Line line, const char* p,
                 Buffer* out) {
    bool ended = false;
    for (;;) {
        const char* end = line.start + line.length;
        bool goesOn = end > p && end[-1] == '\\';
        if (goesOn) --end;
        while (p < end) {
            while (p < end && (*p == ',' || *p == ' ' || *p == '\t')) ++p;
            if (p == end) break;
            int high = p + 1 < end ? hexDigit(p[0]) : -1;
            int low = high >= 0 ? hexDigit(p[1]) : -1;
            if (low < 0) return false;
            p += 2;
            if (high == 0 && low == 0) ended = true;
            if (!ended && !out->append((char)(high * 16 + low))) return false;
        }
        if (!goesOn || !nextLine(text, length, position, &line)) return true;
        p = line.start;
    }
}

// Puts in the value of each %NAME% that the environment has; the others stay.
bool expandVariables(const char* text, Buffer* out) {
    for (const char* p = text; *p;) {
        const char* close = *p == '%' ? strchr(p + 1, '%') : NULL;
        if (close && close > p + 1) {
            Buffer name;
            const char* value =
                name.append(p + 1, (size_t)(close - p - 1)) ? getenv(name.c_str()) : NULL;
            if (value) {
                if (!out->append(value)) return false;
                p = close + 1;
                continue;
            }
        }
        if (!out->append(*p++)) return false;
    }
    return true;
}

// Finds the value `name` of `key`: its data (a quoted text unquoted, a
// hex(2): text decoded but not expanded, anything else as it stands) and its
// form. *read is false when the data is malformed.
bool findValue(RegistryKey* key, const char* name, Buffer* data, ValueForm* form, bool* read) {
    size_t length;
    char* text = readRegistry(&length);
    if (!text) return false;
    bool found = false, inKey = false;
    size_t position = 0;
    Line line;
    while (!found && nextLine(text, length, &position, &line)) {
        if (isSection(line)) {
            inKey = sectionIs(line, key->name);
            continue;
        }
        const char* value;
        if (!inKey || !definesValue(line, name, &value)) continue;
        found = true;
        const char* end = line.start + line.length;
        const char* const Expandable = "hex(2):";
        if (*value == '"') {
            *form = QuotedText;
            *read = readQuoted(value, end, data) != NULL;
        } else if ((size_t)(end - value) >= strlen(Expandable) &&
                   strncasecmp(value, Expandable, strlen(Expandable)) == 0) {
            *form = ExpandableText;
            *read = readHexText(text, length, &position, line, value + strlen(Expandable), data);
        } else {
            *form = OtherForm;
            *read = data->append(value, (size_t)(end - value));
        }
    }
    free(text);
    if (!found) errno = ENOENT;
    return found;
}

bool copyOut(const Buffer& data, char* out, size_t capacity) {
    if (data.size() >= capacity) {
        errno = EOVERFLOW;
        return false;
    }
    memcpy(out, data.c_str(), data.size() + 1);
    return true;
}

}  // namespace

bool queryRegistryText(RegistryKey* key, const char* name, char* out, size_t capacity) {
    if (out && capacity > 0) out[0] = '\0';
    if (!key || !name || !out || capacity == 0) return false;
    Buffer data;
    ValueForm form;
    bool read = false;
    if (!findValue(key, name, &data, &form, &read)) return false;
    if (!read) {
        errno = EOVERFLOW;
        return false;
    }
    return copyOut(data, out, capacity);
}

bool queryRegistryString(RegistryKey* key, const char* name, char* out, size_t capacity) {
    if (out && capacity > 0) out[0] = '\0';
    if (!key || !name || !out || capacity == 0) return false;
    Buffer data;
    ValueForm form;
    bool read = false;
    if (!findValue(key, name, &data, &form, &read)) return false;
    if (form == OtherForm) {
        errno = EINVAL;
        return false;
    }
    if (!read) {
        errno = EOVERFLOW;
        return false;
    }
    if (form == QuotedText) return copyOut(data, out, capacity);
    Buffer expanded;
    if (!expandVariables(data.c_str(), &expanded)) return false;
    return copyOut(expanded, out, capacity);
}

bool setRegistryText(RegistryKey* key, const char* name, const char* value) {
    if (!key || !key->writable || !name || !value) return false;
    size_t length = 0;
    char* text = readRegistry(&length);
    if (!text) return false;
    const char* lineEnd = lineEndOf(text);
    Buffer updated;
    bool ok = true, written = false, inKey = false;
    size_t deferredBlanks = 0;  // blank lines that end the key's section
    size_t position = 0;
    Line line;
    while (ok && nextLine(text, length, &position, &line)) {
        if (isSection(line)) {
            if (inKey && !written) ok = appendValueLine(updated, name, value, lineEnd);
            written = written || inKey;
            for (; ok && deferredBlanks > 0; --deferredBlanks) ok = updated.append(lineEnd);
            inKey = sectionIs(line, key->name);
            ok = ok && updated.append(line.start, line.fullLength);
            continue;
        }
        if (inKey && line.length == 0) {
            ++deferredBlanks;
            continue;
        }
        for (; ok && deferredBlanks > 0; --deferredBlanks) ok = updated.append(lineEnd);
        const char* old;
        if (inKey && definesValue(line, name, &old)) {
            if (!written) ok = ok && replaceValueLine(updated, line, old, value, lineEnd);
            written = true;
            continue;
        }
        ok = ok && updated.append(line.start, line.fullLength);
    }
    if (ok && updated.size() > 0 && updated.c_str()[updated.size() - 1] != '\n')
        ok = updated.append(lineEnd);
    if (ok && !written) {
        if (!inKey)
            ok = updated.append(lineEnd) && updated.append("[") && updated.append(key->name) &&
                 updated.append("]") && updated.append(lineEnd);
        ok = ok && appendValueLine(updated, name, value, lineEnd);
    }
    for (; ok && deferredBlanks > 0; --deferredBlanks) ok = updated.append(lineEnd);
    ok = ok && writeRegistry(text, length, updated.c_str(), updated.size());
    free(text);
    return ok;
}

void closeRegistryKey(RegistryKey* key) {
    if (!key) return;
    if (key->writable) closedForWriting();
    free(key->name);
    free(key);
}

}  // namespace platform
}  // namespace pnd

// ---------------------------------------------------------------- views

namespace pnd {
namespace platform {

namespace {

const char* const RedirectedKey = "SOFTWARE";
const char* const ThirtyTwoBitNode = "Wow6432Node";

// The name of the child of `key` that the section `line` lies in, when it lies
// below `key`: its start and length.
bool childOf(const Line& line, const char* key, const char** child, size_t* length) {
    if (!isSection(line) || !sectionIsBelow(line, key)) return false;
    const char* start = line.start + 1 + strlen(key) + 1;
    const char* end = line.start + line.length - 1;
    const char* p = start;
    while (p < end && *p != '\\') ++p;
    if (p == start) return false;
    *child = start;
    *length = (size_t)(p - start);
    return true;
}

// True when a section before `position` already named this child.
bool childSeenBefore(const char* text, size_t position, const char* key, const char* child,
                     size_t length) {
    size_t at = 0;
    Line line;
    while (at < position && nextLine(text, position, &at, &line)) {
        const char* other;
        size_t otherLength;
        if (childOf(line, key, &other, &otherLength) && otherLength == length &&
            strncasecmp(other, child, length) == 0)
            return true;
    }
    return false;
}

}  // namespace

bool registryViewExists(RegistryView) { return true; }

const char* registryViewName(RegistryView view) { return view == OwnView ? "64-bit" : "32-bit"; }

RegistryKey* openRegistryKeyInView(RegistryRoot root, const char* subkey, RegistryView view) {
    if (!subkey) return NULL;
    while (*subkey == '\\') ++subkey;
    size_t prefix = strlen(RedirectedKey);
    bool redirected = view == OtherView && root == LocalMachine &&
                      strncasecmp(subkey, RedirectedKey, prefix) == 0 &&
                      (subkey[prefix] == '\0' || subkey[prefix] == '\\');
    if (!redirected) return openRegistryKey(root, subkey);
    Buffer path;
    if (!path.append(subkey, prefix) || !path.append('\\') || !path.append(ThirtyTwoBitNode) ||
        !path.append(subkey + prefix))
        return NULL;
    return openRegistryKey(root, path.c_str());
}

SubkeyResult registrySubkeyName(RegistryKey* key, unsigned long index, char* out,
                                size_t capacity) {
    if (out && capacity > 0) out[0] = '\0';
    if (!key || !out) return NoMoreSubkeys;
    size_t length;
    char* text = readRegistry(&length);
    if (!text) return NoMoreSubkeys;
    SubkeyResult result = NoMoreSubkeys;
    unsigned long seen = 0;
    size_t position = 0;
    Line line;
    while (result == NoMoreSubkeys && nextLine(text, length, &position, &line)) {
        const char* child;
        size_t childLength;
        if (!childOf(line, key->name, &child, &childLength) ||
            childSeenBefore(text, (size_t)(line.start - text), key->name, child, childLength))
            continue;
        if (seen++ < index) continue;
        if (childLength < capacity) {
            memcpy(out, child, childLength);
            out[childLength] = '\0';
            result = SubkeyNamed;
        } else {
            result = SubkeyTooLong;
        }
    }
    free(text);
    return result;
}

}  // namespace platform
}  // namespace pnd
