// Directories held open while cleanup.exe judges and empties them, the
// identity that compares them, and the folders it never removes.
#include <windows.h>
#include <winternl.h>

#include <stdlib.h>
#include <string.h>

#include "base/Text.h"
#include "platform/platform.h"
#include "platform/win32/shared.h"

namespace pnd {
namespace platform {

struct HeldDirectory {
    HANDLE handle;  // INVALID_HANDLE_VALUE on the 95/98 family
    char* path;     // for the log: how it was reached
};

namespace {

bool identityOf(HANDLE handle, EntryIdentity* out, DWORD* attributes) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return false;
    if (attributes) *attributes = info.dwFileAttributes;
    out->volume = info.dwVolumeSerialNumber;
    out->index = ((unsigned long long)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    // A file system that numbers no files gives index 0 to all of them.
    return out->index != 0;
}

// Without DELETE access and without delete sharing: while it is open, no
// program can rename or remove the directory (nor this one, which opens it
// anew to remove it).
HANDLE openDirectoryItself(const char* path, DWORD access) {
    return CreateFileA(path, access | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
}

bool opensNoDirectory() { return (GetVersion() & 0x80000000u) != 0; }

// A held directory reached as `parent`, a backslash and `name` (or `parent`
// alone); null, with the handle closed, when memory is short.
HeldDirectory* newHeld(HANDLE handle, const char* parent, const char* name) {
    HeldDirectory* held = (HeldDirectory*)malloc(sizeof(HeldDirectory));
    size_t length = strlen(parent) + strlen(name) + 2;
    char* path = (char*)malloc(length);
    if (!held || !path) {
        free(held);
        free(path);
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        return NULL;
    }
    copyText(path, length, parent);
    if (name[0]) {
        appendText(path, length, "\\");
        appendText(path, length, name);
    }
    held->handle = handle;
    held->path = path;
    return held;
}

// FileDispositionInfo through SetFileInformationByHandle, from Windows Vista on.
bool deleteThroughHandle(HANDLE handle) {
    typedef BOOL(WINAPI * SetInformationFunction)(HANDLE, int, LPVOID, DWORD);
    SetInformationFunction setInformation =
        win32::lookUp<SetInformationFunction>(win32::kernel(), "SetFileInformationByHandle");
    if (!setInformation) return false;
    BOOLEAN deleteFile = TRUE;
    const int fileDispositionInfo = 4;
    return setInformation(handle, fileDispositionInfo, &deleteFile, sizeof deleteFile) != 0;
}

}  // namespace

bool entryIdentity(const char* path, EntryIdentity* out) {
    // The 95/98 family opens no directory: its full long name, in capitals,
    // stands in (an 8.3 name and another case meet it; another drive letter
    // does not).
    if (opensNoDirectory() && (GetFileAttributesA(path) & FILE_ATTRIBUTE_DIRECTORY) &&
        GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        char full[MAX_PATH];
        if (!fullPathName(path, full, sizeof full)) return false;
        size_t length = strlen(full);
        while (length > 3 && full[length - 1] == '\\') full[--length] = '\0';
        CharUpperBuffA(full, (DWORD)length);
        unsigned long long hash = 14695981039346656037ULL;
        for (const char* c = full; *c; ++c) hash = (hash ^ (unsigned char)*c) * 1099511628211ULL;
        out->volume = 0xFFFFFFFFu;
        out->index = hash;
        return true;
    }
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (handle == INVALID_HANDLE_VALUE) return false;
    bool known = identityOf(handle, out, NULL);
    CloseHandle(handle);
    return known;
}

HeldDirectory* holdDirectory(const char* path, EntryKind* kind) {
    *kind = entryKind(path);
    if (*kind != EntryDirectory) return NULL;
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (!opensNoDirectory()) {
        handle = openDirectoryItself(path, FILE_LIST_DIRECTORY);
        EntryIdentity identity;
        DWORD attributes = 0;
        if (handle == INVALID_HANDLE_VALUE) {
            *kind = entryKind(path);
            if (*kind == EntryDirectory) *kind = EntryMissing;  // it cannot be held
            return NULL;
        }
        // What the name named may have changed since it was looked at.
        identityOf(handle, &identity, &attributes);
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            CloseHandle(handle);
            *kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryLink : EntryFile;
            return NULL;
        }
    }
    HeldDirectory* held = newHeld(handle, path, "");
    if (!held) *kind = EntryMissing;
    return held;
}

bool heldIdentity(HeldDirectory* directory, EntryIdentity* out) {
    if (directory->handle == INVALID_HANDLE_VALUE) return entryIdentity(directory->path, out);
    return identityOf(directory->handle, out, NULL);
}

bool removeHeldDirectory(HeldDirectory* directory) {
    if (directory->handle == INVALID_HANDLE_VALUE) {
        bool removed = RemoveDirectoryA(directory->path) != 0;
        DWORD error = GetLastError();
        releaseDirectory(directory);
        SetLastError(error);
        return removed;
    }
    EntryIdentity held, opened;
    bool known = identityOf(directory->handle, &held, NULL);
    CloseHandle(directory->handle);
    directory->handle = INVALID_HANDLE_VALUE;
    HANDLE handle = openDirectoryItself(directory->path, DELETE);
    DWORD attributes = 0;
    bool removed = false;
    DWORD error = GetLastError();
    if (handle != INVALID_HANDLE_VALUE) {
        if (!known || !identityOf(handle, &opened, &attributes) || !sameIdentity(held, opened) ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            // Another directory took the name in the moment between.
            error = ERROR_FILE_NOT_FOUND;
        } else if (deleteThroughHandle(handle)) {
            removed = true;
        } else {
            error = GetLastError();
            // Before Windows Vista: by its name, which removes an empty
            // directory, or only a link that stands in its place.
            if (error != ERROR_DIR_NOT_EMPTY) {
                CloseHandle(handle);
                handle = INVALID_HANDLE_VALUE;
                removed = RemoveDirectoryA(directory->path) != 0;
                error = GetLastError();
            }
        }
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    free(directory->path);
    free(directory);
    SetLastError(removed ? 0 : error);
    return removed;
}

void releaseDirectory(HeldDirectory* directory) {
    if (!directory) return;
    if (directory->handle != INVALID_HANDLE_VALUE) CloseHandle(directory->handle);
    free(directory->path);
    free(directory);
}

bool randomBytes(void* out, size_t size) {
    // RtlGenRandom, exported by advapi32 under this name since Windows XP.
    typedef BOOLEAN(WINAPI * GenRandomFunction)(PVOID, ULONG);
    GenRandomFunction generate = win32::lookUp<GenRandomFunction>(
        win32::loadSystemLibrary("advapi32.dll"), "SystemFunction036");
    return generate && generate(out, (ULONG)size);
}

bool finalPathName(const char* path, char* out, size_t capacity) {
    typedef DWORD(WINAPI * FinalPathFunction)(HANDLE, LPSTR, DWORD, DWORD);
    FinalPathFunction finalPath =
        win32::lookUp<FinalPathFunction>(win32::kernel(), "GetFinalPathNameByHandleA");
    if (!finalPath) return fullPathName(path, out, capacity);
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (handle == INVALID_HANDLE_VALUE) return false;
    char final[MAX_PATH + 8];
    DWORD length = finalPath(handle, final, sizeof final, 0);
    CloseHandle(handle);
    if (length == 0 || length >= sizeof final) return false;
    // "\\?\C:\..." for a drive's path; "\\?\UNC\server\..." stays as it is.
    const char* plain = final;
    if (!strncmp(final, "\\\\?\\", 4) && final[5] == ':') plain = final + 4;
    return copyText(out, capacity, plain);
}

// ------------------------------------------------------------ removal through handles

namespace {

// The native calls of ntdll, looked up once: the 95/98 family has none.
typedef NTSTATUS(NTAPI* OpenFileFunction)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES,
                                          PIO_STATUS_BLOCK, ULONG, ULONG);
typedef NTSTATUS(NTAPI* QueryDirectoryFunction)(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK,
                                                PVOID, ULONG, int, BOOLEAN, PUNICODE_STRING,
                                                BOOLEAN);
typedef NTSTATUS(NTAPI* SetInformationFunction)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, int);
typedef ULONG(NTAPI* StatusToErrorFunction)(NTSTATUS);

struct Native {
    OpenFileFunction open;
    QueryDirectoryFunction query;
    SetInformationFunction set;
    StatusToErrorFunction error;
};

const Native* native() {
    static Native calls = {NULL, NULL, NULL, NULL};
    static bool looked = false;
    if (!looked) {
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        calls.open = win32::lookUp<OpenFileFunction>(ntdll, "NtOpenFile");
        calls.query = win32::lookUp<QueryDirectoryFunction>(ntdll, "NtQueryDirectoryFile");
        calls.set = win32::lookUp<SetInformationFunction>(ntdll, "NtSetInformationFile");
        calls.error = win32::lookUp<StatusToErrorFunction>(ntdll, "RtlNtStatusToDosError");
        looked = true;
    }
    return calls.open && calls.query && calls.set && calls.error ? &calls : NULL;
}

const ULONG OpenReparsePoint = 0x00200000, SynchronousIo = 0x00000020, BackupIntent = 0x00004000;
const int FileDirectoryInformationClass = 1, FileBasicInformationClass = 4,
          FileDispositionInformationClass = 13;
const ULONG ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct BasicInformation {
    LARGE_INTEGER creation, access, write, change;
    ULONG attributes;
};

// Opens `name` (UTF-16, `length` bytes) inside the directory `parent`
// itself, never following a link; the error number, 0 when opened.
DWORD openRelative(HANDLE parent, const WCHAR* name, USHORT length, ACCESS_MASK access,
                   HANDLE* out) {
    UNICODE_STRING unicode = {length, length, const_cast<PWSTR>(name)};
    OBJECT_ATTRIBUTES attributes;
    memset(&attributes, 0, sizeof attributes);
    attributes.Length = sizeof attributes;
    attributes.RootDirectory = parent;
    attributes.ObjectName = &unicode;
    attributes.Attributes = OBJ_CASE_INSENSITIVE;
    IO_STATUS_BLOCK io;
    NTSTATUS status = native()->open(out, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes,
                                     &io, ShareAll, OpenReparsePoint | SynchronousIo | BackupIntent);
    return status < 0 ? native()->error(status) : 0;
}

DWORD markForDeletion(HANDLE handle) {
    IO_STATUS_BLOCK io;
    BOOLEAN yes = TRUE;
    NTSTATUS status = native()->set(handle, &io, &yes, sizeof yes, FileDispositionInformationClass);
    return status < 0 ? native()->error(status) : 0;
}

// A read-only file or link goes once its mark is cleared.
DWORD deleteOpened(HANDLE handle, DWORD attributes) {
    DWORD error = markForDeletion(handle);
    if (error != ERROR_ACCESS_DENIED || !(attributes & FILE_ATTRIBUTE_READONLY)) return error;
    BasicInformation basic;
    memset(&basic, 0, sizeof basic);
    basic.attributes = (attributes & ~(DWORD)FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_ARCHIVE;
    IO_STATUS_BLOCK io;
    if (native()->set(handle, &io, &basic, sizeof basic, FileBasicInformationClass) < 0) return error;
    return markForDeletion(handle);
}

struct Reporter {
    RemovalReport report;
    void* context;
    void say(const char* parent, const char* name, DWORD error) {
        if (!report) return;
        size_t length = strlen(parent) + strlen(name) + 2;
        char* path = (char*)malloc(length);
        if (!path) return;
        copyText(path, length, parent);
        if (name[0]) {
            appendText(path, length, "\\");
            appendText(path, length, name);
        }
        report(context, path, error);
        free(path);
    }
};

bool removeTreeByHandle(HeldDirectory* held, Reporter& reporter);

// The attributes of `name` as its directory lists it (there a link shows as
// one, whatever an open of it gives); 0 when it is not listed.
DWORD listedAttributes(HANDLE directory, const WCHAR* name, USHORT length) {
    union {
        FILE_DIRECTORY_INFORMATION entry;
        char bytes[sizeof(FILE_DIRECTORY_INFORMATION) + MAX_PATH * sizeof(WCHAR)];
    } listed;
    UNICODE_STRING pattern = {length, length, const_cast<PWSTR>(name)};
    IO_STATUS_BLOCK io;
    NTSTATUS status = native()->query(directory, NULL, NULL, NULL, &io, &listed, sizeof listed,
                                      FileDirectoryInformationClass, TRUE, &pattern, TRUE);
    return status < 0 ? 0 : listed.entry.FileAttributes;
}

// One entry of the held directory by its UTF-16 name: a file or a link goes
// itself, a directory with everything in it.
bool removeEntryByName(HeldDirectory* parent, const WCHAR* name, USHORT length, DWORD listed,
                       Reporter& reporter) {
    char ansi[MAX_PATH * 3];
    int converted = WideCharToMultiByte(CP_ACP, 0, name, length / 2, ansi, sizeof ansi - 1, NULL, NULL);
    ansi[converted > 0 ? converted : 0] = '\0';
    HANDLE handle;
    DWORD error = openRelative(parent->handle, name, length, DELETE | FILE_WRITE_ATTRIBUTES, &handle);
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    if (error) {
        reporter.say(parent->path, ansi, error);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) info.dwFileAttributes = 0;
    if ((listed & FILE_ATTRIBUTE_REPARSE_POINT) && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // The system opened what the link leads to, not the link (Wine does
        // so for a link the host made): neither is touched.
        CloseHandle(handle);
        reporter.say(parent->path, ansi, ERROR_CANT_ACCESS_FILE);
        return false;
    }
    bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                     !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    if (directory) {
        // Entered through this handle, which no rename or link can redirect.
        HANDLE listing;
        DWORD listError = openRelative(parent->handle, name, length, FILE_LIST_DIRECTORY, &listing);
        HeldDirectory* child = listError ? NULL : newHeld(listing, parent->path, ansi);
        if (child) {
            removeTreeByHandle(child, reporter);
            releaseDirectory(child);
        } else
            reporter.say(parent->path, ansi, listError ? listError : ERROR_NOT_ENOUGH_MEMORY);
    }
    error = deleteOpened(handle, info.dwFileAttributes);
    CloseHandle(handle);
    if (error) {
        // A directory that kept some of its entries has named them already.
        if (!directory || error != ERROR_DIR_NOT_EMPTY) reporter.say(parent->path, ansi, error);
        return false;
    }
    return true;
}

// Empties the held directory; true when nothing stayed.
bool removeTreeByHandle(HeldDirectory* held, Reporter& reporter) {
    const ULONG capacity = 64 * 1024;
    char* buffer = (char*)malloc(capacity);
    bool emptied = buffer != NULL;
    // Entries removed while the directory is read may hide others: it is
    // read again from its start until a pass removes nothing more.
    for (bool removedSome = true; buffer && removedSome;) {
        removedSome = false;
        bool failed = false;
        for (BOOLEAN restart = TRUE;; restart = FALSE) {
            IO_STATUS_BLOCK io;
            NTSTATUS status = native()->query(held->handle, NULL, NULL, NULL, &io, buffer, capacity,
                                              FileDirectoryInformationClass, FALSE, NULL, restart);
            if (status < 0) break;
            for (ULONG offset = 0;;) {
                FILE_DIRECTORY_INFORMATION* entry = (FILE_DIRECTORY_INFORMATION*)(buffer + offset);
                USHORT length = (USHORT)entry->FileNameLength;
                bool dot = (length == 2 && entry->FileName[0] == L'.') ||
                           (length == 4 && entry->FileName[0] == L'.' && entry->FileName[1] == L'.');
                if (!dot) {
                    if (removeEntryByName(held, entry->FileName, length, entry->FileAttributes, reporter))
                        removedSome = true;
                    else failed = true;
                }
                if (!entry->NextEntryOffset) break;
                offset += entry->NextEntryOffset;
            }
        }
        emptied = !failed;
        if (failed) break;
    }
    free(buffer);
    return emptied;
}

// The 95/98 family: by path, which has no links to follow there.
bool removeTreeByPath(const char* directory, Reporter& reporter) {
    char pattern[MAX_PATH];
    if (!formatText(pattern, sizeof pattern, "%s\\*", directory)) return false;
    WIN32_FIND_DATAA found;
    HANDLE scan = FindFirstFileA(pattern, &found);
    bool emptied = true;
    if (scan == INVALID_HANDLE_VALUE) return true;
    do {
        if (!strcmp(found.cFileName, ".") || !strcmp(found.cFileName, "..")) continue;
        char path[MAX_PATH];
        if (!formatText(path, sizeof path, "%s\\%s", directory, found.cFileName)) {
            reporter.say(directory, found.cFileName, ERROR_FILENAME_EXCED_RANGE);
            emptied = false;
            continue;
        }
        SetFileAttributesA(path, found.dwFileAttributes & ~(DWORD)FILE_ATTRIBUTE_READONLY);
        bool removed = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                           ? removeTreeByPath(path, reporter) && RemoveDirectoryA(path)
                           : DeleteFileA(path) != 0;
        if (!removed) {
            reporter.say(path, "", GetLastError());
            emptied = false;
        }
    } while (FindNextFileA(scan, &found));
    FindClose(scan);
    return emptied;
}

}  // namespace

bool removeHeldTree(HeldDirectory* directory, RemovalReport report, void* context) {
    Reporter reporter = {report, context};
    bool emptied = directory->handle != INVALID_HANDLE_VALUE && native()
                       ? removeTreeByHandle(directory, reporter)
                       : removeTreeByPath(directory->path, reporter);
    char* path = NULL;
    if (report) {
        size_t length = strlen(directory->path) + 1;
        path = (char*)malloc(length);
        if (path) copyText(path, length, directory->path);
    }
    bool removed = removeHeldDirectory(directory);
    DWORD error = GetLastError();
    if (!removed && path) report(context, path, emptied ? error : ERROR_DIR_NOT_EMPTY);
    free(path);
    return removed;
}

bool removeHeldEntry(HeldDirectory* directory, const char* name, RemovalReport report, void* context) {
    Reporter reporter = {report, context};
    if (directory->handle == INVALID_HANDLE_VALUE || !native()) {
        char path[MAX_PATH];
        if (!formatText(path, sizeof path, "%s\\%s", directory->path, name)) return false;
        DWORD attributes = GetFileAttributesA(path);
        if (attributes == INVALID_FILE_ATTRIBUTES) return true;
        SetFileAttributesA(path, attributes & ~(DWORD)FILE_ATTRIBUTE_READONLY);
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return removeTreeByPath(path, reporter) && RemoveDirectoryA(path);
        if (DeleteFileA(path)) return true;
        reporter.say(path, "", GetLastError());
        return false;
    }
    WCHAR wide[MAX_PATH];
    int length = MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH);
    if (length <= 1) return false;
    USHORT bytes = (USHORT)((length - 1) * 2);
    return removeEntryByName(directory, wide, bytes, listedAttributes(directory->handle, wide, bytes),
                             reporter);
}

HeldDirectory* holdChild(HeldDirectory* directory, const char* name, EntryKind* kind) {
    *kind = EntryMissing;
    if (directory->handle == INVALID_HANDLE_VALUE || !native()) {
        char path[MAX_PATH];
        return formatText(path, sizeof path, "%s\\%s", directory->path, name)
                   ? holdDirectory(path, kind)
                   : NULL;
    }
    WCHAR wide[MAX_PATH];
    int length = MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH);
    HANDLE handle;
    if (length <= 1 || openRelative(directory->handle, wide, (USHORT)((length - 1) * 2),
                                    FILE_LIST_DIRECTORY, &handle))
        return NULL;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) info.dwFileAttributes = 0;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) *kind = EntryLink;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) *kind = EntryDirectory;
    else *kind = EntryFile;
    if (*kind != EntryDirectory) {
        CloseHandle(handle);
        return NULL;
    }
    return newHeld(handle, directory->path, name);
}

