// The launcher's only door to the operating system. Declared once, implemented
// twice: platform/win32 with the Windows API (the shipped launcher and the
// build tested under Wine) and platform/host with POSIX (unit tests, fuzzing,
// the Linux demo). The build links one of them; there are no virtual
// interfaces.
//
// Paths are written with backslashes by the code above this layer; the host
// side turns them into slashes at the system call. Texts are byte strings in
// the ANSI code page.
#pragma once

#include <cstddef>
#include <cstdio>

#include "base/Text.h"

namespace pnd {
namespace platform {

// ---------------------------------------------------------------- files

bool fileExists(const char* path);  // a file or a directory of that name
bool isDirectory(const char* path);
bool deleteFile(const char* path);
bool renameFile(const char* from, const char* to);  // fails when `to` exists
// Writes what the system still holds of a file in its cache to the disk, so
// that it survives a power cut; false when the file cannot be opened or the
// system refuses.
bool flushFileToDisk(const char* path);
// Renames `from` to `to`, replacing a file of that name in one step where the
// system allows it; false when nothing was replaced. The file that takes the
// name keeps the replaced one's attributes (Windows) or mode (host), and,
// where the system has the call for it, its access rights.
bool replaceFile(const char* from, const char* to);
// Makes a program that was written as a file runnable: on the host the mode
// 0777 less the umask, as a compiler's output has; on Windows, where every
// file may run, nothing. False when the system refuses.
bool makeExecutable(const char* path);
// True when both paths name one existing file, however the names are spelt:
// case, short (8.3) names, "." elements, other separators, links.
bool sameFile(const char* first, const char* second);
// What tells one file, as last written, from every other: the volume it lies
// on, its index there and the time it was last written. A file made anew or
// written again has another stamp. False when the file does not exist or they
// cannot be read.
struct FileStamp {
    unsigned long long volume;
    unsigned long long index;
    unsigned long long writeTime;
};
bool fileStamp(const char* path, FileStamp* out);
bool makeDirectory(const char* path);
bool removeDirectory(const char* path);  // only when empty
bool changeDirectory(const char* path);
// The process's current directory as the system reports it; false when it
// does not fit or cannot be read (the buffer is then empty).
bool currentDirectory(char* out, size_t capacity);
// Makes the current directory one that the ANSI calls can name. Where the
// wide-character calls show letters in its name that the ANSI code page does
// not hold (the ANSI calls give them as '?' or as look-alikes, names that
// lead nowhere), the current directory becomes its short (8.3) name. False
// when that has none the code page holds either. True where there are no
// wide-character calls (the 95/98 family, whose names are all ANSI names)
// and on the host, whose names are bytes (but for its fault "ansi").
bool ensureAnsiCurrentDirectory();

// Text mode of the C runtime on both builds: "r", "w", "a" (and "r+" etc.)
// write LF as CR LF, read CR LF as LF, and a read stops at Ctrl-Z.
FILE* openTextFile(const char* path, const char* mode);
// Binary mode: bytes as they are on disk. `mode` is "rb", "wb", "ab", ...
FILE* openBinaryFile(const char* path, const char* mode);
// Creates a new, empty file of a name of its own in the directory of `beside`
// and opens it for writing in binary mode; its path goes to `path`. Null (and
// `path` empty) when none can be made there.
FILE* createFileBeside(const char* beside, char* path, size_t capacity);

// Files that the copy reads and writes through the system's own calls,
// without the C runtime's buffers: the copy's buffer is the only one.
struct RawHandle;
// An existing file, for reading; null when it cannot be opened.
RawHandle* openRawFile(const char* path);
// Creates `path` and opens it for writing, only when nothing of that name
// exists yet; null otherwise.
RawHandle* createNewRawFile(const char* path);
// An existing file, emptied and opened for writing; null when it cannot be.
RawHandle* rewriteRawFile(const char* path);
// As createFileBeside, for writing raw.
RawHandle* createRawFileBeside(const char* beside, char* path, size_t capacity);
// Reads at most `size` bytes (at most 2 GiB) and gives how many it read:
// fewer than asked only at the end of the file, -1 when the read fails.
long readRawFile(RawHandle* file, char* out, size_t size);
// False unless all `size` bytes were written.
bool writeRawFile(RawHandle* file, const char* bytes, size_t size);
// Writes what the system still holds of the file in its cache to the disk;
// false when it refuses.
bool flushRawFile(RawHandle* file);
// False when what was written may not have reached the file.
bool closeRawFile(RawHandle* file);

// Enumerates the entries that match a wildcard pattern ("dir\*.log"), in the
// order the file system reports them. Names only, without the directory.
struct DirectoryScan;
DirectoryScan* openDirectoryScan(const char* pattern);
// Fills `name` with the next entry; false at the end (or when it does not fit).
bool nextDirectoryEntry(DirectoryScan* scan, char* name, size_t capacity);
void closeDirectoryScan(DirectoryScan* scan);

// The short (8.3) form of a path; false when the system gives none.
bool shortPathName(const char* longPath, char* out, size_t capacity);
// The full form of a path: relative to the current directory, "." and ".."
// resolved, separators made the system's own and, where the path exists,
// every element in its long form (on the host: links resolved). A trailing
// separator may stay. False when it cannot be formed or does not fit.
bool fullPathName(const char* path, char* out, size_t capacity);

// The program associated with an existing document, as FindExecutableA finds
// it; false when there is none or the document does not exist.
bool findExecutable(const char* document, const char* directory, char* out, size_t capacity);

// Why the last file or registry call of this thread failed: the system's
// error number in Windows' numbering (2 no such file or key or value, 3 no
// such path, 5 access denied, 32 the file is used by another program). The
// host gives its errno in those numbers. Read it right after the failure: a
// later call may change it.
unsigned long lastSystemError();

// ---------------------------------------------------------------- removing a set

// What a directory entry is, seen without following it: a junction or a
// symbolic link is a link, whatever it points to.
enum EntryKind { EntryMissing, EntryFile, EntryDirectory, EntryLink };
EntryKind entryKind(const char* path);
// Removes a link itself, never what it points to.
bool removeLink(const char* path);
// Clears the read-only mark, which keeps a file or directory from going.
bool clearReadOnly(const char* path);
// This program's own file, the user's temporary directory (without a
// trailing separator), the Windows directory and its system directory (false
// on the host, which has none).
bool programPath(char* out, size_t capacity);
bool temporaryDirectory(char* out, size_t capacity);
bool windowsDirectory(char* out, size_t capacity);
bool systemDirectory(char* out, size_t capacity);
// Starts a copy of this program, made in the temporary directory, with the
// one argument `argument` and the temporary directory as its current
// directory. The copy goes when it ends, where the system allows that.
bool startProgramCopy(const char* argument);

// The identity of a file or directory: volume serial and file index, the
// same whatever name reached it (another drive letter, a share, a junction,
// an 8.3 name).
struct EntryIdentity {
    unsigned long volume;
    unsigned long long index;
};
inline bool sameIdentity(const EntryIdentity& a, const EntryIdentity& b) {
    return a.volume == b.volume && a.index == b.index;
}
// Of what `path` leads to (links followed). False where the system gives
// none (the 95/98 family opens no directory).
bool entryIdentity(const char* path, EntryIdentity* out);

// A directory held open while it is judged and emptied: no other program can
// rename or remove it meanwhile, so its path keeps naming it. It is opened
// without following a link. On the 95/98 family, which opens no directory,
// the hold is only its path.
struct HeldDirectory;
// Null when `path` is not a directory of its own (missing, a file, a link):
// *kind then says what it is.
HeldDirectory* holdDirectory(const char* path, EntryKind* kind);
// False where the system gives no identity.
bool heldIdentity(HeldDirectory* directory, EntryIdentity* out);
// Removes the held directory, which must be empty, through its handle where
// the system allows that, and releases it either way. The system's error
// stays readable with lastSystemError() on a failure.
bool removeHeldDirectory(HeldDirectory* directory);
void releaseDirectory(HeldDirectory* directory);
// What stays of a removal: its path (as the held directory was reached) and
// the system's error number.
typedef void (*RemovalReport)(void* context, const char* path, unsigned long error);
// Removes the entry `name` of the held directory (a file, a link itself, or
// a directory with everything in it), each entry opened through the handle
// of the directory that holds it: neither a link nor a directory renamed
// meanwhile leads it elsewhere, and no length of a path limits it. True when
// it is gone (or was never there); what stays is reported.
bool removeHeldEntry(HeldDirectory* directory, const char* name, RemovalReport report,
                     void* context);
// Empties the held directory the same way, removes it and releases it.
bool removeHeldTree(HeldDirectory* directory, RemovalReport report, void* context);
// Holds the subdirectory `name` of a held directory, not following a link;
// null when it is none (*kind says what it is).
HeldDirectory* holdChild(HeldDirectory* directory, const char* name, EntryKind* kind);

// Bytes from the system's cryptographic generator.
bool randomBytes(void* out, size_t size);

// The folders that are never removed: `visit` is called for each, with
// `belowToo` when nothing inside it may be removed either (the Windows
// directory). The user's known folders and the public ones, those of every
// profile, the profiles, Program Files, ProgramData and their children.
void visitProtectedFolders(void (*visit)(void* context, const char* path, bool belowToo),
                           void* context);

// The full path of what `path` finally leads to, links resolved; false when
// it does not exist or does not fit.
bool finalPathName(const char* path, char* out, size_t capacity);

// ---------------------------------------------------------------- the packed set's names and files

// A file name as the directory scan gives it (Windows: the ANSI code page;
// the host: bytes, which must be UTF-8) in UTF-8; false when it cannot be
// converted or does not fit `capacity` bytes with its terminator.
bool fileNameToUtf8(const char* name, char* out, size_t capacity);
// Lets an unpacked file be run, as every file may be on Windows.
bool allowRunning(const char* path);

// ---------------------------------------------------------------- environment

const char* getEnvironment(const char* name);
// "NAME=value" sets, "NAME=" removes the variable (a child finds it absent).
bool putEnvironment(const char* assignment);

// ---------------------------------------------------------------- processes

// SpawnWaitWatched waits as SpawnWait does, and while the program runs,
// watchedProgramShowsWindow() looks at its windows.
enum SpawnMode { SpawnWait, SpawnNoWait, SpawnWaitWatched };

// Starts `program` (a full path) with `argv` (null-terminated; argv[0] is the
// name the caller chooses). The child's command line is the elements joined
// with single blanks, no quotes added. Returns -1 on a failed start and puts
// the C runtime's error number into *errorNumber (2 missing, 7 too long,
// 8 not executable, 12 no memory, 22 invalid); otherwise 0, and, for a
// program waited for, its exit code in *exitCode where one is asked for.
int spawnProgram(SpawnMode mode, const char* program, const char* const* argv, int* errorNumber,
                 int* exitCode = nullptr);

// Starts `program` (a full path) in the current directory `directory` with
// the command line `commandLine`, given whole (its first word the name the
// caller chooses, the rest as it is), and waits for its end. -1 on a failed
// start, with the error number as spawnProgram gives it; otherwise 0 and the
// program's exit code in *exitCode.
int runProgram(const char* program, const char* commandLine, const char* directory,
               int* exitCode, int* errorNumber);

// True while a program started with SpawnWaitWatched runs and has a visible
// top-level window. Asked from another thread than the one that waits for
// the program. False on the host, which has no windows, and on a Windows
// that cannot tell a started program's process id.
bool watchedProgramShowsWindow();

// Runs a batch file the way Windows runs a .bat (through the command
// interpreter) and waits for it. Same results as spawnProgram.
int runBatchFile(const char* batchPath, int* errorNumber);

// ---------------------------------------------------------------- threads

struct Thread;
Thread* startThread(void (*body)(void*), void* argument);  // null on failure
// Never blocks. No thread (null) counts as finished, in both calls.
bool threadFinished(Thread* thread);
void releaseThread(Thread* thread);
void sleepMilliseconds(unsigned milliseconds);
// True once the thread has ended, waiting for it at most `milliseconds`.
bool waitForThread(Thread* thread, unsigned milliseconds);

// ---------------------------------------------------------------- waking the waits

// The user-interface thread's waits look at their end at every message, and a
// tick brings one at least every 100 ms. What the worker ends itself (a
// semaphore file it deletes, its own run) wakes them at once instead:
// wakeWaits() posts a wake message to the window given here (Windows), and
// wakes sleepUntilWoken, which a front without messages sleeps in.
void setWakeWindow(void* window);
void wakeWaits();
// The wake message's number on Windows (WM_APP + 1); its wParam is 1.
const unsigned WakeMessageNumber = 0x8001;
// Sleeps until wakeWaits(), a change in the watched directory or
// `milliseconds` have passed; true when woken. Wakes are counted like
// messages: each one that came while nobody slept ends one later sleep at
// once.
bool sleepUntilWoken(unsigned milliseconds);

// What other programs do to the semaphore files wakes the waits too: while a
// directory is watched, a file that goes from it (deleted or renamed; on
// Windows any change of a file name in it) wakes nextMessage and
// sleepUntilWoken, as wakeWaits does. False when the system cannot watch it:
// the waits then see such a change at their next tick. One directory at a
// time; watching another one ends the watch of the first.
bool watchDirectory(const char* directory);
void stopWatchingDirectory();

// ---------------------------------------------------------------- one run per set

// Lets one launcher at a time run in a directory. The lock belongs to the
// process: the system lets go of it when the process ends, however it ends,
// so a killed run leaves no lock behind; the programs the launcher starts do
// not inherit it. Windows: a named mutex in the session's namespace, named
// after the directory's identity (volume serial and file index), or its full
// long path in upper case where the system gives none. Host: flock on the
// directory itself.
struct SetLock;
// Null when the lock was not taken: *busy then says whether another process
// holds it (false: no lock could be made at all).
SetLock* lockSet(const char* directory, bool* busy);
void unlockSet(SetLock* lock);
// Brings the status window of the launcher that holds the lock of
// `directory` to the front, when that launcher shows one. Windows only; the
// host has no windows.
void showSetOwner(const char* directory);
// The Windows program marks its main window with the set, so that a second
// launcher can find it; the window gives the mark back before it goes. Both
// do nothing without a lock or a window, and on the host.
void markSetOwnerWindow(SetLock* lock, void* mainWindow);
void unmarkSetOwnerWindow(SetLock* lock, void* mainWindow);
// The same for the packed file a set was unpacked from: the launcher marks
// its main window with the file, so that a second start of that file can
// bring its status window to the front. Windows only.
void markPackedFileWindow(const char* packedFile, void* mainWindow);
void showPackedFileOwner(const char* packedFile);

// ---------------------------------------------------------------- steps of the run

// The run has passed one of its steps (a file written, a program ended). The
// host build can be told to die right here, as a killed process would
// (PND_HOST_STOP_AFTER), or to record every step it passes (PND_HOST_STEPS).
// The Windows launcher does nothing.
void passedStep(const char* step);

// ---------------------------------------------------------------- registry

enum RegistryRoot { LocalMachine, CurrentUser, ClassesRoot };
struct RegistryKey;

RegistryKey* openRegistryKey(RegistryRoot root, const char* subkey);    // query only
RegistryKey* createRegistryKey(RegistryRoot root, const char* subkey);  // open or create, for writing
// Reads a value as text ("" names the default value). The type is not
// examined. False when the value is missing or longer than capacity - 1.
bool queryRegistryText(RegistryKey* key, const char* name, char* out, size_t capacity);
// Reads a value of a text type: REG_SZ as it stands, REG_EXPAND_SZ with the
// environment variables it names put in (%ProgramFiles%\Java). False when the
// value is missing, of another type (a number, bytes), or longer than
// capacity - 1 once expanded.
bool queryRegistryString(RegistryKey* key, const char* name, char* out, size_t capacity);
bool setRegistryText(RegistryKey* key, const char* name, const char* value);  // REG_SZ
void closeRegistryKey(RegistryKey* key);

// 64-bit Windows keeps two views of HKEY_LOCAL_MACHINE\SOFTWARE: the 64-bit
// one and the 32-bit one (Wow6432Node). A process reads its own unless it
// asks for the other; 32-bit Windows has only the own view.
enum RegistryView { OwnView, OtherView };
bool registryViewExists(RegistryView view);
// "64-bit" or "32-bit".
const char* registryViewName(RegistryView view);
// Opens a key of a view for querying values and listing its subkeys.
RegistryKey* openRegistryKeyInView(RegistryRoot root, const char* subkey, RegistryView view);
enum SubkeyResult { SubkeyNamed, SubkeyTooLong, NoMoreSubkeys };
// The name of the subkey at `index` (0, 1, ...) of a key opened in a view.
SubkeyResult registrySubkeyName(RegistryKey* key, unsigned long index, char* out,
                                size_t capacity);

// ---------------------------------------------------------------- user interface

enum BoxIcon { BoxIconError, BoxIconWarning, BoxIconInformation };
enum BoxModality { BoxDefaultModality, BoxSystemModal };
// A message box with an OK button and no owner; returns when dismissed. A box
// that cannot be shown returns at once. Its text is `text`, in the ANSI code
// page, followed by `tail`, in the code page `tailCodePage` (a language's
// own texts: 1250 for Polish). The NT family shows both through the
// wide-character call, so that they read right whatever the ANSI code page;
// the 95/98 family shows the bytes through the ANSI call, as the host
// records them.
void showMessageBox(const char* caption, const char* text, BoxIcon icon, BoxModality modality,
                    const char* tail = "", unsigned tailCodePage = 0);

// False where no user can see this program's windows: in a window station
// that is not visible (a service's, a deployment tool's in the system
// account), a box would wait for ever for a click nobody can give. True
// where the system has no window stations (the 95/98 family) and on the
// host.
bool userCanSeeWindows();

// ---------------------------------------------------------------- system queries

// The name of the C library's current character-classification locale.
const char* localeName();
// The user's locale as Windows numbers it (0x0415: Polish, Poland; its low
// ten bits are the primary language); 0 when there is none. The host reads
// it as Windows writes it for the user: "Locale" of HKEY_CURRENT_USER\Control
// Panel\International, eight hexadecimal digits.
unsigned long userLocale();

struct LocalTime {
    int year, month, day;        // month 1..12
    int hour, minute, second;
    int weekday;                 // 0 = Sunday
};
void localTime(LocalTime* out);

// GetVersion's packed number: major version in the lowest byte, high bit set
// outside the NT family.
unsigned long windowsVersion();

// Writes to the standard output, or the standard error, and flushes it.
void writeStandardOutput(const char* text);
void writeStandardError(const char* text);

// The UTF-16 code units of a text in the ANSI code page (the system's code
// page on Windows, Windows-1252 on the host), without a terminator; false
// when the text cannot be converted or does not fit `capacity` units.
bool ansiToUnicode(const char* text, wchar_t* out, size_t capacity, size_t* length);
// A UTF-8 text in the ANSI code page; false when it is not UTF-8, when a
// character has no exact form in the code page, or when it does not fit.
bool utf8ToAnsi(const char* text, char* out, size_t capacity);

// ---------------------------------------------------------------- the Windows program's windows

// The hidden main window (class "GenericWClass"), the status dialog
// "STATUSDIALOG" of the program's resources, centred over it while it is
// made, and the message loop of the waits with its 100 ms timer. Only the
// Windows program has them: the host program has no windows, and the host
// side has no counterpart of these calls.
//
// Before anything else: DLLs load from the system directory only, so that one
// planted beside the launcher in a download folder is never loaded.
void restrictLibrarySearch();
bool createMainWindow();  // false when the window class cannot be registered
void* mainWindow();
void createStatusDialog();
// The main window with the show command the program was started with, then
// the dialog.
void showWindows();
// The text in the code page `codePage` (0: the ANSI code page), shown as
// showMessageBox shows its tail.
void showWaitText(const char* text, unsigned codePage = 0);
void startTimer();
void stopTimer();
// Fetches and dispatches one message; false on the quit message.
bool nextMessage();
void hideWindows();

struct Placement {
    int x, y, width, height;
};

// Where the status dialog and its owner go: centred on the full-screen area,
// the frame added to the size.
inline Placement centredPlacement(int screenWidth, int screenHeight, int width, int height,
                                  int frameWidth, int frameHeight) {
    Placement placement;
    placement.x = (screenWidth - width) / 2;
    placement.y = (screenHeight - height) / 2;
    placement.width = width + 2 * frameWidth;
    placement.height = height + 2 * frameHeight;
    return placement;
}

// ---------------------------------------------------------------- owners and texts

// Each owner closes what it holds when it goes out of scope, on every path
// out of a function. It converts to what it holds, so the calls above take it.
template <typename Handle, void (*Close)(Handle*)>
class Owner {
public:
    explicit Owner(Handle* handle = nullptr) : handle_(handle) {}
    ~Owner() { reset(nullptr); }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    operator Handle*() const { return handle_; }
    void reset(Handle* handle) {
        if (handle_) Close(handle_);
        handle_ = handle;
    }

private:
    Handle* handle_;
};
typedef Owner<RegistryKey, closeRegistryKey> Key;
typedef Owner<DirectoryScan, closeDirectoryScan> Scan;

// A file opened with openTextFile or openBinaryFile (File), or with
// openRawFile, createNewRawFile or createRawFileBeside (RawFile). close()
// says whether everything written reached the file; the destructor closes a
// file that was only read.
template <typename Handle, bool (*Close)(Handle*)>
class OpenFile {
public:
    explicit OpenFile(Handle* handle = nullptr) : handle_(handle) {}
    ~OpenFile() { close(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    operator Handle*() const { return handle_; }
    bool close() {
        Handle* handle = handle_;
        handle_ = nullptr;
        return handle && Close(handle);
    }

private:
    Handle* handle_;
};
inline bool closeStream(FILE* file) { return fclose(file) == 0; }
typedef OpenFile<FILE, closeStream> File;
typedef OpenFile<RawHandle, closeRawFile> RawFile;

// The calls that fill a text, for the launcher's fixed-capacity texts.
template <size_t N>
bool currentDirectory(Text<N>& out) {
    bool ok = currentDirectory(out.buffer(), N);
    out.sync();
    return ok;
}
template <size_t N>
FILE* createFileBeside(const char* beside, Text<N>& path) {
    FILE* file = createFileBeside(beside, path.buffer(), N);
    path.sync();
    return file;
}
template <size_t N>
RawHandle* createRawFileBeside(const char* beside, Text<N>& path) {
    RawHandle* file = createRawFileBeside(beside, path.buffer(), N);
    path.sync();
    return file;
}
template <size_t N>
bool nextDirectoryEntry(DirectoryScan* scan, Text<N>& name) {
    bool ok = nextDirectoryEntry(scan, name.buffer(), N);
    name.sync();
    return ok;
}
template <size_t N>
bool shortPathName(const char* longPath, Text<N>& out) {
    bool ok = shortPathName(longPath, out.buffer(), N);
    out.sync();
    return ok;
}
template <size_t N>
bool fullPathName(const char* path, Text<N>& out) {
    bool ok = fullPathName(path, out.buffer(), N);
    out.sync();
    return ok;
}
template <size_t N>
bool findExecutable(const char* document, const char* directory, Text<N>& out) {
    bool ok = findExecutable(document, directory, out.buffer(), N);
    out.sync();
    return ok;
}
// On failure the text is empty, whatever the system left in it.
template <size_t N>
bool queryRegistryText(RegistryKey* key, const char* name, Text<N>& out) {
    bool ok = queryRegistryText(key, name, out.buffer(), N);
    if (ok) out.sync();
    else out.clear();
    return ok;
}
template <size_t N>
bool queryRegistryString(RegistryKey* key, const char* name, Text<N>& out) {
    bool ok = queryRegistryString(key, name, out.buffer(), N);
    if (ok) out.sync();
    else out.clear();
    return ok;
}

}  // namespace platform
}  // namespace pnd
