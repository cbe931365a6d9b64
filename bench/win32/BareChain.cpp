// The floors of the installer's-window figure: a GUI program that makes the
// launcher's two starts (the test-class run, then the installer) and waits
// for each, and nothing else; with "window" it first shows a plain window
// with the wait text's control, as the launcher shows its status dialog.
//
//   bench_barechain <window|bare> <program> <test command line> <installer command line>
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

bool runAndWait(const char* program, const char* commandLine) {
    char line[2048];
    lstrcpynA(line, commandLine, sizeof line);
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(program, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (__argc < 5) return 2;
    if (strcmp(__argv[1], "window") == 0) {
        HWND window = CreateWindowExA(0, "#32770", "bare", WS_POPUP | WS_VISIBLE, 0, 0, 200, 80,
                                      nullptr, nullptr, instance, nullptr);
        CreateWindowExA(0, "STATIC", "Please wait...", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20,
                        window, reinterpret_cast<HMENU>(106), instance, nullptr);
        UpdateWindow(window);
    }
    return runAndWait(__argv[2], __argv[3]) && runAndWait(__argv[2], __argv[4]) ? 0 : 1;
}
