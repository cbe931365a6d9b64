// Unpacking a cabinet with the FDI calls of Windows' own cabinet.dll. The
// cabinet lies inside a larger file (the packed set's program): FDI is given
// a name of our own for it, and our callbacks read that name as the byte
// range of the file.
#include <windows.h>
// After windows.h, whose types it uses.
#include <fdi.h>
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"
#include "platform/win32/shared.h"

namespace pnd {
namespace platform {

namespace {

typedef HFDI(DIAMONDAPI* FdiCreate)(PFNALLOC, PFNFREE, PFNOPEN, PFNREAD, PFNWRITE, PFNCLOSE,
                                    PFNSEEK, int, PERF);
typedef BOOL(DIAMONDAPI* FdiCopy)(HFDI, char*, char*, int, PFNFDINOTIFY, PFNFDIDECRYPT, void*);
typedef BOOL(DIAMONDAPI* FdiDestroy)(HFDI);

// The name FDI is given for the cabinet; the open callback knows it.
const char CabinetName[] = "packed-set.cab";

// What FDI's handles stand for: the cabinet's byte range of the packed file,
// or a file being unpacked.
struct OpenFile {
    HANDLE handle;
    DWORD base;  // of the cabinet in the file; 0 for an unpacked file
    DWORD size;  // of the cabinet
    DWORD position;
    bool cabinet;
};

// One unpacking: the cabinet's place and what the caller decides.
struct Unpacking {
    const char* file;
    DWORD offset, size;
    PlaceEntry place;
    void* context;
    CabinetResult result;
    // The file being unpacked, which an aborted copy may leave open.
    OpenFile* unpacked;
};

// FDI's callbacks carry no context of their own; the stub unpacks once.
Unpacking* current;

FNALLOC(allocate) { return malloc(cb); }
FNFREE(release) { free(pv); }

INT_PTR wrap(HANDLE handle, bool cabinet) {
    if (handle == INVALID_HANDLE_VALUE) return -1;
    OpenFile* file = (OpenFile*)malloc(sizeof(OpenFile));
    if (!file) {
        CloseHandle(handle);
        return -1;
    }
    file->handle = handle;
    file->base = cabinet ? current->offset : 0;
    file->size = cabinet ? current->size : 0;
    file->position = 0;
    file->cabinet = cabinet;
    return (INT_PTR)file;
}

// FDI opens only the cabinet, by the name it was given.
FNOPEN(openCabinet) {
    (void)oflag;
    (void)pmode;
    size_t length = strlen(pszFile), nameLength = sizeof CabinetName - 1;
    if (length < nameLength || strcmp(pszFile + length - nameLength, CabinetName)) return -1;
    return wrap(CreateFileA(current->file, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL),
                true);
}

FNREAD(readCabinet) {
    OpenFile* file = (OpenFile*)hf;
    if (!file->cabinet) return (UINT)-1;
    if (file->position >= file->size) return 0;
    if (cb > file->size - file->position) cb = file->size - file->position;
    if (SetFilePointer(file->handle, (LONG)(file->base + file->position), NULL, FILE_BEGIN) ==
        INVALID_SET_FILE_POINTER)
        return (UINT)-1;
    DWORD read = 0;
    if (!ReadFile(file->handle, pv, cb, &read, NULL)) return (UINT)-1;
    file->position += read;
    return read;
}

FNWRITE(writeUnpacked) {
    OpenFile* file = (OpenFile*)hf;
    DWORD written = 0;
    if (file->cabinet || !WriteFile(file->handle, pv, cb, &written, NULL) || written != cb) {
        current->result = CabinetWriteFailed;
        return (UINT)-1;
    }
    return written;
}

FNCLOSE(closeFile) {
    OpenFile* file = (OpenFile*)hf;
    if (file == current->unpacked) current->unpacked = NULL;
    BOOL closed = CloseHandle(file->handle);
    free(file);
    return closed ? 0 : -1;
}

// Seeks within the cabinet only; FDI never seeks in what it writes.
FNSEEK(seekCabinet) {
    OpenFile* file = (OpenFile*)hf;
    long long target = dist;
    if (seektype == SEEK_CUR)
        target += file->position;
    else if (seektype == SEEK_END)
        target += file->size;
    if (!file->cabinet || target < 0 || target > (long long)file->size) return -1;
    file->position = (DWORD)target;
    return (long)file->position;
}

INT_PTR createEntry(PFDINOTIFICATION note) {
    char path[MAX_PATH];
    bool utf8 = (note->attribs & _A_NAME_IS_UTF) != 0;
    if (!current->place(current->context, note->psz1, utf8, path, sizeof path)) {
        current->result = CabinetNameRefused;
        return -1;
    }
    INT_PTR file = wrap(CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, NULL),
                        false);
    if (file == -1) current->result = CabinetWriteFailed;
    else current->unpacked = (OpenFile*)file;
    return file;
}

// The unpacked file keeps the time the cabinet gives it.
INT_PTR finishEntry(PFDINOTIFICATION note) {
    OpenFile* file = (OpenFile*)note->hf;
    FILETIME local, utc;
    if (DosDateTimeToFileTime(note->date, note->time, &local) &&
        LocalFileTimeToFileTime(&local, &utc))
        SetFileTime(file->handle, NULL, NULL, &utc);
    if (closeFile(note->hf) != 0) {
        current->result = CabinetWriteFailed;
        return FALSE;
    }
    return TRUE;
}

FNFDINOTIFY(notify) {
    switch (fdint) {
    case fdintCOPY_FILE:
        return createEntry(pfdin);
    case fdintCLOSE_FILE_INFO:
        return finishEntry(pfdin);
    case fdintNEXT_CABINET:
        return -1;  // one cabinet holds the whole set
    default:
        return 0;
    }
}

}  // namespace

CabinetResult unpackCabinet(const char* file, unsigned long offset, unsigned long size,
                            PlaceEntry place, void* context) {
    HMODULE cabinet = win32::loadSystemLibrary("cabinet.dll");
    FdiCreate create = win32::lookUp<FdiCreate>(cabinet, "FDICreate");
    FdiCopy copy = win32::lookUp<FdiCopy>(cabinet, "FDICopy");
    FdiDestroy destroy = win32::lookUp<FdiDestroy>(cabinet, "FDIDestroy");
    if (!create || !copy || !destroy) return CabinetUnavailable;

    Unpacking unpacking = {file, (DWORD)offset, (DWORD)size, place, context, CabinetUnpacked, NULL};
    current = &unpacking;
    ERF error = {};
    HFDI fdi = create(allocate, release, openCabinet, readCabinet, writeUnpacked, closeFile,
                      seekCabinet, cpuUNKNOWN, &error);
    if (!fdi) {
        current = NULL;
        return CabinetUnavailable;
    }
    char name[sizeof CabinetName];
    char directory[] = "";
    memcpy(name, CabinetName, sizeof CabinetName);
    BOOL copied = copy(fdi, name, directory, 0, notify, NULL, NULL);
    destroy(fdi);
    if (unpacking.unpacked) closeFile((INT_PTR)unpacking.unpacked);
    current = NULL;
    if (copied && unpacking.result == CabinetUnpacked) return CabinetUnpacked;
    return unpacking.result != CabinetUnpacked ? unpacking.result : CabinetDamaged;
}

}  // namespace platform
}  // namespace pnd
