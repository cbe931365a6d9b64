// What the end-to-end cases use to drive the real launcher under Wine: an
// installation set laid out in a scratch directory, the launcher process, its
// windows and boxes as another program on the desktop sees them, and a
// screenshot through the X display.
#pragma once

#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace pnd {
namespace e2e {

// Polls `condition` every 50 ms for at most `seconds`. A bound against a hung
// launcher, not a timing requirement. Every bound of the harness is
// multiplied by PND_E2E_TIME_SCALE (default 1): under emulation each process
// start takes many seconds.
int timeScale();
bool waitUntil(const std::function<bool()>& condition, int seconds = 60);

// A path of the build (Unix form from CMake) as Wine's programs see it.
std::string windowsPath(const std::string& unixPath);
// The reverse for paths on drive Z:, which Wine maps to the root.
std::string unixPath(const std::string& windowsPath);

std::string launcherPath();
std::string sourceFile(const std::string& relative);  // in the source tree

void copyFileBytes(const std::string& from, const std::string& to);
// The names in a directory, without "." and "..".
std::set<std::string> directoryEntries(const std::string& directory);
// Runs `program` with the command line `commandLine` in `directory` and waits
// for it at most `seconds`: its exit code, or -1.
long runAndWait(const std::string& program, std::string commandLine, const std::string& directory,
                int seconds = 120);
bool makeDirectories(const std::string& path);

// The host's path of a Windows path, as Wine maps it; empty when it has none.
std::string hostPathOf(const std::string& path);
// Starts `command` through the host's shell, as root may, without waiting:
// its exit status lands in the file `status` when it ends. Wine starts the
// host's programs without waiting for them.
bool startOnHost(const std::string& command, const std::string& status);
// The status that startOnHost leaves, waiting for it at most `seconds`; -1
// when none came.
int hostStatus(const std::string& status, int seconds = 120);
// Both: runs `command` on the host and waits for its end.
int runOnHostShell(const std::string& command, const std::string& status);

// A directory made below `parent` under a name of wide characters, as a user
// names one: its path, by which the launcher is started there, and the path
// by which ANSI calls reach it: the same where the ANSI code page holds every
// letter, its short (8.3) form otherwise. Empty paths when it could not be
// made.
struct WideDirectory {
    std::wstring name;
    std::string ansiName;
};
WideDirectory makeWideDirectory(const std::string& parent, const std::wstring& name);

// The sample installation set in `set`: its control file followed by
// `extraControlLines`, readme, manifest, the compiled test class (a
// placeholder when the build had no javac) and the installer archive.
// False when its directories could not be made.
bool laySampleSet(const std::string& set, const std::string& extraControlLines = "");
// The stand-in JVM reporting `version` in home\bin under every launcher name
// a runtime has (java, javaw, jre, jrew).
void layJvmHome(const std::string& home, const std::string& version);

// What the launcher shows on the English Windows that the tests run on
// (run-under-wine.sh gives Wine the C locale).
const char WaitText[] = "\rPreparing wizard for Pindora Installer\r\rPlease wait...";
const char NoJvmMessage[] = "The correct version of the JRE was not found on your system.";
// An error box: the message and the hint to the logs.
inline std::string errorBoxText(const std::string& message) {
    return message +
           "\n\nPlease review the errors.log and jinstall.log files for more details about the "
           "error.";
}

class LauncherProcess {
public:
    LauncherProcess();
    ~LauncherProcess();
    // Starts pndlaunch.exe in `directory` with the command-line text
    // `arguments` after the program name.
    bool start(const std::string& directory, const std::string& arguments);
    bool start(const std::wstring& directory, const std::string& arguments);
    // From then on, starts the copy at `program` instead, named on the command
    // line by its full path without quotes, as a caller that adds none names it.
    void startCopy(const std::string& program) { copy_ = program; }
    // From then on, starts it in a window station that no user can see, as a
    // service or a deployment tool in the system account runs a program.
    void startUnseen() { unseen_ = true; }
    // From then on, its standard output goes to the file `path`.
    void captureOutput(const std::string& path) { output_ = path; }
    bool running() const;
    // Waits for the end; false when it did not end in time.
    bool waitForEnd(int seconds = 60);
    DWORD exitCode() const;
    DWORD id() const { return info_.dwProcessId; }
    // Ends the launcher at once, as the task manager does; true once it is gone.
    bool kill();

private:
    PROCESS_INFORMATION info_;
    bool started_;
    std::string copy_;
    bool unseen_ = false;
    std::string output_;
};

std::string windowClass(HWND window);
std::string windowText(HWND window);
std::string controlText(HWND window, int control);
std::vector<HWND> topLevelWindows(DWORD processId);

// The launcher's windows: the status dialog is the dialog with control 106,
// the main window is of class "GenericWClass".
HWND statusDialogOf(DWORD processId);
HWND mainWindowOf(DWORD processId);
// A message box of the process with this caption, or null.
HWND messageBoxOf(DWORD processId, const char* caption);
// The box's text, as its static control holds it.
std::string messageBoxText(HWND box);
void pressOk(HWND box);

// The error box of the run, read and dismissed by the box watcher stand-in:
// its text, or empty when no box came.
std::string dismissErrorBox(const LauncherProcess& launcher, int seconds = 60);
// The same for a box with another caption, or of another process.
std::string dismissBox(const LauncherProcess& launcher, const std::string& caption,
                       int seconds = 60);
std::string dismissBox(DWORD processId, const std::string& caption, int seconds = 60);
// The id of a running process that `parentId` started under the program
// name `name` ("pndlaunch.exe"), waiting for it at most `seconds`; 0 when none.
DWORD childProcess(DWORD parentId, const char* name, int seconds = 60);

// Starts the launcher on `set` and lets it run to its end, calling
// `whileRunning` on every look. Each error box is read and dismissed, as a
// user would; the texts come back in order, followed by "<did not start>" or
// "<did not end>" (within 120 s of the last box) where that happened.
std::vector<std::string> runToEnd(LauncherProcess& launcher, const std::string& set,
                                  const std::string& arguments,
                                  const std::function<void()>& whileRunning = nullptr);
std::vector<std::string> runToEnd(LauncherProcess& launcher, const std::wstring& set,
                                  const std::string& arguments,
                                  const std::function<void()>& whileRunning = nullptr);

// Takes the screen area with ImageMagick's import through the X display and
// gives it as RGB bytes, row by row; empty when the capture failed.
std::vector<unsigned char> captureScreen(const RECT& area);

// The status dialog as the screen shows it, counted: the blue pixels of the
// banner along its top edge right of the diamonds, and the dark (text) and
// light (face) pixels right of the icon and below the banner.
struct DialogPixels {
    bool captured = false;
    int width = 0, height = 0;
    int banner = 0, darkText = 0, lightFace = 0;
    std::string counts() const;
};
// Captures the dialog's client area until both banner and text show, for at
// most `seconds`; the last capture's counts.
DialogPixels captureDialog(HWND dialog, int seconds);

}  // namespace e2e
}  // namespace pnd
