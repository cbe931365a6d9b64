// What cleanup.exe needs of Windows to remove a set's directory: entries seen
// without following links, the directories it must never remove, and a copy
// of itself that runs outside the directory.
#include <string.h>

#include "platform/platform.h"
#include "platform/win32/shared.h"

namespace pnd {
namespace platform {

namespace {

// A directory path as Windows gives it may end in a separator (GetTempPath
// always does, the root of a drive too); a path returned here does not.
bool withoutTrailingSeparator(char* path, DWORD length, size_t capacity) {
    if (length == 0 || length >= capacity) return false;
    if (length > 1 && (path[length - 1] == '\\' || path[length - 1] == '/')) path[length - 1] = '\0';
    return true;
}

}  // namespace

EntryKind entryKind(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return EntryMissing;
    // Junctions and symbolic links are reparse points (from Windows 2000 on;
    // the 95/98 family has none).
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryLink;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryDirectory : EntryFile;
}

bool removeLink(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    // RemoveDirectory on a junction or a directory link removes the link and
    // leaves its target; DeleteFile on a file link likewise.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return RemoveDirectoryA(path) != 0;
    return DeleteFileA(path) != 0;
}

bool clearReadOnly(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) return true;
    return SetFileAttributesA(path, attributes & ~(DWORD)FILE_ATTRIBUTE_READONLY) != 0;
}

bool programPath(char* out, size_t capacity) {
    DWORD length = GetModuleFileNameA(NULL, out, (DWORD)capacity);
    return length > 0 && length < capacity;
}

bool temporaryDirectory(char* out, size_t capacity) {
    return withoutTrailingSeparator(out, GetTempPathA((DWORD)capacity, out), capacity);
}

bool windowsDirectory(char* out, size_t capacity) {
    return withoutTrailingSeparator(out, GetWindowsDirectoryA(out, (UINT)capacity), capacity);
}

bool systemDirectory(char* out, size_t capacity) {
    return withoutTrailingSeparator(out, GetSystemDirectoryA(out, (UINT)capacity), capacity);
}

// A running program's file cannot be deleted, and the directory that holds it
// cannot be removed. So the program copies itself into the temporary
// directory and goes on there. The copy may run with the installer's
// administrator rights, so no other program may replace it before it starts:
// it is made under a fresh random name, written through a handle that shares
// neither writing nor deleting, then held by a handle that shares only
// reading (no program can write, rename or delete it) and that deletes it
// when the last handle closes. Its bytes are read back through that handle
// before it is started, and that handle is inherited by the copy's process,
// so the file goes when the copy ends. The 95/98 family knows neither the
// flag nor the sharing; there the copy is marked to go at the next start of
// Windows.
namespace {

bool freshCopyName(const char* temporary, char* copy, size_t capacity) {
    unsigned char random[8];
    if (!randomBytes(random, sizeof random)) return false;
    char name[24] = "pnd";
    for (size_t i = 0; i < sizeof random; ++i) formatText(name + 3 + 2 * i, 3, "%02x", random[i]);
    return formatText(copy, capacity, "%s\\%s.tmp", temporary, name);
}

// Writes this program's bytes into the new file `copy`, which no other
// program may open meanwhile.
bool writeCopy(const char* self, const char* copy) {
    HANDLE source = CreateFileA(self, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_EXISTING, 0, NULL);
    if (source == INVALID_HANDLE_VALUE) return false;
    HANDLE target = CreateFileA(copy, GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    if (target == INVALID_HANDLE_VALUE) {
        CloseHandle(source);
        return false;
    }
    char chunk[64 * 1024];
    DWORD got = 0, put = 0;
    bool written = true;
    while (written && ReadFile(source, chunk, sizeof chunk, &got, NULL) && got > 0)
        written = WriteFile(target, chunk, got, &put, NULL) && put == got;
    written = written && got == 0;
    CloseHandle(source);
    if (!CloseHandle(target)) written = false;
    return written;
}

// True when the file behind `held` holds exactly this program's bytes.
bool holdsSameBytes(HANDLE held, const char* self) {
    HANDLE source = CreateFileA(self, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_EXISTING, 0, NULL);
    if (source == INVALID_HANDLE_VALUE) return false;
    SetFilePointer(held, 0, NULL, FILE_BEGIN);
    static char mine[32 * 1024], theirs[32 * 1024];
    bool same = true;
    for (;;) {
        DWORD a = 0, b = 0;
        if (!ReadFile(source, mine, sizeof mine, &a, NULL) ||
            !ReadFile(held, theirs, sizeof theirs, &b, NULL) || a != b || memcmp(mine, theirs, a)) {
            same = false;
            break;
        }
        if (a == 0) break;
    }
    CloseHandle(source);
    return same;
}

}  // namespace

bool startProgramCopy(const char* argument) {
    char self[MAX_PATH], temporary[MAX_PATH], copy[MAX_PATH];
    if (!programPath(self, sizeof self) || !temporaryDirectory(temporary, sizeof temporary) ||
        !freshCopyName(temporary, copy, sizeof copy) || !writeCopy(self, copy)) {
        return false;
    }
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    HANDLE held = CreateFileA(copy, GENERIC_READ | DELETE, FILE_SHARE_READ, &inherited,
                              OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, NULL);
    if (held == INVALID_HANDLE_VALUE) {
        if ((GetVersion() & 0x80000000u) == 0) {
            // Another program has the file open: it is not started.
            DeleteFileA(copy);
            return false;
        }
        MoveFileExA(copy, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    } else if (!holdsSameBytes(held, self)) {
        CloseHandle(held);  // deletes it
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    char commandLine[2 * MAX_PATH + 8];
    if (!formatText(commandLine, sizeof commandLine, "\"%s\" \"%s\"", copy, argument)) {
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        return false;
    }
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started;
    BOOL ok = CreateProcessA(copy, commandLine, NULL, NULL, TRUE, 0, NULL, temporary, &startup,
                             &started);
    DWORD error = GetLastError();
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    if (!ok) {
        DeleteFileA(copy);
        SetLastError(error);
        return false;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

}  // namespace platform
}  // namespace pnd
