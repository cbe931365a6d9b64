// The launcher executable under Wine, from the outside: the runs that end
// with an error box (no JVM on the machine, none in the set), the status
// window and what Esc and Alt+F4 do to it, quiet mode, and the clean-up
// hand-off.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "shell/Launcher.h"
#include "support/Scratch.h"

using namespace pnd::e2e;
using pnd::testing::fileExistsOnDisk;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::writeFile;

namespace {

// The long form of a path, as the system gives it; empty when it gives none.
std::string longPathName(const std::string& path) {
    char buffer[MAX_PATH + 1];
    DWORD length = GetLongPathNameA(path.c_str(), buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return "";
    return std::string(buffer, length);
}

std::string shortPathName(const std::string& path) {
    char buffer[MAX_PATH + 1];
    DWORD length = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return "";
    return std::string(buffer, length);
}

bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && _stricmp(a.c_str(), b.c_str()) == 0;
}

// A directory of the machine outside the scratch directory, removed with
// what it holds before and after the case.
class MachineDirectory {
public:
    explicit MachineDirectory(const std::string& path) : path_(path) { remove(); }
    ~MachineDirectory() { remove(); }

private:
    void remove() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string path_;
};

class LauncherEndToEnd : public ::testing::Test {
protected:
    // The sample set without any JVM self-extractor; the fresh Wine prefix
    // has no Java registered. A name without a drive lies in the scratch
    // directory.
    std::string layOutSet(const std::string& name = "set") {
        std::string set = name.find(':') == std::string::npos ? scratch.file(name) : name;
        EXPECT_TRUE(makeDirectories(set + "\\META-INF"));
        copyFileBytes(sourceFile("sample/set/pnd.control"), set + "\\pnd.control");
        copyFileBytes(sourceFile("sample/set/readme.txt"), set + "\\readme.txt");
        copyFileBytes(sourceFile("sample/set/META-INF/MANIFEST.MF"),
                      set + "\\META-INF\\MANIFEST.MF");
        return set;
    }
    // Starts the launcher in `set`, which has no JVM, and waits for its error
    // box; null when none came.
    HWND startUntilErrorBox(const std::string& set) {
        if (!launcher.start(set, "")) return nullptr;
        HWND box = nullptr;
        waitUntil([&] {
            return (box = messageBoxOf(launcher.id(), "Pindora Installer: Error")) != nullptr;
        });
        return box;
    }
    void addCleanupProgram(const std::string& set) {
        copyFileBytes(pnd::testing::standinPath("fakecleanup"), set + "\\cleanup.exe");
    }

    ScratchDirectory scratch;
    LauncherProcess launcher;
};

TEST_F(LauncherEndToEnd, NoJvmShowsTheErrorBoxThenEnds) {
    std::string set = layOutSet();
    ASSERT_TRUE(launcher.start(set, ""));
    EXPECT_EQ(errorBoxText(NoJvmMessage), dismissErrorBox(launcher));
    ASSERT_TRUE(launcher.waitForEnd());
    // The run failed.
    EXPECT_EQ(1u, launcher.exitCode());
    EXPECT_FALSE(fileExistsOnDisk(set + "\\__pndinstall.sem"));
    EXPECT_FALSE(fileExistsOnDisk(set + "\\__pndshow.sem"));
    EXPECT_NE(std::string::npos,
              readFile(set + "\\errors.log")
                  .find("The correct version of the JRE was not found on your system."));
}

TEST_F(LauncherEndToEnd, StatusWindowShowsTheWaitTextWhileTheBoxIsUp) {
    std::string set = layOutSet();
    HWND box = startUntilErrorBox(set);
    ASSERT_NE(nullptr, box);
    // The box deleted __pndshow.sem: the grace period keeps the dialog up.
    HWND dialog = statusDialogOf(launcher.id());
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsWindowVisible(mainWindowOf(launcher.id())));
    EXPECT_EQ(WaitText, controlText(dialog, 106));

