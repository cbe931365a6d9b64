// The Windows registry. Keys are opened with no more rights than their use
// needs: a query-only open works for a user without rights to HKLM.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/shared.h"

namespace pnd {
namespace platform {

struct RegistryKey {
    HKEY handle;
};

namespace {

HKEY rootKey(RegistryRoot root) {
    switch (root) {
        case LocalMachine: return HKEY_LOCAL_MACHINE;
        case CurrentUser: return HKEY_CURRENT_USER;
        case ClassesRoot: return HKEY_CLASSES_ROOT;
    }
    return HKEY_CURRENT_USER;
}

// The registry returns its error instead of setting the thread's last error;
// it is kept there so that lastSystemError can tell why a call failed.
bool succeeded(LONG status) {
    if (status == ERROR_SUCCESS) return true;
    SetLastError((DWORD)status);
    return false;
}

RegistryKey* wrap(HKEY handle) {
    RegistryKey* key = (RegistryKey*)malloc(sizeof(RegistryKey));
    if (!key) {
        RegCloseKey(handle);
        return NULL;
    }
    key->handle = handle;
    return key;
}

}  // namespace

RegistryKey* openRegistryKey(RegistryRoot root, const char* subkey) {
    HKEY handle;
    if (!succeeded(RegOpenKeyExA(rootKey(root), subkey, 0, KEY_QUERY_VALUE, &handle)))
        return NULL;
    return wrap(handle);
}

// A key for writing gets the strongest of these rights that it grants: full
// access, read and write, or only the right to create subkeys. A key that
// grants only the last still opens, so that the registration can tell a key
// that cannot be opened from a value that cannot be written.
RegistryKey* createRegistryKey(RegistryRoot root, const char* subkey) {
    static const REGSAM rights[] = {KEY_ALL_ACCESS, KEY_READ | KEY_WRITE, KEY_CREATE_SUB_KEY};
    HKEY handle;
    if (RegOpenKeyExA(rootKey(root), subkey, 0, KEY_QUERY_VALUE, &handle) == ERROR_SUCCESS) {
        RegCloseKey(handle);
        for (REGSAM right : rights)
            if (RegOpenKeyExA(rootKey(root), subkey, 0, right, &handle) == ERROR_SUCCESS)
                return wrap(handle);
    }
    for (REGSAM right : rights) {
        DWORD disposition;
        if (succeeded(RegCreateKeyExA(rootKey(root), subkey, 0, NULL, REG_OPTION_NON_VOLATILE,
                                      right, NULL, &handle, &disposition)))
            return wrap(handle);
    }
    return NULL;
}

namespace {

// The value's bytes as a text, and its type.
bool readValue(RegistryKey* key, const char* name, char* out, size_t capacity, DWORD* type) {
    if (capacity == 0) return false;
    out[0] = '\0';
    if (!key) return false;
    DWORD size = capacity > 0x7FFFFFFFu ? 0x7FFFFFFFu : (DWORD)capacity;
    if (!succeeded(RegQueryValueExA(key->handle, name, NULL, type, (BYTE*)out, &size))) {
        out[0] = '\0';
        return false;
    }
    // A stored text need not carry its terminator; one that fills the whole
    // buffer without it is one character too long.
    if (size > 0 && out[size - 1] == '\0') return true;
    if (size >= capacity) {
        out[0] = '\0';
        SetLastError(ERROR_MORE_DATA);
        return false;
    }
    out[size] = '\0';
    return true;
}

bool expandInPlace(char* text, size_t capacity) {
    size_t length = strlen(text);
    char* source = (char*)malloc(length + 1);
    if (!source) {
        text[0] = '\0';
        return false;
    }
    memcpy(source, text, length + 1);
    DWORD size = capacity > 0x7FFFFFFFu ? 0x7FFFFFFFu : (DWORD)capacity;
    DWORD needed = ExpandEnvironmentStringsA(source, text, size);
    free(source);
    if (needed == 0 || needed > size) {
        text[0] = '\0';
        if (needed > size) SetLastError(ERROR_MORE_DATA);
        return false;
    }
    return true;
}

}  // namespace

bool queryRegistryText(RegistryKey* key, const char* name, char* out, size_t capacity) {
    DWORD type;
    return readValue(key, name, out, capacity, &type);
}

bool queryRegistryString(RegistryKey* key, const char* name, char* out, size_t capacity) {
    DWORD type;
    if (!readValue(key, name, out, capacity, &type)) return false;
    if (type == REG_SZ) return true;
    if (type == REG_EXPAND_SZ) return expandInPlace(out, capacity);
    out[0] = '\0';
    SetLastError(ERROR_DATATYPE_MISMATCH);
    return false;
}

bool setRegistryText(RegistryKey* key, const char* name, const char* value) {
    if (!key) return false;
    size_t length = strlen(value);
    if (length >= 0x7FFFFFFFu) return false;
    return succeeded(
        RegSetValueExA(key->handle, name, 0, REG_SZ, (const BYTE*)value, (DWORD)(length + 1)));
}

void closeRegistryKey(RegistryKey* key) {
    if (!key) return;
    RegCloseKey(key->handle);
    free(key);
}

}  // namespace platform
}  // namespace pnd

// ---------------------------------------------------------------- views

namespace pnd {
namespace platform {

namespace {

// Windows before XP SP2 lacks IsWow64Process.
bool runsUnderWow64() {
    typedef BOOL(WINAPI * IsWow64ProcessFunction)(HANDLE, PBOOL);
    IsWow64ProcessFunction isWow64 =
        win32::lookUp<IsWow64ProcessFunction>(win32::kernel(), "IsWow64Process");
    BOOL wow64 = FALSE;
    // What GetCurrentProcess gives on every Windows, without its import.
    const HANDLE currentProcess = (HANDLE)(LONG_PTR)-1;
    return isWow64 && isWow64(currentProcess, &wow64) && wow64;
}

const bool SixtyFourBitProcess = sizeof(void*) == 8;

}  // namespace

bool registryViewExists(RegistryView view) {
    return view == OwnView || SixtyFourBitProcess || runsUnderWow64();
}

const char* registryViewName(RegistryView view) {
    bool sixtyFour = view == OwnView ? SixtyFourBitProcess : !SixtyFourBitProcess;
    return sixtyFour ? "64-bit" : "32-bit";
}

RegistryKey* openRegistryKeyInView(RegistryRoot root, const char* subkey, RegistryView view) {
    // The own view needs no flag; 32-bit Windows has no other view, and the
    // flags are passed only where one exists.
    REGSAM flag = 0;
    if (view == OtherView) {
        if (!registryViewExists(OtherView)) return NULL;
        flag = SixtyFourBitProcess ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
    }
    HKEY handle;
    if (!succeeded(RegOpenKeyExA(rootKey(root), subkey, 0,
                                 KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | flag, &handle)))
        return NULL;
    return wrap(handle);
}

SubkeyResult registrySubkeyName(RegistryKey* key, unsigned long index, char* out,
                                size_t capacity) {
    if (capacity > 0) out[0] = '\0';
    if (!key) return NoMoreSubkeys;
    DWORD length = capacity > 0x7FFFFFFFu ? 0x7FFFFFFFu : (DWORD)capacity;
    LONG status = RegEnumKeyExA(key->handle, index, out, &length, NULL, NULL, NULL, NULL);
    if (status == ERROR_SUCCESS) return SubkeyNamed;
    if (capacity > 0) out[0] = '\0';
    return status == ERROR_MORE_DATA ? SubkeyTooLong : NoMoreSubkeys;
}

}  // namespace platform
}  // namespace pnd
