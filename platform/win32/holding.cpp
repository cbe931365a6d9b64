// Directories held open while cleanup.exe judges and empties them, the
// identity that compares them, and the folders it never removes.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "base/Text.h"
#include "platform/platform.h"
#include "platform/win32/shared.h"

namespace pnd {
namespace platform {

struct HeldDirectory {
    HANDLE handle;  // INVALID_HANDLE_VALUE on the 95/98 family
    char path[MAX_PATH];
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
    if (*kind != EntryDirectory || strlen(path) >= MAX_PATH) return NULL;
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
    HeldDirectory* held = (HeldDirectory*)malloc(sizeof(HeldDirectory));
    if (!held) {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        *kind = EntryMissing;
        return NULL;
    }
    held->handle = handle;
    copyText(held->path, sizeof held->path, path);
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
    free(directory);
    SetLastError(removed ? 0 : error);
    return removed;
}

void releaseDirectory(HeldDirectory* directory) {
    if (!directory) return;
    if (directory->handle != INVALID_HANDLE_VALUE) CloseHandle(directory->handle);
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
