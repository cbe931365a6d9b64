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
// directory and goes on there. The copy is opened again with
// FILE_FLAG_DELETE_ON_CLOSE and that handle is inherited by the copy's
// process: the file goes when the last handle closes, which is when the copy
// ends. This works on the NT family and under Wine; the 95/98 family knows
// neither the flag nor FILE_SHARE_DELETE, so there the open fails; the copy
// is then marked to go at the next start of Windows, which the NT family does
// for a user with the rights to write that list, and otherwise stays in the
// temporary directory.
bool startProgramCopy(const char* argument) {
    char self[MAX_PATH], temporary[MAX_PATH], copy[MAX_PATH];
    if (!programPath(self, sizeof self) || !temporaryDirectory(temporary, sizeof temporary))
        return false;
    if (!GetTempFileNameA(temporary, "pnd", 0, copy)) return false;
    if (!CopyFileA(self, copy, FALSE)) {
        DeleteFileA(copy);
        return false;
    }
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, NULL, TRUE};
    HANDLE deleteOnClose =
        CreateFileA(copy, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherited,
                    OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, NULL);
    if (deleteOnClose == INVALID_HANDLE_VALUE) MoveFileExA(copy, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    char commandLine[2 * MAX_PATH + 8];
    if (!formatText(commandLine, sizeof commandLine, "\"%s\" \"%s\"", copy, argument)) {
        if (deleteOnClose != INVALID_HANDLE_VALUE) CloseHandle(deleteOnClose);
        return false;
    }
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started;
    BOOL ok = CreateProcessA(copy, commandLine, NULL, NULL, TRUE, 0, NULL, temporary, &startup,
                             &started);
    if (deleteOnClose != INVALID_HANDLE_VALUE) CloseHandle(deleteOnClose);
    if (!ok) {
        DeleteFileA(copy);
        return false;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

}  // namespace platform
}  // namespace pnd
