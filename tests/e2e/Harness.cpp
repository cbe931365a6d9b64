/*
 * Gives the end-to-end tests what they need to lay out sets, run the real launcher under Wine, and
 * read and press its windows from outside. Most waits poll through waitUntil, and timeScale
 * stretches the time limits for slow machines. A LauncherProcess owns the process handles; the
 * window functions take its process id and search the desktop anew at each call, so no window
 * handle is kept between calls. Work on the host goes through a shell that leaves its exit code in
 * a status file, because Wine does not reliably report the end of a Unix child. Failures come back
 * as empty values, false, -1 or marker texts, not as exceptions.
 */
#include "e2e/Harness.h"

#include <tlhelp32.h>  // after the <windows.h> of Harness.h

#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/FakeJvm.h"
#include "support/Scratch.h"

namespace fs = std::filesystem;

namespace pnd {
namespace e2e {

// The environment is read once, at the first call; a later change of the variable has no effect.
// atoi gives 0 for text that is no number, so such text, zero and negative values all fall back to
// 1.
int timeScale() {
    static const int scale = [] {
        const char* text = getenv("PND_E2E_TIME_SCALE");
        int value = text ? atoi(text) : 1;
        return value > 0 ? value : 1;
    }();
    return scale;
}

// Polls 20 times a second: 10 seconds at a scale of 3 make 600 rounds of 50 ms, plus whatever the
// condition itself takes. The check after the loop catches a condition that came true during the
// last sleep, and makes a limit of 0 seconds a single check.
bool waitUntil(const std::function<bool()>& condition, int seconds) {
    for (int i = 0; i < seconds * timeScale() * 20; ++i) {
        if (condition()) return true;
        Sleep(50);
    }
    return condition();
}

// Wine shows the host's root as drive Z, so "/tmp/a" becomes "Z:\tmp\a". A relative path only has
// its slashes turned.
std::string windowsPath(const std::string& unixPath) {
    std::string path = unixPath;
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Undoes windowsPath for drive Z alone: "Z:\tmp\a" gives "/tmp/a", but "C:\a" gives "C:/a", which
// is no path on the host. For other drives hostPathOf asks Wine itself.
std::string unixPath(const std::string& windowsPath) {
    std::string path = windowsPath;
    if (path.size() >= 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':')
        path = path.substr(2);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string launcherPath() { return windowsPath(PND_LAUNCHER); }

std::string sourceFile(const std::string& relative) {
    return windowsPath(std::string(PND_SOURCE_DIR) + "/" + relative);
}

// Carries over the bytes only; attributes and file times of the source are not copied.
void copyFileBytes(const std::string& from, const std::string& to) {
    testing::writeFile(to, testing::readFile(from));
}

// Lists one level, files and directories alike. A directory that does not exist gives the same
// empty set as an empty one, so a caller that must tell them apart has to check for the directory
// too.
std::set<std::string> directoryEntries(const std::string& directory) {
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE scan = FindFirstFileA((directory + "\\*").c_str(), &found);
    if (scan == INVALID_HANDLE_VALUE) return names;
    do
        if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, "..")) names.insert(found.cFileName);
    while (FindNextFileA(scan, &found));
    FindClose(scan);
    return names;
}

// Returns the exit code, or -1 when the program did not start or did not end in time; a program
// that overruns is left running. The command line is taken by value because CreateProcessA wants a
// buffer it may write to.
long runAndWait(const std::string& program, std::string commandLine, const std::string& directory,
                int seconds) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        directory.c_str(), &startup, &info))
        return -1;
    // Stays at -1 unless the wait saw the end, so the STILL_ACTIVE of a running process is never
    // returned as an exit code for a timeout.
    DWORD code = (DWORD)-1;
    if (WaitForSingleObject(info.hProcess, (DWORD)(seconds * timeScale()) * 1000) == WAIT_OBJECT_0)
        GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return (long)code;
}

std::string hostPathOf(const std::string& path) {
    typedef char*(CDECL * UnixFileName)(const WCHAR*);
    // Only Wine's kernel32 exports this function. On Windows the lookup gives null and the result
    // is an empty path.
    UnixFileName unixFileName = (UnixFileName)(void*)GetProcAddress(
        GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    wchar_t wide[MAX_PATH];
    if (!unixFileName || !MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH))
        return "";
    char* converted = unixFileName(wide);
    if (!converted) return "";
    std::string result = converted;
    // Wine allocates the converted name on the process heap and leaves it to the caller to free.
    HeapFree(GetProcessHeap(), 0, converted);
    return result;
}

