// Stand-in JVM. One program, copied into a test's JVM tree under the names
// java.exe, javaw.exe, jre.exe and jrew.exe (java, ... on the host).
//
// The test-class run, argv "<name> -cp . TestJvm <dir> ...":
//   Like a real JVM it needs TestJvm.class in its current directory (the class
//   path "."); without it it writes to the standard error and ends with 1.
//   It then writes <dir>/jvmGood.txt (text mode) holding
//       java.version=<version>
//   where <version> is the content of fakejvm.version beside the program (its
//   first line, without trailing blanks). When fakejvm.good lies beside the
//   program, its bytes are written instead, unchanged. Without either file
//   the run writes nothing and ends with 1, as a broken JVM would.
//   <dir> is argv[4], the first word of the directory, as a JVM's class sees
//   its arguments. Each test run appends to fakejvm.testruns beside the
//   program (binary mode, LF):
//       test <command line>
//       classpath absent | classpath set <value>
//
// Every other start appends one record to fakejvm.record beside the program
// (binary mode, LF line ends, contents exact):
//       start
//       commandline <command line>
//       argument <argv[i]>          one line per element, argv[0] first
//       cwd <current directory>
//       classpath absent | classpath set <value>
//       native.properties missing | native.properties <N>\n<N bytes>\n
//       changes.txt missing | changes.txt <N>\n<N bytes>\n
//       end
// <command line> is GetCommandLineA on Windows and the arguments joined with
// single blanks on the host. The files are those of the current directory, as
// they are while the JVM runs. Such a start ends with 0, or with the number
// that the first line of fakejvm.exitcode beside the program gives (an
// installer that failed, or one that asks for a restart: 3010).
//
// A slow installer: when fakejvm.hold lies beside the program, such a start
// first writes fakejvm.holding beside it and then waits, at most 120 s, until
// the test deletes fakejvm.hold.
//
// When fakejvm.pause lies beside the program, such a start first sleeps for
// the milliseconds its first line gives, as a slow installer would: the demo
// uses it to photograph the launcher's status window while it waits.
//
// An installer with a window (Windows only): when fakejvm.window lies beside
// the program, such a start shows a visible top-level window of the class
// "PndStandInInstaller" the milliseconds its first line gives after the
// start, and keeps it until the start ends. It holds (fakejvm.hold) with the
// window up once it has come, and does not go on before it has come.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "StandIn.h"

#ifndef _WIN32
#include <time.h>
#endif


namespace fs = std::filesystem;

namespace {

void sleepMilliseconds(long milliseconds) {
#ifdef _WIN32
    Sleep(static_cast<DWORD>(milliseconds));
#else
    struct timespec delay = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    nanosleep(&delay, nullptr);
#endif
}


bool readBytes(const fs::path& path, std::string& bytes) {
    FILE* f = fopen(path.string().c_str(), "rb");
    if (!f) return false;
    bytes.clear();
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    fclose(f);
    return true;
}


std::string classpathState() {
    const char* value = getenv("CLASSPATH");
    return value ? std::string("classpath set ") + value : std::string("classpath absent");
}

void appendRecord(const fs::path& file, const std::string& text) {
    FILE* f = fopen(file.string().c_str(), "ab");
    if (!f) return;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

std::string snapshot(const char* name) {
    std::string bytes;
    if (!readBytes(fs::path(name), bytes)) return std::string(name) + " missing\n";
    return std::string(name) + " " + std::to_string(bytes.size()) + "\n" + bytes + "\n";
}

int runTestClass(int argc, char** argv, const fs::path& home) {
    appendRecord(home / "fakejvm.testruns",
                 "test " + ownCommandLine(argc, argv) + "\n" + classpathState() + "\n");
    std::error_code error;
    if (!fs::exists("TestJvm.class", error)) {
        fprintf(stderr, "Error: Could not find or load main class TestJvm\n");
        return 1;
    }
    std::string content;
    if (!readBytes(home / "fakejvm.good", content)) {
        std::string version;
        if (!readBytes(home / "fakejvm.version", version)) return 1;
        size_t end = version.find_first_of("\r\n");
        if (end != std::string::npos) version.erase(end);
        while (!version.empty() && (version.back() == ' ' || version.back() == '\t'))
            version.pop_back();
        content = "java.version=" + version + "\n";
    }
    std::string target = (fs::path(argv[4]) / "jvmGood.txt").string();
    // Text mode, as the test class's writer gives CR LF on Windows.
    FILE* out = fopen(target.c_str(), fs::exists(home / "fakejvm.good", error) ? "wb" : "w");
    if (!out) return 1;
    fwrite(content.data(), 1, content.size(), out);
    fclose(out);
    return 0;
}

// The window of an installer with a window; does nothing on the host.
class InstallerWindow {
public:
    explicit InstallerWindow(long delayMilliseconds) : delay_(delayMilliseconds) {
#ifdef _WIN32
        start_ = GetTickCount();
#endif
    }
    ~InstallerWindow() {
#ifdef _WIN32
        if (window_) DestroyWindow(window_);
#endif
    }
    bool due() const {
#ifdef _WIN32
        return delay_ >= 0 && !window_;
#else
        return false;
#endif
    }
    // Waits a moment, shows the window when its time has come and handles
    // its messages.
    void wait() {
        sleepMilliseconds(10);
#ifdef _WIN32
        if (due() && (long)(GetTickCount() - start_) >= delay_) show();
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
#endif
    }

private:
#ifdef _WIN32
    void show() {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = "PndStandInInstaller";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, windowClass.lpszClassName, "Stand-in installer",
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 200, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
        if (!window_) delay_ = -1;  // none will come
    }

    HWND window_ = nullptr;
    DWORD start_;
#endif
    long delay_;
};

}  // namespace

int main(int argc, char** argv) {
    fs::path home = ownDirectory();
    if (argc >= 5 && strcmp(argv[1], "-cp") == 0 && strcmp(argv[2], ".") == 0 &&
        strcmp(argv[3], "TestJvm") == 0)
        return runTestClass(argc, argv, home);

    std::error_code error;
    std::string delay;
    InstallerWindow window(readBytes(home / "fakejvm.window", delay)
                               ? strtol(delay.c_str(), nullptr, 10)
                               : -1);
    if (fs::exists(home / "fakejvm.hold", error)) {
        appendRecord(home / "fakejvm.holding", "holding\n");
        for (int i = 0; i < 12000 && fs::exists(home / "fakejvm.hold", error); ++i) window.wait();
    }
    while (window.due()) window.wait();
    std::string record = "start\n";
    record += "commandline " + ownCommandLine(argc, argv) + "\n";
    for (int i = 0; i < argc; ++i) record += std::string("argument ") + argv[i] + "\n";
    record += "cwd " + fs::current_path(error).string() + "\n";
    record += classpathState() + "\n";
    record += snapshot("native.properties");
    record += snapshot("changes.txt");
    record += "end\n";
    appendRecord(home / "fakejvm.record", record);

    std::string pause;
    if (readBytes(home / "fakejvm.pause", pause)) {
        long milliseconds = strtol(pause.c_str(), nullptr, 10);
        if (milliseconds > 0) sleepMilliseconds(milliseconds);
    }
    std::string code;
    if (readBytes(home / "fakejvm.exitcode", code)) return (int)strtol(code.c_str(), nullptr, 10);
    return 0;
}