    // Move the box aside and look at the dialog on the screen: the banner
    // along its top edge and dark text in the middle of a light face.
    SetWindowPos(box, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    DialogPixels seen = captureDialog(dialog, 20);
    ASSERT_TRUE(seen.captured) << "import could not take the screen";
    // Nearly all of the banner's rows right of the diamonds are blue.
    EXPECT_GT(seen.banner, (seen.width - 120) * 12 * 9 / 10) << seen.counts();
    EXPECT_GT(seen.darkText, 50) << seen.counts();
    EXPECT_GT(seen.lightFace, seen.darkText) << seen.counts();

    pressOk(box);
    EXPECT_TRUE(launcher.waitForEnd());
}

// The modules a process has loaded, lower case; empty when the system lists
// none.
std::vector<std::string> loadedModules(DWORD processId) {
    std::vector<std::string> names;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (snapshot == INVALID_HANDLE_VALUE) return names;
    MODULEENTRY32 module;
    module.dwSize = sizeof module;
    for (BOOL more = Module32First(snapshot, &module); more; more = Module32Next(snapshot, &module)) {
        std::string name = module.szModule;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.push_back(name);
    }
    CloseHandle(snapshot);
    return names;
}

// shell32 and what it brings are loaded only for the browser of the applet
// launch, not on the way to the status window of every run.
TEST_F(LauncherEndToEnd, StatusWindowComesUpWithoutTheShellLibrary) {
    std::string set = layOutSet();
    HWND box = startUntilErrorBox(set);
    ASSERT_NE(nullptr, box);
    ASSERT_NE(nullptr, statusDialogOf(launcher.id()));
    std::vector<std::string> modules = loadedModules(launcher.id());
    std::string listed;
    for (const std::string& name : modules) listed += name + " ";
    auto loaded = [&](const char* name) {
        return std::find(modules.begin(), modules.end(), name) != modules.end();
    };
    ASSERT_TRUE(loaded("user32.dll")) << listed;
    EXPECT_FALSE(loaded("shell32.dll")) << listed;
    pressOk(box);
    EXPECT_TRUE(launcher.waitForEnd());
}

TEST_F(LauncherEndToEnd, EscapeRemovesTheDialogButTheLauncherWaitsForTheWorker) {
    std::string set = layOutSet();
    HWND box = startUntilErrorBox(set);
    ASSERT_NE(nullptr, box);
    HWND dialog = statusDialogOf(launcher.id());
    HWND mainWindow = mainWindowOf(launcher.id());
    ASSERT_NE(nullptr, dialog);
    ASSERT_NE(nullptr, mainWindow);
    // Esc as the keyboard sends it to the dialog.
    PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageA(dialog, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(dialog); }, 20));
    // The quit message ended the grace period: the main window is hidden, but
    // the worker still shows its box and the process waits for it. Without
    // the quit the grace period would keep it for 201 messages, at least 20
    // seconds of timer ticks; this bound lies well inside that.
    EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(mainWindow); }, 8));
    EXPECT_TRUE(IsWindow(mainWindow));
    EXPECT_TRUE(launcher.running());
    pressOk(box);
    EXPECT_TRUE(launcher.waitForEnd());
    EXPECT_FALSE(fileExistsOnDisk(set + "\\__pndinstall.sem"));
}

TEST_F(LauncherEndToEnd, AltF4RemovesOnlyTheDialog) {
    std::string set = layOutSet();
    HWND box = startUntilErrorBox(set);
    ASSERT_NE(nullptr, box);
    HWND dialog = statusDialogOf(launcher.id());
    HWND mainWindow = mainWindowOf(launcher.id());
    ASSERT_NE(nullptr, dialog);
    ASSERT_NE(nullptr, mainWindow);
    const LPARAM altDown = 1 | (1 << 29);
    PostMessageA(dialog, WM_SYSKEYDOWN, VK_F4, altDown);
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(dialog); }, 20));
    // The waits go on unchanged: the white main window stays during the
    // grace period, which the open box keeps going.
    EXPECT_TRUE(IsWindowVisible(mainWindow));
    EXPECT_TRUE(launcher.running());
    pressOk(box);
    EXPECT_TRUE(launcher.waitForEnd());
}