// Starts the command and returns without waiting; hostStatus collects the result later. The
// command stands inside a double-quoted argument, so a plain double quote in it would end that
// argument early.
bool startOnHost(const std::string& command, const std::string& status) {
    // A status left by an earlier command would otherwise be read as this one's.
    DeleteFileA(status.c_str());
    std::string unixStatus = hostPathOf(status);
    // The code is written under another name and then renamed, so the status file appears only
    // when it is complete; hostStatus takes its mere existence as the end of the command.
    std::string line = "sh -c \"PATH=/usr/sbin:/usr/bin:/sbin:/bin; " + command + "; echo $? > '" +
                       unixStatus + ".new'; mv '" + unixStatus + ".new' '" + unixStatus + "'\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info;
    if (!CreateProcessA("Z:\\bin\\sh", &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

// Gives -1 when no status appears in time. A status file that cannot be opened also leaves the
// code at -1.
int hostStatus(const std::string& status, int seconds) {
    if (!waitUntil([&] { return GetFileAttributesA(status.c_str()) != INVALID_FILE_ATTRIBUTES; },
                   seconds))
        return -1;
    std::ifstream in(status);
    int code = -1;
    in >> code;
    return code;
}

int runOnHostShell(const std::string& command, const std::string& status) {
    return startOnHost(command, status) ? hostStatus(status) : -1;
}

// Success is judged by the error code, since create_directories returns false for a directory that
// is already there, and that counts as success here.
bool makeDirectories(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
    return !error;
}

// Makes a directory whose name may lie outside the ANSI code page and returns its wide path with
// an ANSI path that reaches it. The parent is widened byte by byte, so it must be plain ASCII.
// Both paths are empty on failure, even if the directory itself was made.
WideDirectory makeWideDirectory(const std::string& parent, const std::wstring& name) {
    std::wstring path(parent.begin(), parent.end());
    path += L"\\" + name;
    if (!CreateDirectoryW(path.c_str(), nullptr)) return {};
    WCHAR shortName[MAX_PATH];
    const WCHAR* ansiPath = path.c_str();
    BOOL lost = FALSE;
    char ansi[MAX_PATH];
    // Without WC_NO_BEST_FIT_CHARS a letter could be replaced by a similar one without setting the
    // lost flag, and the ANSI path would name another directory.
    if (!WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, ansiPath, -1, ansi, MAX_PATH,
                             nullptr, &lost))
        return {};
    // Some letter has no ANSI form, so the 8.3 name stands in. It has to pass the same conversion
    // without loss, or there is no usable ANSI path.
    if (lost) {
        DWORD length = GetShortPathNameW(path.c_str(), shortName, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return {};
        ansiPath = shortName;
        if (!WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, ansiPath, -1, ansi, MAX_PATH,
                                 nullptr, &lost) ||
            lost)
            return {};
    }
    return {path, ansi};
}

// The extra lines go after the sample's own control lines. False means only that the directories
// could not be made.
bool laySampleSet(const std::string& set, const std::string& extraControlLines) {
    if (!makeDirectories(set + "\\META-INF")) return false;
    testing::writeFile(set + "\\pnd.control",
                       testing::readFile(sourceFile("sample/set/pnd.control")) + extraControlLines);
    copyFileBytes(sourceFile("sample/set/readme.txt"), set + "\\readme.txt");
    copyFileBytes(sourceFile("sample/set/META-INF/MANIFEST.MF"), set + "\\META-INF\\MANIFEST.MF");
    std::string compiled = testing::testJvmClassPath();
    // Without a compiled class the file still exists, so the set has the same file names either
    // way, but the class cannot be run.
    testing::writeFile(set + "\\TestJvm.class", compiled.empty() ? std::string("placeholder class")
                                                                 : testing::readFile(compiled));
    testing::writeFile(set + "\\install.jar", "installer archive");
    return true;
}

void layJvmHome(const std::string& home, const std::string& version) {
    for (const char* name : {"java.exe", "javaw.exe", "jre.exe", "jrew.exe"})
        testing::layFakeJvm(home + "\\bin", name, version);
}

// ------------------------------------------------------------ the process

LauncherProcess::LauncherProcess() : info_(), started_(false) {}

LauncherProcess::~LauncherProcess() {
    // Without a successful start there are no handles to close.
    if (!started_) return;
    // A case that failed half-way leaves no launcher behind.
    if (running()) TerminateProcess(info_.hProcess, 99);
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
}

namespace {

std::wstring widened(const std::string& text) {
    // MultiByteToWideChar fails on a length of 0, so empty text is answered before it. The first
    // call below measures and the second converts; as the size is passed explicitly, no terminator
    // is counted.
    if (text.empty()) return L"";
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), (int)text.size(), nullptr, 0);
    std::wstring wide((size_t)length, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), (int)text.size(), &wide[0], length);
    return wide;
}

}  // namespace

