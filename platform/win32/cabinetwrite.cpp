// Windows writes a packed set's cabinet with the compressor of its own
// cabinet.dll (FCI): one cabinet, one folder, MSZIP. The DLL is loaded by
// its full path in the system directory, so that one planted beside the
// program is never loaded, and only while a cabinet is written.
#include "shared.h"  // windows.h, before the compressor's header

#include <fcntl.h>
#include <fci.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"

namespace pnd {
namespace platform {

namespace {

// The four exports are found by name at run time, so their signatures are spelt out here from the
// types of fci.h. They must match the DLL exactly, calling convention included: nothing checks
// them when the program is built.
typedef HFCI(DIAMONDAPI* CreateFunction)(PERF, PFNFCIFILEPLACED, PFNFCIALLOC, PFNFCIFREE,
                                          PFNFCIOPEN, PFNFCIREAD, PFNFCIWRITE, PFNFCICLOSE,
                                          PFNFCISEEK, PFNFCIDELETE, PFNFCIGETTEMPFILE, PCCAB,
                                          void*);
typedef BOOL(DIAMONDAPI* AddFileFunction)(HFCI, char*, char*, BOOL, PFNFCIGETNEXTCABINET,
                                          PFNFCISTATUS, PFNFCIGETOPENINFO, TCOMP);
typedef BOOL(DIAMONDAPI* FlushCabinetFunction)(HFCI, BOOL, PFNFCIGETNEXTCABINET, PFNFCISTATUS);
typedef BOOL(DIAMONDAPI* DestroyFunction)(HFCI);

// The compressor's calls, from cabinet.dll of the system directory.
class Compressor {
public:
    // An early return leaves all four calls null, which available() then reports, so the
    // constructor needs no error of its own.
    Compressor() {
        char path[MAX_PATH + 16];
        UINT length = GetSystemDirectoryA(path, MAX_PATH);
        // The system call gives 0 on failure and the size it needs when the buffer is too small,
        // so both ends are checked. The longest directory accepted has 259 characters; with the 12
        // of "\cabinet.dll" and the terminator that makes 272 of the buffer's 276 bytes.
        if (length == 0 || length >= MAX_PATH || !appendText(path, sizeof path, "\\cabinet.dll"))
            return;
        module_ = LoadLibraryA(path);
        create = win32::lookUp<CreateFunction>(module_, "FCICreate");
        addFile = win32::lookUp<AddFileFunction>(module_, "FCIAddFile");
        flushCabinet = win32::lookUp<FlushCabinetFunction>(module_, "FCIFlushCabinet");
        destroy = win32::lookUp<DestroyFunction>(module_, "FCIDestroy");
    }
    // Unloading the DLL makes the four pointers invalid, so a context must be destroyed first.
    // writeCabinet ensures this: its Compressor outlives the whole call of compress().
    ~Compressor() {
        if (module_) FreeLibrary(module_);
    }
    // A copy would free the same module a second time.
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    bool available() const { return create && addFile && flushCabinet && destroy; }

