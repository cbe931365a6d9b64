// The Windows registry. Keys are opened with no more rights than their use
// needs: a query-only open works for a user without rights to HKLM.
#include <windows.h>

#include <cstring>

#include "platform/platform.h"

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

RegistryKey* wrap(HKEY handle) {
    RegistryKey* key = (RegistryKey*)HeapAlloc(GetProcessHeap(), 0, sizeof(RegistryKey));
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
    if (RegOpenKeyExA(rootKey(root), subkey, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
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
        if (RegCreateKeyExA(rootKey(root), subkey, 0, NULL, REG_OPTION_NON_VOLATILE, right, NULL,
                            &handle, &disposition) == ERROR_SUCCESS)
            return wrap(handle);
    }
    return NULL;
}

bool queryRegistryText(RegistryKey* key, const char* name, char* out, size_t capacity) {
    if (capacity == 0) return false;
    out[0] = '\0';
    if (!key) return false;
    DWORD type;
    DWORD size = capacity > 0x7FFFFFFFu ? 0x7FFFFFFFu : (DWORD)capacity;
    if (RegQueryValueExA(key->handle, name, NULL, &type, (BYTE*)out, &size) != ERROR_SUCCESS) {
        out[0] = '\0';
        return false;
    }
    // A stored text need not carry its terminator; one that fills the whole
    // buffer without it is one character too long.
    if (size > 0 && out[size - 1] == '\0') return true;
    if (size >= capacity) {
        out[0] = '\0';
        return false;
    }
    out[size] = '\0';
    return true;
}

bool setRegistryText(RegistryKey* key, const char* name, const char* value) {
    if (!key) return false;
    size_t length = strlen(value);
    if (length >= 0x7FFFFFFFu) return false;
    return RegSetValueExA(key->handle, name, 0, REG_SZ, (const BYTE*)value, (DWORD)(length + 1)) ==
           ERROR_SUCCESS;
}

void closeRegistryKey(RegistryKey* key) {
    if (!key) return;
    RegCloseKey(key->handle);
    HeapFree(GetProcessHeap(), 0, key);
}

}  // namespace platform
}  // namespace pnd
