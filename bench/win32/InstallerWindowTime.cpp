// The time from a program's start to the installer's first window, for the
// launcher and for the bare chains that make the same two starts: started in
// turn, run by run, so that machine load hits them alike. The installer is
// the stand-in JVM with a window (fakejvm.window) that it keeps up for a
// moment (fakejvm.pause). Prints "window_ms <name> <value>" per program and
// run ("none" when no window came in 30 s); a console program, since the
// bench script reads its output.
//
//   bench_installerwindow <runs> <set directory> <runtime home>
//                         <name> <program> <arguments> [<name> <program> <arguments> ...]
//
// The launcher finds the runtime through JAVA_HOME; each run lays the set's
// files again, since the launcher's run uses them up.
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

double millisecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
}

bool installerWindowVisible() {
    HWND window = FindWindowA("PndStandInInstaller", nullptr);
    return window && IsWindowVisible(window);
}

// One start: the milliseconds to the installer's window, or a negative number.
double measure(const char* program, const char* arguments, const std::string& set) {
    writeFile(set + "\\pnd.control", Control);
    writeFile(set + "\\TestJvm.class", "placeholder class");
    writeFile(set + "\\install.jar", "placeholder jar");
    char commandLine[4096];
    snprintf(commandLine, sizeof commandLine, "\"%s\" %s", program, arguments);
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, set.c_str(),
                        &startup, &process)) {
        fprintf(stderr, "cannot start %s: %lu\n", program, GetLastError());
        exit(1);
    }
    double shown = -1;
    while (millisecondsSince(start) < 30000) {
        if (installerWindowVisible()) {
            shown = millisecondsSince(start);
            break;
        }
        Sleep(1);
    }
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The installer's window is gone before the next start.
    for (int i = 0; i < 2000 && installerWindowVisible(); ++i) Sleep(1);
    return shown;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7 || (argc - 4) % 3 != 0) {
        fprintf(stderr, "usage: bench_installerwindow <runs> <set> <runtime home> "
                        "<name> <program> <arguments> ...\n");
        return 2;
    }
    int runs = atoi(argv[1]);
    std::string set = argv[2];
    SetEnvironmentVariableA("JAVA_HOME", argv[3]);
    std::string bin = std::string(argv[3]) + "\\bin";
    writeFile(bin + "\\fakejvm.window", "0");
    writeFile(bin + "\\fakejvm.pause", "150");
    for (int run = 0; run < runs; ++run)
        for (int p = 4; p + 2 < argc; p += 3) {
            double shown = measure(argv[p + 1], argv[p + 2], set);
            if (shown >= 0)
                printf("window_ms %s %.1f\n", argv[p], shown);
            else
                printf("window_ms %s none\n", argv[p]);
            fflush(stdout);
        }
    DeleteFileA((bin + "\\fakejvm.window").c_str());
    DeleteFileA((bin + "\\fakejvm.pause").c_str());
    return 0;
}