TEST_F(LauncherEndToEnd, QuietModeShowsNoWindow) {
    std::string set = layOutSet();
    ASSERT_TRUE(launcher.start(set, "-q C:\\Target"));
    bool windowsSeen = false, anyShown = false;
    HWND box = nullptr;
    // Watch the launcher's windows from its start until the box comes.
    ASSERT_TRUE(waitUntil([&] {
        HWND dialog = statusDialogOf(launcher.id());
        HWND mainWindow = mainWindowOf(launcher.id());
        if (dialog && mainWindow) windowsSeen = true;
        if ((dialog && IsWindowVisible(dialog)) || (mainWindow && IsWindowVisible(mainWindow)))
            anyShown = true;
        box = messageBoxOf(launcher.id(), "Pindora Installer: Error");
        return box != nullptr;
    }));
    // Both windows exist all the same; neither is ever shown.
    EXPECT_TRUE(windowsSeen);
    EXPECT_FALSE(anyShown);
    EXPECT_EQ(errorBoxText(NoJvmMessage), messageBoxText(box));
    pressOk(box);
    EXPECT_TRUE(waitUntil([&] {
        HWND dialog = statusDialogOf(launcher.id());
        if (dialog && IsWindowVisible(dialog)) anyShown = true;
        return !launcher.running();
    }));
    EXPECT_FALSE(anyShown);
    EXPECT_EQ(1u, launcher.exitCode());
}

TEST_F(LauncherEndToEnd, StartDirectoryElsewhereHandsTheCleanupToTheCopy) {
    // A set directory with a blank: the copy gets its 8.3 form, one word that
    // names the same directory.
    MachineDirectory machineSet("C:\\My Set");
    std::string set = layOutSet("C:\\My Set");
    std::string start = scratch.file("start");
    ASSERT_TRUE(makeDirectories(start));
    addCleanupProgram(set);
    writeFile(set + "\\startdir.txt", start + "\r\n");
    ASSERT_TRUE(launcher.start(set, ""));
    EXPECT_FALSE(dismissErrorBox(launcher).empty());
    ASSERT_TRUE(launcher.waitForEnd());
    std::string record;
    waitUntil([&] { return !(record = readFile(set + "\\cleanup-record.txt")).empty(); }, 30);
    const std::string name = "__cleanup.exe ";
    ASSERT_EQ(0u, record.rfind(name, 0)) << record;
    std::string argument = record.substr(name.size());
    if (!argument.empty() && argument.back() == '\n') argument.pop_back();
    EXPECT_EQ(std::string::npos, argument.find(' ')) << argument;
    EXPECT_TRUE(sameText(set, longPathName(argument))) << argument;
    // The copy was made by the worker; the original stays for the copy's work.
    EXPECT_EQ(readFile(set + "\\cleanup.exe"), readFile(set + "\\__cleanup.exe"));
    // The logs went to the start directory that cleanup.exe leaves in place.
    EXPECT_NE(std::string::npos, readFile(start + "\\errors.log")
                                      .find("The correct version of the JRE was not found"));
}

