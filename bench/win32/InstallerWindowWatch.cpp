// Starts the launcher on a set whose runtime is the stand-in JVM, whose
// installer shows a window of its own, and measures the time from that window
// being visible to the launcher's status dialog being hidden: the time a user
// sees both. Prints "both_windows_ms <value>" per run, "none" when either
// window was not seen; a console program, since the bench script reads its
// output.
//
//   bench_installerwatch <launcher.exe> <set directory> <runtime home> <runs>
//
// The runtime home holds the stand-in as bin\java.exe and bin\javaw.exe; the
// launcher finds it through JAVA_HOME.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char Control[] =
    "jvmName=JRE\r\njvmCommandName=java\r\njvmMinVersion=1.8\r\njvmClasspathSwitch=-cp\r\n"
    "loaderClasspath=install.jar\r\nloaderJavaCommand=SampleInstaller\r\n";

void writeFile(const std::string& path, const char* bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return;
    fwrite(bytes, 1, strlen(bytes), file);
    fclose(file);
}

// The set as the launcher finds it before every run: each run uses it up.
void laySet(const std::string& set) {
    writeFile(set + "\\pnd.control", Control);
    writeFile(set + "\\TestJvm.class", "placeholder class");
    writeFile(set + "\\install.jar", "placeholder jar");
}

struct Search {
    DWORD processId;
    HWND dialog;
};

BOOL CALLBACK statusDialog(HWND window, LPARAM parameter) {
    Search* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[64];
    // The wait text's control tells the status dialog from a message box.
    if (owner == search->processId && GetClassNameA(window, name, sizeof name) &&
        strcmp(name, "#32770") == 0 && GetDlgItem(window, 106)) {
        search->dialog = window;
        return FALSE;
    }
    return TRUE;
}

bool installerWindowVisible() {
    HWND window = FindWindowA("PndStandInInstaller", nullptr);
    return window && IsWindowVisible(window);
}

double millisecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
}

// One run: the time both windows were visible, or a negative number.
double measureRun(const char* launcher, const std::string& set, const std::string& bin) {
    laySet(set);
    writeFile(bin + "\\fakejvm.hold", "");
    writeFile(bin + "\\fakejvm.window", "300");
    char commandLine[1024];
    snprintf(commandLine, sizeof commandLine, "\"%s\"", launcher);
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(launcher, commandLine, nullptr, nullptr, FALSE, 0, nullptr, set.c_str(),
                        &startup, &process)) {
        fprintf(stderr, "cannot start %s: %lu\n", launcher, GetLastError());
        exit(1);
    }
    Search search = {process.dwProcessId, nullptr};
    LARGE_INTEGER start, shown;
    QueryPerformanceCounter(&start);
    bool installerShown = false;
    double both = -1;
    while (millisecondsSince(start) < 60000) {
        if (!search.dialog) EnumWindows(statusDialog, reinterpret_cast<LPARAM>(&search));
        if (!installerShown && installerWindowVisible()) {
            QueryPerformanceCounter(&shown);
            installerShown = true;
        }
        if (installerShown && search.dialog && !IsWindowVisible(search.dialog)) {
            both = millisecondsSince(shown);
            break;
        }
        Sleep(1);
    }
    DeleteFileA((bin + "\\fakejvm.hold").c_str());
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return both;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr,
                "usage: bench_installerwatch <launcher.exe> <set directory> <runtime home> <runs>\n");
        return 2;
    }
    SetEnvironmentVariableA("JAVA_HOME", argv[3]);
    std::string bin = std::string(argv[3]) + "\\bin";
    int runs = atoi(argv[4]);
    for (int run = 0; run < runs; ++run) {
        double both = measureRun(argv[1], argv[2], bin);
        if (both >= 0)
            printf("both_windows_ms %.1f\n", both);
        else
            printf("both_windows_ms none\n");
        fflush(stdout);
    }
    return 0;
}
