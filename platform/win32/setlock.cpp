// One run per set on Windows: a named mutex in the session's namespace. Only
// its existence counts: the system destroys it when the last handle goes,
// which a killed process's handles do too, and it is not inheritable, so the
// Java installer, the browser or cleanup.exe never keep it alive.
//
// The name comes from the directory's identity (volume serial and file
// index), so that every way to reach a directory meets the same lock: another
// spelling ("c:\set", "C:\SET\", "C:\PROGRA~1\Set"), a subst or mapped drive
// and its real path or share, a junction. Where the system gives no identity
// (the 95/98 family opens no directory) the directory's full long path in
// upper case stands in. A kernel object's name may hold no backslash after
// its namespace and is limited in length, so either is hashed.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/shared.h"
#include "base/Text.h"

namespace pnd {
namespace platform {

struct SetLock {
    HANDLE mutex;
    DWORD windowMark;
};

namespace {

const char* const NamePrefix = "PindoraLauncherSet-";
// The class of the launcher's main window, and the property that marks it.
const char* const OwnerProperty = "PindoraLauncherSet";

// The directory as every spelling of it ends up: full, long, upper case,
// without a trailing backslash. False when the system cannot name it.
bool canonicalDirectory(const char* directory, char* out, DWORD capacity) {
    if (!fullPathName(directory, out, capacity)) return false;
    DWORD length = (DWORD)strlen(out);
    while (length > 0 && out[length - 1] == '\\') out[--length] = '\0';
    CharUpperBuffA(out, length);
    return length > 0;
}

// FNV-1a, 64 bits: two sets whose names collide would only keep each other
// from running at the same time.
unsigned long long hashOf(const void* bytes, size_t length) {
    unsigned long long hash = 14695981039346656037ULL;
    for (const unsigned char* p = (const unsigned char*)bytes; length > 0; ++p, --length) {
        hash ^= *p;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The hash of the directory's identity, or of its name where it has none.
bool directoryHash(const char* directory, unsigned long long* hash) {
    BY_HANDLE_FILE_INFORMATION info;
    if (win32::fileIdentity(directory, &info)) {
        const DWORD identity[] = {info.dwVolumeSerialNumber, info.nFileIndexHigh,
                                  info.nFileIndexLow};
        *hash = hashOf(identity, sizeof identity);
        return true;
    }
    char canonical[MAX_PATH + 1];
    if (!canonicalDirectory(directory, canonical, sizeof canonical)) return false;
    *hash = hashOf(canonical, strlen(canonical));
    return true;
}

struct SetKey {
    char name[64];  // NamePrefix and 16 hex digits
    DWORD windowMark;
};

bool setKeyOf(const char* directory, SetKey& key) {
    unsigned long long hash;
    if (!directoryHash(directory, &hash)) return false;
    copyText(key.name, sizeof key.name, NamePrefix);
    char* digit = key.name + strlen(key.name);
    for (int shift = 60; shift >= 0; shift -= 4) *digit++ = "0123456789ABCDEF"[(hash >> shift) & 0xF];
    *digit = '\0';
    // Never 0: GetPropA gives 0 for a window without the property.
    key.windowMark = (DWORD)(hash ^ (hash >> 32)) | 1;
    return true;
}

// The session's namespace; Windows before 2000 knows no namespaces and
// refuses the backslash, so there the bare name is the name.
HANDLE createSetMutex(const SetKey& key, bool* busy) {
    char sessionName[80];
    copyText(sessionName, sizeof sessionName, "Local\\");
    appendText(sessionName, sizeof sessionName, key.name);
    const char* names[] = {sessionName, key.name};
    for (int i = 0; i < 2; ++i) {
        SetLastError(0);
        HANDLE mutex = CreateMutexA(NULL, FALSE, names[i]);
        DWORD error = GetLastError();
        if (mutex && error == ERROR_ALREADY_EXISTS) {
            CloseHandle(mutex);
            *busy = true;
            return NULL;
        }
        if (mutex) return mutex;
        // Made by another account in this session: another launcher all the same.
        if (error == ERROR_ACCESS_DENIED) {
            *busy = true;
            return NULL;
        }
    }
    return NULL;
}

const char* const PackedFileProperty = "PindoraLauncherPackedFile";

struct OwnerSearch {
    const char* property;
    DWORD windowMark;
    HWND mainWindow;
    HWND dialog;
};

bool hasClass(HWND window, const char* name) {
    char found[64];
    return GetClassNameA(window, found, sizeof found) > 0 && strcmp(found, name) == 0;
}

BOOL CALLBACK findMainWindow(HWND window, LPARAM parameter) {
    OwnerSearch* search = reinterpret_cast<OwnerSearch*>(parameter);
    if (!hasClass(window, win32::MainWindowClass)) return TRUE;
    if ((DWORD)(ULONG_PTR)GetPropA(window, search->property) != search->windowMark) return TRUE;
    search->mainWindow = window;
    return FALSE;
}

// The status dialog: the dialog that the main window owns, while it is shown.
BOOL CALLBACK findStatusDialog(HWND window, LPARAM parameter) {
    OwnerSearch* search = reinterpret_cast<OwnerSearch*>(parameter);
    if (GetWindow(window, GW_OWNER) != search->mainWindow || !hasClass(window, "#32770") ||
        !IsWindowVisible(window))
        return TRUE;
    search->dialog = window;
    return FALSE;
}

void showMarkedOwner(const char* property, const char* path) {
    SetKey key;
    if (!setKeyOf(path, key)) return;
    OwnerSearch search = {property, key.windowMark, NULL, NULL};
    EnumWindows(findMainWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.mainWindow) return;
    EnumWindows(findStatusDialog, reinterpret_cast<LPARAM>(&search));
    // In quiet mode, and once the grace period is over, nothing is shown.
    if (search.dialog) SetForegroundWindow(search.dialog);
}

}  // namespace

SetLock* lockSet(const char* directory, bool* busy) {
    *busy = false;
    SetKey key;
    if (!setKeyOf(directory, key)) return NULL;
    HANDLE mutex = createSetMutex(key, busy);
    if (!mutex) return NULL;
    SetLock* lock = (SetLock*)malloc(sizeof(SetLock));
    if (!lock) {
        CloseHandle(mutex);
        return NULL;
    }
    lock->mutex = mutex;
    lock->windowMark = key.windowMark;
    return lock;
}

void unlockSet(SetLock* lock) {
    if (!lock) return;
    CloseHandle(lock->mutex);
    free(lock);
}

void showSetOwner(const char* directory) { showMarkedOwner(OwnerProperty, directory); }

void showPackedFileOwner(const char* packedFile) {
    showMarkedOwner(PackedFileProperty, packedFile);
}

void markPackedFileWindow(const char* packedFile, void* mainWindow) {
    SetKey key;
    if (packedFile && packedFile[0] && mainWindow && setKeyOf(packedFile, key))
        SetPropA(static_cast<HWND>(mainWindow), PackedFileProperty,
                 (HANDLE)(ULONG_PTR)key.windowMark);
}

void markSetOwnerWindow(SetLock* lock, void* mainWindow) {
    if (lock && mainWindow)
        SetPropA(static_cast<HWND>(mainWindow), OwnerProperty, (HANDLE)(ULONG_PTR)lock->windowMark);
}

void unmarkSetOwnerWindow(SetLock* lock, void* mainWindow) {
    if (!mainWindow) return;
    if (lock) RemovePropA(static_cast<HWND>(mainWindow), OwnerProperty);
    RemovePropA(static_cast<HWND>(mainWindow), PackedFileProperty);
}

}  // namespace platform
}  // namespace pnd
