// Starts the launcher and measures the time until its status dialog (a
// dialog-class window of the launcher's process, or of a process it started:
// the stub of a packed set starts the launcher) is visible, then ends both.
// Prints "dialog_ms <value>" per run; a console program, since the bench
// script reads its output.
//
//   bench_dialogwatch <launcher.exe> <set directory> <runs>
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Search {
    DWORD processId;
    bool found;
    DWORD owner;  // of the dialog found
};

DWORD parentOf(DWORD processId) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = Process32First(snapshot, &entry); more && !parent;
         more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID == processId) parent = entry.th32ParentProcessID;
    CloseHandle(snapshot);
    return parent;
}

BOOL CALLBACK visibleDialog(HWND window, LPARAM parameter) {
    Search* search = reinterpret_cast<Search*>(parameter);
    if (!IsWindowVisible(window)) return TRUE;
    char name[64];
    // The wait text's control tells the status dialog from a message box.
    if (!GetClassNameA(window, name, sizeof name) || strcmp(name, "#32770") != 0 ||
        !GetDlgItem(window, 106))
        return TRUE;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId && parentOf(owner) != search->processId) return TRUE;
    search->found = true;
    search->owner = owner;
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: bench_dialogwatch <launcher.exe> <set directory> <runs>\n");
        return 2;
    }
    int runs = atoi(argv[3]);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (int run = 0; run < runs; ++run) {
        char commandLine[1024];
        snprintf(commandLine, sizeof commandLine, "\"%s\"", argv[1]);
        STARTUPINFOA startup;
        memset(&startup, 0, sizeof startup);
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process;
        LARGE_INTEGER start, now;
        QueryPerformanceCounter(&start);
        if (!CreateProcessA(argv[1], commandLine, nullptr, nullptr, FALSE, 0, nullptr, argv[2],
                            &startup, &process)) {
            fprintf(stderr, "cannot start %s: %lu\n", argv[1], GetLastError());
            return 1;
        }
        Search search = {process.dwProcessId, false, 0};
        double elapsed = 0;
        while (!search.found && elapsed < 10000) {
            EnumWindows(visibleDialog, reinterpret_cast<LPARAM>(&search));
            QueryPerformanceCounter(&now);
            elapsed = (now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
            if (!search.found) Sleep(1);
        }
        if (search.found)
            printf("dialog_ms %.1f\n", elapsed);
        else
            printf("dialog_ms none\n");
        fflush(stdout);
        if (search.found && search.owner != process.dwProcessId) {
            HANDLE launcher = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, search.owner);
            if (launcher) {
                TerminateProcess(launcher, 0);
                WaitForSingleObject(launcher, 5000);
                CloseHandle(launcher);
            }
        }
        TerminateProcess(process.hProcess, 0);
        WaitForSingleObject(process.hProcess, 5000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return 0;
}
