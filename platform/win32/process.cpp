// Program start through the C runtime's _spawnv: it joins the argument vector
// with single blanks and adds no quotes, which is exactly the command line the
// launcher promises its children, and it reports a failed start as -1 with the
// runtime's errno (2 for a missing program, 8 for one that is not executable).
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <process.h>

#include "platform/platform.h"
#include "platform/win32/shared.h"
#include "base/Text.h"

namespace pnd {
namespace platform {

namespace {

// The runtime's own table sends the system's "bad executable" errors to
// ENOEXEC; runtimes that leave them at EINVAL are brought in line, so that a
// file that is no program reads as such in the logs.
int startErrno(int runtimeErrno, DWORD systemError) {
    if (runtimeErrno == EINVAL &&
        (systemError == ERROR_BAD_FORMAT || (systemError >= ERROR_INVALID_STARTING_CODESEG &&
                                             systemError <= ERROR_INFLOOP_IN_RELOC_CHAIN)))
        return ENOEXEC;
    return runtimeErrno;
}

// The process of the program started with SpawnWaitWatched, 0 while none runs.
volatile LONG watchedProcessId;

// GetProcessId came with Windows XP SP1; before it, no window of the program
// can be told from others and the watch sees none.
DWORD processIdOf(HANDLE process) {
    typedef DWORD(WINAPI * GetProcessIdFunction)(HANDLE);
    GetProcessIdFunction getProcessId =
        win32::lookUp<GetProcessIdFunction>(win32::kernel(), "GetProcessId");
    return getProcessId ? getProcessId(process) : 0;
}

// _P_WAIT is _P_NOWAIT and a wait for the handle; done here, the process id
// is known while the program runs.
int waitWatched(HANDLE process) {
    InterlockedExchange(&watchedProcessId, (LONG)processIdOf(process));
    WaitForSingleObject(process, INFINITE);
    InterlockedExchange(&watchedProcessId, 0);
    DWORD code = 1;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return (int)code;
}

struct WindowSearch {
    DWORD processId;
    bool found;
};

BOOL CALLBACK findVisibleWindow(HWND window, LPARAM parameter) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    search->found = owner == search->processId && IsWindowVisible(window);
    return !search->found;
}

}  // namespace

int spawnProgram(SpawnMode mode, const char* program, const char* const* argv, int* errorNumber,
                 int* exitCode) {
    if (errorNumber) *errorNumber = 0;
    if (!program || !argv || !argv[0]) {
        if (errorNumber) *errorNumber = EINVAL;
        return -1;
    }
    errno = 0;
    SetLastError(0);
    intptr_t result = _spawnv(mode == SpawnWait ? _P_WAIT : _P_NOWAIT, program, argv);
    if (result == -1) {
        if (errorNumber) *errorNumber = startErrno(errno, GetLastError());
        return -1;
    }
    // _P_NOWAIT hands back the process handle, _P_WAIT the exit code.
    int code = (int)result;
    if (mode == SpawnNoWait) CloseHandle((HANDLE)result);
    if (mode == SpawnWaitWatched) code = waitWatched((HANDLE)result);
    if (exitCode && mode != SpawnNoWait) *exitCode = code;
    return 0;
}

int runProgram(const char* program, const char* commandLine, const char* directory,
               int* exitCode, int* errorNumber) {
    *errorNumber = 0;
    size_t length = strlen(commandLine);
    char* line = (char*)malloc(length + 1);  // CreateProcessA may write into it
    if (!line) {
        *errorNumber = ENOMEM;
        return -1;
    }
    memcpy(line, commandLine, length + 1);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessA(program, line, NULL, NULL, FALSE, 0, NULL, directory, &startup,
                                  &process);
    DWORD failure = GetLastError();
    free(line);
    if (!started) {
        *errorNumber = failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND ? ENOENT
                     : failure == ERROR_NOT_ENOUGH_MEMORY                              ? ENOMEM
                     : failure == ERROR_BAD_EXE_FORMAT                                 ? ENOEXEC
                                                                                       : EINVAL;
        return -1;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    *exitCode = (int)code;
    return 0;
}

bool watchedProgramShowsWindow() {
    WindowSearch search = {(DWORD)watchedProcessId, false};
    if (search.processId) EnumWindows(findVisibleWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int runBatchFile(const char* batchPath, int* errorNumber) {
    if (errorNumber) *errorNumber = 0;
    // The command interpreter of the system: COMSPEC names it on every Windows
    // (command.com on the 95 family); without it the NT one is searched.
    const char* interpreter = getenv("COMSPEC");
    // The quotes keep a batch path with blanks in one piece; cmd /c strips a
    // lone pair of quotes around an existing program's name again.
    size_t length = strlen(batchPath);
    char* quoted = (char*)malloc(length + 3);
    if (!quoted) {
        if (errorNumber) *errorNumber = ENOMEM;
        return -1;
    }
    bool needsQuotes = strchr(batchPath, ' ') != NULL;
    if (needsQuotes) {
        quoted[0] = '"';
        memcpy(quoted + 1, batchPath, length);
        quoted[length + 1] = '"';
        quoted[length + 2] = '\0';
    } else {
        memcpy(quoted, batchPath, length + 1);
    }
    const char* argv[] = {interpreter && *interpreter ? interpreter : "cmd.exe", "/c", quoted, NULL};
    errno = 0;
    SetLastError(0);
    intptr_t result = (interpreter && *interpreter) ? _spawnv(_P_WAIT, interpreter, argv)
                                                    : _spawnvp(_P_WAIT, "cmd.exe", argv);
    int failure = startErrno(errno, GetLastError());
    free(quoted);
    if (result == -1) {
        if (errorNumber) *errorNumber = failure;
        return -1;
    }
    return 0;
}

// ------------------------------------------------------------ environment

const char* getEnvironment(const char* name) { return getenv(name); }

bool putEnvironment(const char* assignment) {
    const char* equals = strchr(assignment, '=');
    if (!equals || equals == assignment) return false;
    size_t nameLength = (size_t)(equals - assignment);
    char* name = (char*)malloc(nameLength + 1);
    if (!name) return false;
    memcpy(name, assignment, nameLength);
    name[nameLength] = '\0';
    // _putenv changes the runtime's copy (getenv) and removes the variable for
    // "NAME="; the process environment block, which CreateProcess hands to
    // children, is set here too so that a child finds the variable absent.
    bool ok = _putenv(assignment) == 0;
    const char* value = equals + 1;
    if (!SetEnvironmentVariableA(name, *value ? value : NULL) && *value) ok = false;
    free(name);
    return ok;
}

}  // namespace platform
}  // namespace pnd