bool LauncherProcess::start(const std::string& directory, const std::string& arguments) {
    return start(widened(directory), arguments);
}

namespace {

// A window station of the tests' own beside the visible WinSta0, with its
// desktop, made once: what a service's station is, no user sees it.
wchar_t* unseenDesktop() {
    static std::wstring desktop;
    if (desktop.empty()) {
        HWINSTA station = CreateWindowStationW(L"PndUnseen", 0, WINSTA_ALL_ACCESS, nullptr);
        HWINSTA own = GetProcessWindowStation();
        // CreateDesktopW makes the desktop in the process's current window station, hence the
        // switch there and back. The handles stay open on purpose of lifetime: station and desktop
        // vanish with their last handle.
        if (station && SetProcessWindowStation(station)) {
            CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
            SetProcessWindowStation(own);
        }
        desktop = L"PndUnseen\\Default";
    }
    return &desktop[0];
}

}  // namespace

// Through the wide-character call, as Explorer starts a program: the current
// directory keeps every letter of its name.
bool LauncherProcess::start(const std::wstring& directory, const std::string& arguments) {
    // The program is passed to CreateProcessW separately, so this first word is only what the
    // launcher sees as its own name: the bare name, or the full path when a copy is started.
    std::string commandLine = copy_.empty() ? "pndlaunch.exe" : copy_;
    if (!arguments.empty()) commandLine += " " + arguments;
    std::wstring text = widened(commandLine);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (unseen_) startup.lpDesktop = unseenDesktop();
    HANDLE output = INVALID_HANDLE_VALUE;
    if (!output_.empty()) {
        // The handle must be inheritable, and CreateProcessW must be told to inherit, or the
        // launcher could not write to it. Sharing for reading lets a test read the output while
        // the launcher runs.
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        output = CreateFileA(output_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                             CREATE_ALWAYS, 0, nullptr);
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    std::wstring program = widened(copy_.empty() ? launcherPath() : copy_);
    started_ = CreateProcessW(program.c_str(), &text[0], nullptr, nullptr,
                              output != INVALID_HANDLE_VALUE, 0, nullptr, directory.c_str(),
                              &startup, &info_) != 0;
    // The launcher has its own inherited handle by now; closing this one leaves the file held by
    // the launcher's side alone.
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    return started_;
}

// A wait of 0 ms only asks for the state. Unlike a look at the exit code, it cannot take a program
// that ended with 259 (STILL_ACTIVE) for a running one.
bool LauncherProcess::running() const {
    return started_ && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

bool LauncherProcess::waitForEnd(int seconds) {
    return started_ &&
           WaitForSingleObject(info_.hProcess, (DWORD)(seconds * timeScale()) * 1000) ==
               WAIT_OBJECT_0;
}

bool LauncherProcess::kill() {
    if (!started_) return false;
    // TerminateProcess only requests the end, so the wait that follows is what makes sure that the
    // process is gone.
    TerminateProcess(info_.hProcess, 99);
    return waitForEnd(30);
}

DWORD LauncherProcess::exitCode() const {
    // Marks a launcher that never started. While one still runs the call gives STILL_ACTIVE, so
    // waitForEnd should succeed first.
    DWORD code = 12345;
    if (started_) GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

// ------------------------------------------------------------ windows

std::string windowClass(HWND window) {
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string windowText(HWND window) {
    // Text beyond 2047 characters is cut off.
    char text[2048] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string controlText(HWND window, int control) {
    char text[2048] = "";
    GetDlgItemTextA(window, control, text, sizeof text);
    return text;
}

namespace {

struct WindowSearch {
    DWORD processId;
    std::vector<HWND> found;
};

BOOL CALLBACK collectWindow(HWND window, LPARAM parameter) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId) search->found.push_back(window);
    // TRUE keeps the enumeration going; FALSE would stop it at this window.
    return TRUE;
}

}  // namespace

// Hidden windows are listed too, so a caller cannot conclude that a window is visible. EnumWindows
// covers the calling thread's desktop, so windows on the desktop of unseenDesktop are not found.
std::vector<HWND> topLevelWindows(DWORD processId) {
    WindowSearch search{processId, {}};
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Message boxes share the system's dialog class #32770, so the control 106 is what tells this
// dialog from them.
HWND statusDialogOf(DWORD processId) {
    for (HWND window : topLevelWindows(processId))
        if (windowClass(window) == "#32770" && GetDlgItem(window, 106)) return window;
    return nullptr;
}

HWND mainWindowOf(DWORD processId) {
    for (HWND window : topLevelWindows(processId))
        if (windowClass(window) == "GenericWClass") return window;
    return nullptr;
}

// The caption and the OK button are both required, which keeps other dialogs of the same class
// out.
HWND messageBoxOf(DWORD processId, const char* caption) {
    for (HWND window : topLevelWindows(processId))
        if (windowClass(window) == "#32770" && windowText(window) == caption &&
            GetDlgItem(window, IDOK))
            return window;
    return nullptr;
}

// The system gives the text of a message box the control id 0xFFFF.
std::string messageBoxText(HWND box) { return controlText(box, 0xFFFF); }

void pressOk(HWND box) {
    // Posted, not sent: the call returns at once, even if the launcher is busy, so a caller must
    // wait for the box to go.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
}

std::vector<std::string> runToEnd(LauncherProcess& launcher, const std::string& set,
                                  const std::string& arguments,
                                  const std::function<void()>& whileRunning) {
    return runToEnd(launcher, widened(set), arguments, whileRunning);
}

std::vector<std::string> runToEnd(LauncherProcess& launcher, const std::wstring& set,
                                  const std::string& arguments,
                                  const std::function<void()>& whileRunning) {
    // Each round waits for the next error box or for the end. A run that shows two boxes and ends
    // returns their two texts in order; texts in angle brackets mark a launcher that did not start
    // or end.
    if (!launcher.start(set, arguments)) return {"<did not start>"};
    std::vector<std::string> texts;
    for (;;) {
        HWND box = nullptr;
        bool seen = waitUntil(
            [&] {
                // Runs at every poll, about every 50 ms, so it has to be quick and bear being
                // repeated.
                if (whileRunning) whileRunning();
                box = messageBoxOf(launcher.id(), "Pindora Installer: Error");
                return box != nullptr || !launcher.running();
            },
            120);
        if (!seen) texts.push_back("<did not end>");
        if (!seen || !box) break;
        texts.push_back(messageBoxText(box));
        pressOk(box);
        // Without this wait the next round could find the same box again and record its text
        // twice.
        waitUntil([&] { return !IsWindow(box); }, 30);
    }
    if (!launcher.waitForEnd()) texts.push_back("<did not end>");
    return texts;
}

std::string dismissErrorBox(const LauncherProcess& launcher, int seconds) {
    return dismissBox(launcher, "Pindora Installer: Error", seconds);
}

std::string dismissBox(const LauncherProcess& launcher, const std::string& caption,
                       int seconds) {
    return dismissBox(launcher.id(), caption, seconds);
}

std::string dismissBox(DWORD processId, const std::string& caption, int seconds) {
    // The box watcher stand-in reads the box of this process alone and
    // presses OK, as a user in front of it would.
    char output[64];
    // A relative name, which lands in the tests' current directory; the watcher inherits that
    // directory and so means the same file. The process id keeps boxes of different launchers
    // apart.
    snprintf(output, sizeof output, "boxwatch-%lu.txt", processId);
    DeleteFileA(output);
    std::string program = testing::standinPath("boxwatch");
    // The caption is quoted because it may hold blanks, as in: boxwatch "Pindora Installer: Error"
    // boxwatch-1234.txt 30 1234.
    std::string commandLine = "boxwatch \"" + caption + "\" " + std::string(output) + " " +
                              std::to_string(seconds * timeScale()) + " " +
                              std::to_string(processId);
    std::vector<char> text(commandLine.begin(), commandLine.end());
    text.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION watcher = {};
    if (!CreateProcessA(program.c_str(), text.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &watcher))
        return "";
    // Waits 30 seconds longer than the limit handed to the watcher, so that it can reach its own
    // limit and finish first.
    WaitForSingleObject(watcher.hProcess, (DWORD)((seconds + 30) * timeScale()) * 1000);
    CloseHandle(watcher.hProcess);
    CloseHandle(watcher.hThread);
    std::string record = testing::readFile(output);
    DeleteFileA(output);
    size_t start = record.find("text=");
    // The 5 is the length of "text="; all that follows it is returned, line breaks included. No
    // record and an empty text both give "".
    return start == std::string::npos ? "" : record.substr(start + 5);
}

// Takes a new snapshot at each poll, so a child started later is found too. The name is compared
// without regard to case, the first match wins, and 0 means that none appeared in time.
DWORD childProcess(DWORD parentId, const char* name, int seconds) {
    DWORD child = 0;
    waitUntil([&] {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE) return false;
        PROCESSENTRY32 entry = {};
        // Process32First fails if the size is not set.
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot, &entry); more && !child;
             more = Process32Next(snapshot, &entry))
            if (entry.th32ParentProcessID == parentId && !_stricmp(entry.szExeFile, name))
                child = entry.th32ProcessID;
        CloseHandle(snapshot);
        return child != 0;
    }, seconds);
    return child;
}

// ------------------------------------------------------------ screenshot

std::vector<unsigned char> captureScreen(const RECT& area) {
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return {};
    char name[64];
    snprintf(name, sizeof name, "/tmp/pnd-screen-%lu.rgb", GetCurrentProcessId());
    std::string unixName = name;
    std::string windowsName = windowsPath(unixName);
    DeleteFileA(windowsName.c_str());
    // Wine starts a Unix program given by its Unix path as it is.
    char command[512];
    snprintf(command, sizeof command,
             "/usr/bin/import -silent -window root -crop %dx%d+%ld+%ld -depth 8 rgb:%s", width,
             height, area.left, area.top, unixName.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return {};
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    // Raw RGB has no header, just 3 bytes a pixel: an area of 320x200 gives 192000 bytes.
    size_t expected = (size_t)width * (size_t)height * 3;
    std::string bytes;
    // The exit of a Unix child is not always seen at once; the file is.
    waitUntil([&] { return (bytes = testing::readFile(windowsName)).size() >= expected; }, 10);
    DeleteFileA(windowsName.c_str());
    // A picture of another size would shift the rows that countPixels works out from the width, so
    // it counts as no capture.
    if (bytes.size() != expected) return {};
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

std::string DialogPixels::counts() const {
    return "banner " + std::to_string(banner) + ", text " + std::to_string(darkText) + ", face " +
           std::to_string(lightFace) + " of " + std::to_string(width) + "x" +
           std::to_string(height);
}

static void countPixels(const std::vector<unsigned char>& pixels, DialogPixels& seen) {
    // captureDialog passes the same object at each poll; without the reset the counts would add up
    // over the captures.
    seen.banner = seen.darkText = seen.lightFace = 0;
    for (int y = 0; y < seen.height; ++y)
        for (int x = 0; x < seen.width; ++x) {
            // Rows follow each other without padding: at a width of 320, the pixel x=10, y=2
            // starts at byte (2*320+10)*3 = 1950.
            const unsigned char* p = &pixels[(size_t)(y * seen.width + x) * 3];
            bool blueish = p[0] == 0 && p[2] >= 128;  // navy, blue, teal, aqua
            if (y >= 2 && y < 14 && x >= 120 && blueish) ++seen.banner;
            // The wait text's box lies right of the icon, below the banner.
            if (y > seen.height / 3 && x > seen.width / 5) {
                // In a dialog of 320x200 this region starts at x=65, y=67. Shades between the two
                // limits, such as smoothed letter edges, count as neither text nor face.
                if (p[0] < 64 && p[1] < 64 && p[2] < 64) ++seen.darkText;
                if (p[0] > 180 && p[1] > 180 && p[2] > 180) ++seen.lightFace;
            }
        }
}

DialogPixels captureDialog(HWND dialog, int seconds) {
    RECT client;
    GetClientRect(dialog, &client);
    POINT origin = {0, 0};
    // The position is taken once, before the polling, so the dialog must not move meanwhile. The
    // screen is captured, not the window: whatever covers the dialog is counted instead.
    ClientToScreen(dialog, &origin);
    RECT area = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    DialogPixels seen;
    seen.width = client.right;
    seen.height = client.bottom;
    waitUntil(
        [&] {
            std::vector<unsigned char> pixels = captureScreen(area);
            seen.captured = !pixels.empty();
            if (!seen.captured) return false;
            countPixels(pixels, seen);
            // Goes on until both banner and text are drawn. When time runs out, the last state is
            // returned, and the caller must check captured and the counts itself.
            return seen.banner > 0 && seen.darkText > 0;
        },
        seconds);
    return seen;
}

}  // namespace e2e
}  // namespace pnd