    CreateFunction create = nullptr;
    AddFileFunction addFile = nullptr;
    FlushCabinetFunction flushCabinet = nullptr;
    DestroyFunction destroy = nullptr;

private:
    HMODULE module_ = nullptr;
};

// What the callbacks are handed: where the compressor's own temporary files go.
struct Writing {
    // Filled by splitPath with the cabinet's own directory, or "." when the path names none. The
    // compressor gets a pointer to this structure, so it must live until the context is destroyed.
    char directory[MAX_PATH];
};

// ------------------------------------------------------------ the compressor's callbacks

FNFCIALLOC(allocate) { return malloc(cb); }

FNFCIFREE(release) { free(memory); }

// Turns the C runtime's open flags into a Windows creation mode. The combinations are tested
// before the single flags: _O_CREAT with _O_TRUNC must give CREATE_ALWAYS, while the test for
// _O_CREAT alone would give OPEN_ALWAYS and keep an existing file's old bytes.
DWORD creation(int oflag) {
    if ((oflag & _O_CREAT) && (oflag & _O_EXCL)) return CREATE_NEW;
    if ((oflag & _O_CREAT) && (oflag & _O_TRUNC)) return CREATE_ALWAYS;
    if (oflag & _O_CREAT) return OPEN_ALWAYS;
    if (oflag & _O_TRUNC) return TRUNCATE_EXISTING;
    return OPEN_EXISTING;
}

FNFCIOPEN(openFile) {
    (void)pmode;
    (void)pv;
    // _O_RDONLY is 0 and cannot be tested as a bit, so reading is what remains when neither write
    // flag is set.
    DWORD access = GENERIC_READ;
    if ((oflag & (_O_WRONLY | _O_RDWR)) == _O_WRONLY) access = GENERIC_WRITE;
    if (oflag & _O_RDWR) access = GENERIC_READ | GENERIC_WRITE;
    // Shared as the C runtime's _open shares, which the compressor expects.
    HANDLE file = CreateFileA(pszFile, access, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              creation(oflag), FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        *err = (int)GetLastError();
        return -1;
    }
    // The Windows handle itself travels as the compressor's file number; the read, write, seek and
    // close callbacks cast it back.
    return (INT_PTR)file;
}

FNFCIREAD(readFile) {
    (void)pv;
    DWORD count = 0;
    if (!ReadFile((HANDLE)hf, memory, cb, &count, NULL)) {
        *err = (int)GetLastError();
        return (UINT)-1;
    }
    // Fewer bytes than asked, or 0 at the end of the file, is a normal result; only a failed call
    // gives -1.
    return count;
}

FNFCIWRITE(writeFile) {
    (void)pv;
    DWORD count = 0;
    // A write that stores only part of the bytes counts as a failure, since the cabinet would lack
    // the rest.
    if (!WriteFile((HANDLE)hf, memory, cb, &count, NULL) || count != cb) {
        *err = (int)GetLastError();
        return (UINT)-1;
    }
    return count;
}

FNFCICLOSE(closeFile) {
    (void)pv;
    if (CloseHandle((HANDLE)hf)) return 0;
    *err = (int)GetLastError();
    return -1;
}

// SEEK_SET, SEEK_CUR and SEEK_END are FILE_BEGIN, FILE_CURRENT and FILE_END.
FNFCISEEK(seekFile) {
    (void)pv;
    DWORD position = SetFilePointer((HANDLE)hf, dist, NULL, (DWORD)seektype);
    // INVALID_SET_FILE_POINTER is 0xFFFFFFFF, which may also be the low half of a real position,
    // so only the last error tells a failure.
    if (position == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
        *err = (int)GetLastError();
        return -1;
    }
    return (__LONG32)position;
}

FNFCIDELETE(removeFile) {
    (void)pv;
    if (DeleteFileA(pszFile)) return 0;
    *err = (int)GetLastError();
    return -1;
}

// The compressor creates its temporary file itself, and only where no file of
// that name exists yet: the name is made free again once it is found.
FNFCIGETTEMPFILE(temporaryName) {
    const Writing* writing = static_cast<const Writing*>(pv);
    char name[MAX_PATH];
    // With 0 as the number, the system picks a free name and creates an empty file under it.
    if (!GetTempFileNameA(writing->directory, "pnd", 0, name)) return FALSE;
    DeleteFileA(name);
    // The capacity is a signed int: it is checked before the cast, which would turn a negative one
    // into a huge size.
    return cbTempName > 0 && copyText(pszTempName, (size_t)cbTempName, name);
}

FNFCIFILEPLACED(nothingPlaced) {
    (void)pccab;
    (void)pszFile;
    (void)cbFile;
    (void)fContinuation;
    (void)pv;
    return 0;
}

// One cabinet holds the whole set: there is never a next one.
FNFCIGETNEXTCABINET(noNextCabinet) {
    (void)pccab;
    (void)cbPrevCab;
    (void)pv;
    // FALSE makes the compressor give up, so a set too large for one cabinet fails instead of
    // being split.
    return FALSE;
}

FNFCISTATUS(noStatus) {
    (void)typeStatus;
    (void)cb1;
    (void)cb2;
    (void)pv;
    return 0;
}

// The file's time of last writing and its attributes go into the cabinet
// with it.
FNFCIGETOPENINFO(openSource) {
    (void)pv;
    // Sharing for reading only makes the open fail while another program has the file open for
    // writing, and keeps writers out until closeFile ends the handle.
    HANDLE file = CreateFileA(pszName, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        *err = (int)GetLastError();
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info;
    FILETIME local;
    // A cabinet holds local time in DOS form, which finishEntry turns back into UTC when
    // unpacking. DOS dates begin in 1980, so a file with an earlier time cannot be added.
    if (!GetFileInformationByHandle(file, &info) ||
        !FileTimeToLocalFileTime(&info.ftLastWriteTime, &local) ||
        !FileTimeToDosDateTime(&local, pdate, ptime)) {
        *err = (int)GetLastError();
        // On failure the compressor gets no handle to close, so it is closed here, after the error
        // number has been read.
        CloseHandle(file);
        return -1;
    }
    *pattribs = (USHORT)(info.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
    // The mask above also drops FILE_ATTRIBUTE_NORMAL. Its value 0x80 is the cabinet's
    // _A_NAME_IS_UTF mark, which would make createEntry report an ANSI name as UTF-8.
    return (INT_PTR)file;
}

// ------------------------------------------------------------ writing

const char* failure(const ERF& erf) {
    // Each phrase is made to stand before the source's path, as in "cannot open C:\a.txt (system
    // error 2)".
    switch (erf.erfOper) {
    case FCIERR_OPEN_SRC: return "cannot open";
    case FCIERR_READ_SRC: return "cannot read";
    case FCIERR_ALLOC_FAIL: return "out of memory, adding";
    case FCIERR_TEMP_FILE: return "cannot make a temporary file, adding";
    case FCIERR_CAB_FILE: return "cannot write the cabinet, adding";
    default: return "cannot add";
    }
}

// The cabinet's directory with its trailing separator, and its file name.
bool splitPath(const char* path, CCAB* cabinet, Writing* writing) {
    // "C:\sets\a.cab" gives the name "a.cab" and a directory of 8 characters, "C:\sets\". A bare
    // "a.cab" gives length 0: the cabinet's path stays empty and the temporary files go to ".".
    const char* name = strrchr(path, '\\');
    name = name ? name + 1 : path;
    size_t directoryLength = (size_t)(name - path);
    if (directoryLength >= sizeof cabinet->szCabPath ||
        !copyText(cabinet->szCab, sizeof cabinet->szCab, name))
        return false;
    memcpy(cabinet->szCabPath, path, directoryLength);
    cabinet->szCabPath[directoryLength] = '\0';
    return copyText(writing->directory, sizeof writing->directory,
                    directoryLength ? cabinet->szCabPath : ".");
}

// Stops at the first file that fails. `erf` must be the structure the context was created with,
// because the compressor leaves its reason there.
bool addFiles(const Compressor& compressor, HFCI context, const char* const* sources,
              const char* const* names, size_t count, ERF* erf, char* error,
              size_t errorCapacity) {
    for (size_t i = 0; i < count; ++i) {
        // FCIAddFile takes pointers to non-const text, so it gets copies; copying also enforces
        // the length limits of both names.
        char source[MAX_PATH], name[CB_MAX_FILENAME];
        if (!copyText(source, sizeof source, sources[i]) ||
            !copyText(name, sizeof name, names[i])) {
            formatText(error, errorCapacity, "the path is too long: %s", sources[i]);
            return false;
        }
        if (!compressor.addFile(context, source, name, FALSE, noNextCabinet, noStatus, openSource,
                                tcompTYPE_MSZIP)) {
            formatText(error, errorCapacity, "%s %s (system error %d)", failure(*erf), sources[i],
                       erf->erfType);
            return false;
        }
    }
    return true;
}

bool compress(const Compressor& compressor, const char* path, const char* const* sources,
              const char* const* names, size_t count, char* error, size_t errorCapacity) {
    CCAB cabinet;
    memset(&cabinet, 0, sizeof cabinet);
    // With both limits at their maximum, the compressor does not start a new cabinet or folder for
    // size before it must.
    cabinet.cb = CB_MAX_DISK;
    cabinet.cbFolderThresh = CB_MAX_DISK;
    Writing writing;
    if (!splitPath(path, &cabinet, &writing)) {
        formatText(error, errorCapacity, "the path is too long: %s", path);
        return false;
    }
    ERF erf;
    memset(&erf, 0, sizeof erf);
    HFCI context = compressor.create(&erf, nothingPlaced, allocate, release, openFile, readFile,
                                     writeFile, closeFile, seekFile, removeFile, temporaryName,
                                     &cabinet, &writing);
    if (!context) {
        formatText(error, errorCapacity, "cannot start the compressor (error %d, system error %d)",
                   erf.erfOper, erf.erfType);
        return false;
    }
    bool written = addFiles(compressor, context, sources, names, count, &erf, error, errorCapacity);
    // Flushing completes the cabinet file. It is skipped after a failed add, so that the message
    // about the source file stays.
    if (written && !compressor.flushCabinet(context, FALSE, noNextCabinet, noStatus)) {
        formatText(error, errorCapacity, "cannot write %s (error %d, system error %d)", path,
                   erf.erfOper, erf.erfType);
        written = false;
    }
    // Destroying the context deletes the compressor's temporary files.
    compressor.destroy(context);
    return written;
}

}  // namespace

bool writeCabinet(const char* path, const char* const* sources, const char* const* names,
                  size_t count, char* error, size_t errorCapacity) {
    if (errorCapacity) error[0] = '\0';
    Compressor compressor;
    if (!compressor.available()) {
        formatText(error, errorCapacity, "cabinet.dll of the system directory has no compressor");
        return false;
    }
    if (compress(compressor, path, sources, names, count, error, errorCapacity)) return true;
    // compress() has destroyed any context by now, so the compressor no longer holds the file
    // open. Without a compressor the function returns earlier and leaves `path` untouched.
    DeleteFileA(path);
    return false;
}

}  // namespace platform
}  // namespace pnd