// ------------------------------------------------------------ protected folders

namespace {

typedef void (*ProtectedVisit)(void* context, const char* path, bool belowToo);

// The known folders' names inside every profile, old and new layouts.
const char* const ProfileFolders[] = {
    "Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos", "Favorites", "Links",
    "Contacts", "Saved Games", "Searches", "OneDrive", "3D Objects", "AppData", "AppData\\Local",
    "AppData\\LocalLow", "AppData\\Roaming", "AppData\\Local\\Temp", "AppData\\Roaming\\Microsoft",
    "AppData\\Roaming\\Microsoft\\Windows", "AppData\\Roaming\\Microsoft\\Windows\\Start Menu",
    "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs",
    "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup",
    "AppData\\Roaming\\Microsoft\\Windows\\SendTo", "AppData\\Roaming\\Microsoft\\Windows\\Recent",
    "AppData\\Roaming\\Microsoft\\Windows\\Templates", "My Documents", "My Documents\\My Music",
    "My Documents\\My Pictures", "My Documents\\My Videos", "Start Menu", "Start Menu\\Programs",
    "Start Menu\\Programs\\Startup", "Application Data", "Local Settings",
    "Local Settings\\Temp", "Local Settings\\Application Data", "Recent", "SendTo", "NetHood",
    "PrintHood", "Templates", "Cookies"};

// Shell folders by their CSIDL numbers: the user's own, wherever they were
// moved, the public ones and the system's.
const int ShellFolders[] = {
    0x02, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0b, 0x0d, 0x0e, 0x10, 0x13, 0x14, 0x15, 0x16,
    0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1f, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
    0x27, 0x28, 0x29, 0x2a, 0x2b, 0x2c, 0x2d, 0x2e, 0x2f, 0x30, 0x35, 0x36, 0x37};
// Program Files (both), ProgramData: their children are programs' own.
const int ParentFolders[] = {0x26, 0x2a, 0x23};

// Downloads, Saved Games, Links, Public, Public Downloads: known folders
// without a CSIDL (Windows Vista on).
const GUID KnownFolders[] = {
    {0x374DE290, 0x123F, 0x4565, {0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B}},
    {0x4C5C32FF, 0xBB9D, 0x43B0, {0xB5, 0xB4, 0x2D, 0x72, 0xE5, 0x4E, 0xAA, 0xA4}},
    {0xBFB9D5E0, 0xC6A9, 0x404C, {0xB2, 0xB2, 0xAE, 0x6D, 0xB6, 0xAF, 0x49, 0x68}},
    {0xDFDF76A2, 0xC82A, 0x4D63, {0x90, 0x6A, 0x56, 0x44, 0xAC, 0x45, 0x73, 0x85}},
    {0x3D644C9B, 0x1FB8, 0x4F30, {0x9B, 0x45, 0xF6, 0x70, 0x23, 0x5F, 0x79, 0xC0}},
};

typedef HRESULT(WINAPI* FolderPathFunction)(HWND, int, HANDLE, DWORD, LPSTR);
typedef HRESULT(WINAPI* KnownFolderFunction)(const GUID&, DWORD, HANDLE, PWSTR*);

void visitChildren(const char* directory, ProtectedVisit visit, void* context) {
    char pattern[MAX_PATH];
    if (!formatText(pattern, sizeof pattern, "%s\\*", directory)) return;
    WIN32_FIND_DATAA found;
    HANDLE scan = FindFirstFileA(pattern, &found);
    if (scan == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !strcmp(found.cFileName, ".") ||
            !strcmp(found.cFileName, ".."))
            continue;
        char child[MAX_PATH];
        if (formatText(child, sizeof child, "%s\\%s", directory, found.cFileName))
            visit(context, child, false);
    } while (FindNextFileA(scan, &found));
    FindClose(scan);
}

