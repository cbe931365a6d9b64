// Files and directories through the ANSI Windows API. Names are compared by the
// file system itself, so "INSTALL.JAR" and "install.jar" are the same file.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "platform/platform.h"
#include "platform/win32/shared.h"
#include "base/Text.h"

namespace pnd {
namespace platform {

bool fileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool isDirectory(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool deleteFile(const char* path) { return DeleteFileA(path) != 0; }

// Like the C runtime's rename: an existing destination makes it fail.
bool renameFile(const char* from, const char* to) { return MoveFileA(from, to) != 0; }

// FlushFileBuffers writes the file's data that the cache holds, whichever
// handle wrote it.
bool flushFileToDisk(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool flushed = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    return flushed;
}

namespace {

// ReplaceFileA (2000 and later) keeps the replaced file's access rights and
// creation time. Null where the system lacks it.
typedef BOOL(WINAPI* ReplaceFileFunction)(LPCSTR, LPCSTR, LPCSTR, DWORD, LPVOID, LPVOID);
ReplaceFileFunction replaceFileCall() {
    return win32::lookUp<ReplaceFileFunction>(win32::kernel(), "ReplaceFileA");
}

bool moveOver(const char* from, const char* to, DWORD attributes) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0) return true;
    // The 95/98 family has MoveFileExA only as a stub: there the old file goes
    // first, and the complete new one takes its name at once.
    if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    return DeleteFileA(to) && MoveFileA(from, to) != 0;
}

}  // namespace

bool makeExecutable(const char*) { return true; }

bool replaceFile(const char* from, const char* to) {
    // The attributes go with the name whichever call replaces the file (not
    // every system's replace call carries them over).
    DWORD attributes = GetFileAttributesA(to);
    bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
    if (replacing && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        SetFileAttributesA(from, attributes & ~FILE_ATTRIBUTE_READONLY);
    ReplaceFileFunction replace = replaceFileCall();
    if (replace && replacing) {
        if (replace(to, from, NULL, REPLACEFILE_IGNORE_MERGE_ERRORS, NULL, NULL)) return true;
        // Refused for a reason a move shares (a held or read-only file):
        // the move would fail the same way, or lose what the call keeps.
        DWORD error = GetLastError();
        if (error != ERROR_CALL_NOT_IMPLEMENTED && error != ERROR_INVALID_PARAMETER) return false;
    }
    return moveOver(from, to, attributes);
}

namespace {

// What the system knows of a file or directory, whatever name reached it.
bool fileInformation(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // No access right is asked for, so another program's open never refuses
    // this one; the 95/98 family does not know FILE_SHARE_DELETE.
    HANDLE file = CreateFileA(path, 0, share | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (file == INVALID_HANDLE_VALUE)
        file = CreateFileA(path, 0, share, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    BOOL read = GetFileInformationByHandle(file, info);
    CloseHandle(file);
    return read != 0;
}

unsigned long long joined(DWORD high, DWORD low) {
    return ((unsigned long long)high << 32) | low;
}

}  // namespace

bool win32::fileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
    // A file system that numbers no files gives index 0 to all of them.
    return fileInformation(path, info) && (info->nFileIndexHigh != 0 || info->nFileIndexLow != 0);
}

namespace {

// GetLongPathNameA is missing on the first Windows 95. Without it no name
// has a long form to give (0).
DWORD longPathName(const char* path, char* out, DWORD capacity) {
    typedef DWORD(WINAPI * LongPathNameFunction)(LPCSTR, LPSTR, DWORD);
    LongPathNameFunction longPath =
        win32::lookUp<LongPathNameFunction>(win32::kernel(), "GetLongPathNameA");
    return longPath ? longPath(path, out, capacity) : 0;
}

}  // namespace

bool sameFile(const char* first, const char* second) {
    if (GetFileAttributesA(first) == INVALID_FILE_ATTRIBUTES ||
        GetFileAttributesA(second) == INVALID_FILE_ATTRIBUTES)
        return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    if (win32::fileIdentity(first, &a) && win32::fileIdentity(second, &b))
        return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
               a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    char longFirst[MAX_PATH], longSecond[MAX_PATH];
    return fullPathName(first, longFirst, sizeof longFirst) &&
           fullPathName(second, longSecond, sizeof longSecond) &&
           lstrcmpiA(longFirst, longSecond) == 0;
}

bool fileStamp(const char* path, FileStamp* out) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!fileInformation(path, &info)) return false;
    out->volume = info.dwVolumeSerialNumber;
    out->index = joined(info.nFileIndexHigh, info.nFileIndexLow);
    out->writeTime = joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    return true;
}

bool makeDirectory(const char* path) { return CreateDirectoryA(path, NULL) != 0; }

bool removeDirectory(const char* path) { return RemoveDirectoryA(path) != 0; }

bool changeDirectory(const char* path) { return SetCurrentDirectoryA(path) != 0; }

bool currentDirectory(char* out, size_t capacity) {
    if (capacity == 0) return false;
    out[0] = '\0';
    // GetCurrentDirectoryA gives the length it needs (with the terminator)
    // when the buffer is too small, and 0 on failure.
    DWORD size = capacity > 0xFFFFFFFFu ? 0xFFFFFFFFu : (DWORD)capacity;
    DWORD length = GetCurrentDirectoryA(size, out);
    if (length == 0 || length >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

namespace {

// True when the ANSI code page holds every letter of `name`: its ANSI form
// reads back as the same name. A letter outside it comes back as '?' or as
// a look-alike (the Polish L with a stroke as a plain L in Windows-1252).
bool ansiHolds(const WCHAR* name) {
    char ansi[3 * MAX_PATH + 1];  // two bytes a letter in a DBCS, three in UTF-8
    WCHAR back[MAX_PATH];
    if (WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, sizeof ansi, NULL, NULL) == 0 ||
        MultiByteToWideChar(CP_ACP, 0, ansi, -1, back, MAX_PATH) == 0)
        return false;
    for (size_t i = 0; back[i] == name[i]; ++i)
        if (!name[i]) return true;
    return false;
}

}  // namespace

bool ensureAnsiCurrentDirectory() {
    typedef DWORD(WINAPI * CurrentDirectoryFunction)(DWORD, LPWSTR);
    typedef DWORD(WINAPI * ShortPathFunction)(LPCWSTR, LPWSTR, DWORD);
    typedef BOOL(WINAPI * SetDirectoryFunction)(LPCWSTR);
    // Looked up, not imported: the 95/98 family may lack them.
    CurrentDirectoryFunction currentWide =
        win32::lookUp<CurrentDirectoryFunction>(win32::kernel(), "GetCurrentDirectoryW");
    ShortPathFunction shortWide =
        win32::lookUp<ShortPathFunction>(win32::kernel(), "GetShortPathNameW");
    SetDirectoryFunction setWide =
        win32::lookUp<SetDirectoryFunction>(win32::kernel(), "SetCurrentDirectoryW");
    WCHAR name[MAX_PATH];
    // No wide-character calls, or only their stubs: every name is an ANSI name.
    DWORD length = currentWide ? currentWide(MAX_PATH, name) : 0;
    if (length == 0 || length >= MAX_PATH || ansiHolds(name)) return true;
    WCHAR shortName[MAX_PATH];
    length = shortWide ? shortWide(name, shortName, MAX_PATH) : 0;
    return length > 0 && length < MAX_PATH && ansiHolds(shortName) && setWide &&
           setWide(shortName);
}

FILE* openBinaryFile(const char* path, const char* mode) {
    // Binary no matter how the caller spelt the mode: the launcher's binary
    // reads (copies, class files) must never see CR LF translated.
    char binaryMode[8];
    if (!copyText(binaryMode, sizeof binaryMode - 1, mode)) return NULL;
    bool hasB = false;
    for (const char* c = binaryMode; *c; ++c)
        if (*c == 'b') hasB = true;
    if (!hasB) appendText(binaryMode, sizeof binaryMode, "b");
    return fopen(path, binaryMode);
}

namespace {

// Makes a new, empty file of a name of its own in the directory of `beside`;
// its name goes to `name` (MAX_PATH bytes). GetTempFileNameA creates the file,
// so that no other program can take the name between the choice and the open.
bool makeFileBeside(const char* beside, char* name) {
    // The directory of `beside`: what precedes its last element.
    char directory[MAX_PATH];
    size_t directoryLength = 0;
    for (size_t i = 0; beside[i]; ++i)
        if (beside[i] == '\\' || beside[i] == '/' || beside[i] == ':') directoryLength = i + 1;
    if (directoryLength >= sizeof directory) return false;
    if (directoryLength == 0) {
        directory[0] = '.';
        directory[1] = '\0';
    } else {
        CopyMemory(directory, beside, directoryLength);
        directory[directoryLength] = '\0';
    }
    return GetTempFileNameA(directory, "pnd", 0, name) != 0;
}

}  // namespace

FILE* createFileBeside(const char* beside, char* path, size_t capacity) {
    if (capacity == 0) return NULL;
    path[0] = '\0';
    char name[MAX_PATH];
    if (!makeFileBeside(beside, name)) return NULL;
    FILE* file = copyText(path, capacity, name) ? fopen(name, "wb") : NULL;
    if (!file) {
        DeleteFileA(name);
        path[0] = '\0';
    }
    return file;
}

// ------------------------------------------------------------ raw files

// A raw file is the system's handle itself.
struct RawHandle;

namespace {

// Others may read and write a file while the launcher has it, as with the C
// runtime's files.
RawHandle* openHandle(const char* path, DWORD access, DWORD disposition, DWORD flags) {
    HANDLE file = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, disposition,
                              FILE_ATTRIBUTE_NORMAL | flags, NULL);
    return file == INVALID_HANDLE_VALUE ? NULL : (RawHandle*)file;
}

}  // namespace

RawHandle* openRawFile(const char* path) {
    return openHandle(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
}

RawHandle* createNewRawFile(const char* path) {
    return openHandle(path, GENERIC_WRITE, CREATE_NEW, 0);
}

RawHandle* rewriteRawFile(const char* path) {
    return openHandle(path, GENERIC_WRITE, TRUNCATE_EXISTING, 0);
}

RawHandle* createRawFileBeside(const char* beside, char* path, size_t capacity) {
    if (capacity == 0) return NULL;
    path[0] = '\0';
    char name[MAX_PATH];
    if (!makeFileBeside(beside, name)) return NULL;
    RawHandle* file =
        copyText(path, capacity, name) ? openHandle(name, GENERIC_WRITE, OPEN_EXISTING, 0) : NULL;
    if (!file) {
        DeleteFileA(name);
        path[0] = '\0';
    }
    return file;
}

long readRawFile(RawHandle* file, char* out, size_t size) {
    if (size > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // A read from a file gives fewer bytes than asked only at its end.
    DWORD count = 0;
    return ReadFile((HANDLE)file, out, (DWORD)size, &count, NULL) ? (long)count : -1;
}

bool writeRawFile(RawHandle* file, const char* bytes, size_t size) {
    DWORD written = 0;
    return size <= 0x7FFFFFFF && WriteFile((HANDLE)file, bytes, (DWORD)size, &written, NULL) &&
           written == size;
}

bool flushRawFile(RawHandle* file) { return FlushFileBuffers((HANDLE)file) != 0; }

bool closeRawFile(RawHandle* file) { return CloseHandle((HANDLE)file) != 0; }

// ------------------------------------------------------------ directory scans

struct DirectoryScan {
    HANDLE handle;
    WIN32_FIND_DATAA found;
    bool pending;  // `found` holds an entry that was not handed out yet
};

// A pattern that matches nothing gives an empty scan, not a failure: the
// callers only ever ask "which entries are there".
DirectoryScan* openDirectoryScan(const char* pattern) {
    DirectoryScan* scan = (DirectoryScan*)malloc(sizeof(DirectoryScan));
    if (!scan) return NULL;
    scan->handle = FindFirstFileA(pattern, &scan->found);
    scan->pending = scan->handle != INVALID_HANDLE_VALUE;
    return scan;
}

bool nextDirectoryEntry(DirectoryScan* scan, char* name, size_t capacity) {
    if (!scan || capacity == 0) return false;
    name[0] = '\0';
    if (!scan->pending) {
        if (scan->handle == INVALID_HANDLE_VALUE) return false;
        if (!FindNextFileA(scan->handle, &scan->found)) return false;
    }
    scan->pending = false;
    if (!copyText(name, capacity, scan->found.cFileName)) {
        name[0] = '\0';
        return false;
    }
    return true;
}

void closeDirectoryScan(DirectoryScan* scan) {
    if (!scan) return;
    if (scan->handle != INVALID_HANDLE_VALUE) FindClose(scan->handle);
    free(scan);
}

// ------------------------------------------------------------ names

bool shortPathName(const char* longPath, char* out, size_t capacity) {
    if (capacity == 0) return false;
    out[0] = '\0';
    DWORD size = capacity > 0xFFFFFFFFu ? 0xFFFFFFFFu : (DWORD)capacity;
    DWORD length = GetShortPathNameA(longPath, out, size);
    if (length == 0 || length >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool fullPathName(const char* path, char* out, size_t capacity) {
    if (capacity == 0) return false;
    out[0] = '\0';
    DWORD size = capacity > 0xFFFFFFFFu ? 0xFFFFFFFFu : (DWORD)capacity;
    DWORD length = GetFullPathNameA(path, size, out, NULL);
    if (length == 0 || length >= size) {
        out[0] = '\0';
        return false;
    }
    // Only an existing path has long names to look up; any other keeps the
    // full form, which is all that can be said of it.
    char longForm[MAX_PATH + 1];
    DWORD longLength = longPathName(out, longForm, sizeof longForm);
    if (longLength > 0 && longLength < sizeof longForm && longLength < capacity)
        copyText(out, capacity, longForm);
    return true;
}

namespace {

typedef HINSTANCE(WINAPI* FindExecutableFunction)(LPCSTR, LPCSTR, LPSTR);

// shell32 is loaded when the browser is looked up, not with the program: it
// and the DLLs it brings would cost every start before the status dialog
// shows, and only the applet launch needs it.
FindExecutableFunction loadFindExecutable() {
    return win32::lookUp<FindExecutableFunction>(win32::loadSystemLibrary("shell32.dll"),
                                                 "FindExecutableA");
}

}  // namespace

HMODULE win32::loadSystemLibrary(const char* name) {
    char path[MAX_PATH + 16];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return NULL;
    path[length] = '\\';
    if (!copyText(path + length + 1, sizeof path - length - 1, name)) return NULL;
    return LoadLibraryA(path);
}

bool findExecutable(const char* document, const char* directory, char* out, size_t capacity) {
    if (capacity == 0) return false;
    out[0] = '\0';
    // Without shell32 no program is known for any document.
    FindExecutableFunction findProgram = loadFindExecutable();
    if (!findProgram) return false;
    // FindExecutableA writes up to MAX_PATH bytes whatever the caller has.
    char program[MAX_PATH + 1];
    program[0] = '\0';
    HINSTANCE result = findProgram(document, directory, program);
    if ((INT_PTR)result <= 32) return false;
    program[MAX_PATH] = '\0';
    if (!copyText(out, capacity, program)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool allowRunning(const char*) { return true; }

}  // namespace platform
}  // namespace pnd