// startdir.txt naming the working directory in another spelling: the set was
// started in place, so nothing is handed to cleanup.exe and no log is copied
// (onto itself).
TEST_F(LauncherEndToEnd, StartDirectoryInAnotherSpellingIsTheWorkingDirectory) {
    const struct {
        const char* name;
        std::string (*spelling)(const std::string& set);
    } cases[] = {
        {"a trailing separator", [](const std::string& set) { return set + "\\"; }},
        {"a trailing dot", [](const std::string& set) { return set + "\\."; }},
        {"forward slashes",
         [](const std::string& set) {
             std::string slashed = set;
             for (char& c : slashed)
                 if (c == '\\') c = '/';
             return slashed;
         }},
        {"the 8.3 form", [](const std::string& set) { return shortPathName(set); }},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string set = layOutSet("set" + std::to_string(++number));
        addCleanupProgram(set);
        std::string spelling = c.spelling(set);
        ASSERT_FALSE(spelling.empty());
        writeFile(set + "\\startdir.txt", spelling + "\r\n");
        LauncherProcess run;
        ASSERT_TRUE(run.start(set, ""));
        EXPECT_FALSE(dismissErrorBox(run).empty());
        ASSERT_TRUE(run.waitForEnd());
        EXPECT_FALSE(fileExistsOnDisk(set + "\\cleanup.exe"));
        EXPECT_FALSE(fileExistsOnDisk(set + "\\__cleanup.exe"));
        // The run's logs are whole: nothing was copied onto them.
        EXPECT_NE(std::string::npos, readFile(set + "\\errors.log")
                                          .find("The correct version of the JRE was not found"));
        std::string trace = readFile(set + "\\jinstall.log");
        EXPECT_NE(std::string::npos, trace.find("install ok: false")) << trace;
        EXPECT_EQ(std::string::npos, trace.find("cleaning up log files")) << trace;
        Sleep(500);
        EXPECT_FALSE(fileExistsOnDisk(set + "\\cleanup-record.txt"));
    }
}

TEST_F(LauncherEndToEnd, StartDirectoryInAnotherCaseDeletesBothCleanupPrograms) {
    std::string set = layOutSet();
    addCleanupProgram(set);
    std::string sameDirectory = set;
    for (char& c : sameDirectory) c = (char)(islower((unsigned char)c) ? toupper(c) : tolower(c));
    writeFile(set + "\\startdir.txt", sameDirectory + "  \r\n");
    ASSERT_TRUE(launcher.start(set, ""));
    EXPECT_FALSE(dismissErrorBox(launcher).empty());
    ASSERT_TRUE(launcher.waitForEnd());
    EXPECT_FALSE(fileExistsOnDisk(set + "\\cleanup.exe"));
    EXPECT_FALSE(fileExistsOnDisk(set + "\\__cleanup.exe"));
    Sleep(500);
    EXPECT_FALSE(fileExistsOnDisk(set + "\\cleanup-record.txt"));
}

// Writing HKEY_LOCAL_MACHINE, Program Files and the Windows directory needs
// the administrator; without the request a 32-bit program's writes would be
// redirected to a per-user store.
TEST(LauncherExecutable, ManifestAsksForAdministratorRights) {
    HMODULE image = LoadLibraryExA(launcherPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, image);
    HRSRC found = FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(nullptr, found);
    HGLOBAL loaded = LoadResource(image, found);
    const char* bytes = static_cast<const char*>(LockResource(loaded));
    ASSERT_NE(nullptr, bytes);
    std::string manifest(bytes, SizeofResource(image, found));
    FreeLibrary(image);
    EXPECT_NE(std::string::npos,
              manifest.find("<requestedExecutionLevel level=\"requireAdministrator\""))
        << manifest;
}

TEST_F(LauncherEndToEnd, WithoutStartDirectoryBothCleanupProgramsGo) {
    std::string set = layOutSet();
    addCleanupProgram(set);
    ASSERT_TRUE(launcher.start(set, ""));
    EXPECT_FALSE(dismissErrorBox(launcher).empty());
    ASSERT_TRUE(launcher.waitForEnd());
    EXPECT_FALSE(fileExistsOnDisk(set + "\\cleanup.exe"));
    EXPECT_FALSE(fileExistsOnDisk(set + "\\__cleanup.exe"));
}

}  // namespace