// Every profile: the directories of the profiles' directory, and those the
// registry lists elsewhere.
void visitProfile(const char* profile, ProtectedVisit visit, void* context) {
    visit(context, profile, false);
    for (const char* folder : ProfileFolders) {
        char path[MAX_PATH];
        if (formatText(path, sizeof path, "%s\\%s", profile, folder)) visit(context, path, false);
    }
}

void visitProfiles(const char* profilesDirectory, ProtectedVisit visit, void* context) {
    char pattern[MAX_PATH];
    if (profilesDirectory[0] && formatText(pattern, sizeof pattern, "%s\\*", profilesDirectory)) {
        WIN32_FIND_DATAA found;
        HANDLE scan = FindFirstFileA(pattern, &found);
        if (scan != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
                    !strcmp(found.cFileName, ".") || !strcmp(found.cFileName, ".."))
                    continue;
                char profile[MAX_PATH];
                if (formatText(profile, sizeof profile, "%s\\%s", profilesDirectory, found.cFileName))
                    visitProfile(profile, visit, context);
            } while (FindNextFileA(scan, &found));
            FindClose(scan);
        }
    }
    HKEY list;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList",
                      0, KEY_READ, &list) != ERROR_SUCCESS)
        return;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = sizeof name;
        if (RegEnumKeyExA(list, i, name, &nameLength, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
        char raw[MAX_PATH], expanded[MAX_PATH];
        DWORD size = sizeof raw - 1, type = 0;
        HKEY entry;
        if (RegOpenKeyExA(list, name, 0, KEY_READ, &entry) != ERROR_SUCCESS) continue;
        LONG read = RegQueryValueExA(entry, "ProfileImagePath", NULL, &type, (BYTE*)raw, &size);
        RegCloseKey(entry);
        if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
        raw[size < sizeof raw ? size : sizeof raw - 1] = '\0';
        DWORD length = ExpandEnvironmentStringsA(raw, expanded, sizeof expanded);
        if (length > 0 && length <= sizeof expanded) visitProfile(expanded, visit, context);
    }
    RegCloseKey(list);
}

}  // namespace

