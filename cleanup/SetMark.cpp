/*
 * Ties a directory to the run that made it. markNewDirectory leaves one random secret in two
 * places, a file inside the directory and an environment variable that also carries the
 * directory's identity. markAgrees later takes the variable's text and accepts the directory only
 * when identity, name, parent and secret all fit. removeAbandonedDirectories works without the
 * variable: a mark file it can delete while it holds the set's lock shows that the directory is
 * free.
 */
#include "cleanup/SetMark.h"

#include <stdio.h>
#include <string.h>

#include "cleanup/TreeRemoval.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Reads the secret the directory holds; false when it is not one.
bool readSecret(const char* directory, char (&secret)[33]) {
    PathText path;
    if (!joinPath(path, directory, SetMarkName)) return false;
    platform::File file(platform::openBinaryFile(path.c_str(), "rb"));
    if (!file) return false;
    // Larger than a secret, so that a longer file is noticed: 32 digits and a line feed read as 33
    // bytes and are refused.
    char bytes[34];
    size_t read = fread(bytes, 1, sizeof bytes, file);
    if (read != 32) return false;
    for (size_t i = 0; i < 32; ++i)
        if (!isHexDigit(bytes[i])) return false;
    memcpy(secret, bytes, 32);
    secret[32] = '\0';
    return true;
}

// Gives the first character after the digits, or null when there are none. Sixteen digits fill the
// 64 bits exactly; a seventeenth stays unread, and parseSetMark then fails because it expects a
// blank or the end there.
const char* parseHex(const char* text, unsigned long long& out) {
    out = 0;
    const char* start = text;
    for (; isHexDigit(*text) && text - start < 16; ++text) {
        char c = *text;
        // Setting bit 0x20 turns a capital into its small letter: 'B' becomes 'b', which gives 11.
        unsigned digit = c <= '9' ? (unsigned)(c - '0') : (unsigned)((c | 0x20) - 'a' + 10);
        out = out << 4 | digit;
    }
    return text == start ? nullptr : text;
}

}  // namespace

bool isStubDirectoryName(const char* name) {
    if (strncmp(name, "pnd", 3) != 0 || strlen(name) != 11) return false;
    for (const char* c = name + 3; *c; ++c)
        if (!isHexDigit(*c)) return false;
    return true;
}

bool parseSetMark(const char* text, SetMark& out) {
    if (!text || strlen(text) < 32) return false;
    for (size_t i = 0; i < 32; ++i)
        if (!isHexDigit(text[i])) return false;
    memcpy(out.secret, text, 32);
    out.secret[32] = '\0';
    unsigned long long volume = 0, index = 0;
    const char* rest = text + 32;
    // The volume must fit in 32 bits, since it is narrowed below. The secret is already in `out`
    // when this fails, so `out` counts only after true.
    if (*rest++ != ' ' || !(rest = parseHex(rest, volume)) || *rest++ != ' ' ||
        !(rest = parseHex(rest, index)) || *rest || volume > 0xFFFFFFFFull)
        return false;
    out.identity.volume = (unsigned long)volume;
    out.identity.index = index;
    return true;
}

FILE* markNewDirectory(const char* directory) {
    unsigned char random[16];
    platform::EntryIdentity identity;
    PathText path;
    if (!platform::randomBytes(random, sizeof random) || !platform::entryIdentity(directory, &identity) ||
        !joinPath(path, directory, SetMarkName))
        return nullptr;
    char secret[33];
    // Each pass writes two digits and a NUL that the next pass overwrites; the last NUL lands at
    // secret[32].
    for (size_t i = 0; i < sizeof random; ++i)
        formatText(secret + 2 * i, 3, "%02x", random[i]);
    FILE* file = platform::openBinaryFile(path.c_str(), "wb");
    LongText assignment;
    // The file stays open, so without the flush the secret could still sit in the buffer when
    // another process reads the mark.
    if (file && fwrite(secret, 1, 32, file) == 32 && fflush(file) == 0 &&
        assignment.format("%s=%s %lx %llx", SetMarkVariable, secret, identity.volume,
                          identity.index) &&
        platform::putEnvironment(assignment.c_str()))
        return file;
    if (file) fclose(file);
    return nullptr;
}

void removeAbandonedDirectories(const char* temporary) {
    PathText pattern, name, directory, mark;
    if (!joinPath(pattern, temporary, "pnd*")) return;
    platform::Scan scan(platform::openDirectoryScan(pattern.c_str()));
    while (scan && platform::nextDirectoryEntry(scan, name)) {
        if (!isStubDirectoryName(name.c_str()) || !joinPath(directory, temporary, name.c_str()) ||
            !joinPath(mark, directory.c_str(), SetMarkName) ||
            platform::entryKind(directory.c_str()) != platform::EntryDirectory ||
            platform::entryKind(mark.c_str()) != platform::EntryFile)
            continue;
        bool busy = false;
        platform::SetLock* lock = platform::lockSet(directory.c_str(), &busy);
        // A live stub holds its mark open, which keeps it from being deleted.
        if (lock && platform::deleteFile(mark.c_str())) removeTree(directory.c_str(), nullptr);
        platform::unlockSet(lock);
    }
}

bool markAgrees(const char* directory, const platform::EntryIdentity& identity,
                const char* temporary, const char* handedOn) {
    SetMark mark;
    if (!parseSetMark(handedOn, mark) || !platform::sameIdentity(mark.identity, identity)) return false;
    // The host's own paths have slashes.
    const char* separator = strrchr(directory, '\\');
    const char* slash = strrchr(directory, '/');
    if (slash && (!separator || slash > separator)) separator = slash;
    if (!separator || !isStubDirectoryName(separator + 1)) return false;
    PathText parent(directory);
    // For "C:\Temp\pnd0a1b2c3d" the separator is at 7, which leaves "C:\Temp". Its identity is
    // compared, so another spelling of the same directory passes too.
    parent.cut((size_t)(separator - directory));
    platform::EntryIdentity parentIdentity, temporaryIdentity;
    if (!platform::entryIdentity(parent.c_str(), &parentIdentity) ||
        !platform::entryIdentity(temporary, &temporaryIdentity) ||
        !platform::sameIdentity(parentIdentity, temporaryIdentity))
        return false;
    char secret[33];
    return readSecret(directory, secret) && equalsIgnoreCase(secret, mark.secret);
}

}  // namespace pnd