void visitProtectedFolders(ProtectedVisit visit, void* context) {
    char path[MAX_PATH];
    if (windowsDirectory(path, sizeof path)) visit(context, path, true);
    HMODULE shell = win32::loadSystemLibrary("shell32.dll");
    FolderPathFunction folderPath = win32::lookUp<FolderPathFunction>(shell, "SHGetFolderPathA");
    for (int folder : ShellFolders)
        if (folderPath && folderPath(NULL, folder, NULL, 0, path) == S_OK) visit(context, path, false);
    for (int folder : ParentFolders)
        if (folderPath && folderPath(NULL, folder, NULL, 0, path) == S_OK) {
            visit(context, path, false);
            visitChildren(path, visit, context);
        }
    const char* programFiles = getEnvironment("ProgramW6432");
    if (programFiles && programFiles[0]) {
        visit(context, programFiles, false);
        visitChildren(programFiles, visit, context);
    }
    KnownFolderFunction knownFolder = win32::lookUp<KnownFolderFunction>(shell, "SHGetKnownFolderPath");
    typedef void(WINAPI * FreeFunction)(LPVOID);
    FreeFunction freeMemory =
        win32::lookUp<FreeFunction>(win32::loadSystemLibrary("ole32.dll"), "CoTaskMemFree");
    for (const GUID& id : KnownFolders) {
        PWSTR wide = NULL;
        if (!knownFolder || knownFolder(id, 0, NULL, &wide) != S_OK) continue;
        int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, path, sizeof path, NULL, NULL);
        if (freeMemory) freeMemory(wide);
        if (length > 0) visit(context, path, false);
    }
    // The profiles' directory: the one above the user's profile.
    char profiles[MAX_PATH] = "";
    if (folderPath && folderPath(NULL, 0x28, NULL, 0, profiles) == S_OK) {
        char* separator = strrchr(profiles, '\\');
        if (separator && separator > profiles + 2) *separator = '\0';
        else profiles[0] = '\0';
    }
    if (profiles[0]) visit(context, profiles, false);
    visitProfiles(profiles, visit, context);
}

}  // namespace platform
}  // namespace pnd
