// The run under Wine: the Windows directory from the real registry, and the
// worker's side of a run in a copy of the sample set on a machine without a
// JVM, with its real error box.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../unit/RunTestSupport.h"
#include "core/Component.h"
#include "core/StatusDisplay.h"
#include "shell/LauncherState.h"
#include "util/FileHelpers.h"

namespace fs = std::filesystem;

namespace pnd {
namespace testing {
namespace {

struct SeenBox {
    std::string caption;
    std::string text;
    bool topmost;
};

// Presses OK on every message box of this process whose caption is given,
// as a user would, and keeps what each box showed.
class BoxWatcher {
public:
    explicit BoxWatcher(const char* caption) : caption_(caption), stop_(false) {
        thread_ = std::thread([this] { watch(); });
    }
    ~BoxWatcher() { finish(); }
    std::vector<SeenBox> finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return seen_;
    }

private:
    struct Search {
        const char* caption;
        HWND found;
    };

    static BOOL CALLBACK findBox(HWND window, LPARAM parameter) {
        Search* search = reinterpret_cast<Search*>(parameter);
        char className[64] = "";
        char caption[512] = "";
        GetClassNameA(window, className, sizeof className);
        GetWindowTextA(window, caption, sizeof caption);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (strcmp(className, "#32770") == 0 && strcmp(caption, search->caption) == 0 &&
            IsWindowVisible(window) && process == GetCurrentProcessId()) {
            search->found = window;
            return FALSE;
        }
        return TRUE;
    }

    void watch() {
        while (!stop_) {
            Search search = {caption_.c_str(), nullptr};
            EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
            if (!search.found) {
                Sleep(20);
                continue;
            }
            char text[4096] = "";
            // The static text of a message box has the id 0xFFFF.
            GetDlgItemTextA(search.found, 0xFFFF, text, sizeof text);
            LONG_PTR exStyle = GetWindowLongPtrA(search.found, GWL_EXSTYLE);
            seen_.push_back({caption_, text, (exStyle & WS_EX_TOPMOST) != 0});
            PostMessageA(search.found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            while (IsWindow(search.found)) Sleep(20);
        }
    }

    std::string caption_;
    std::atomic<bool> stop_;
    std::vector<SeenBox> seen_;
    std::thread thread_;
};

bool equalNoCase(std::string a, std::string b) {
    for (char& c : a) c = (char)tolower((unsigned char)c);
    for (char& c : b) c = (char)tolower((unsigned char)c);
    return a == b;
}

TEST(RunSequenceWine, WindowsDirectoryFromTheRealRegistry) {
    ScratchDirectory dir;
    writeFile(dir.file("jinstall.log"), "");
    Installation run;
    ASSERT_TRUE(run.detectPlatform());
    EXPECT_TRUE(run.isNT);
    ASSERT_TRUE(run.findWindowsDirectory());
    char expected[MAX_PATH] = "";
    ASSERT_GT(GetWindowsDirectoryA(expected, MAX_PATH), 0u);
    EXPECT_TRUE(equalNoCase(run.windowsDirectory.c_str(), expected))
        << run.windowsDirectory.c_str() << " vs " << expected;
    EXPECT_EQ(logLines(dir.file("jinstall.log")).rfind("got home directory from ", 0), 0u)
        << logLines(dir.file("jinstall.log"));
}

TEST(RunSequenceWine, PathRuleIgnoresCase) {
    ScratchDirectory dir;
    fs::create_directories(dir.file("WINDOWS\\COMMAND"));
    std::string path = dir.file("WINDOWS\\COMMAND") + ";" + dir.file("WINDOWS");
    std::string old = getenv("PATH") ? getenv("PATH") : "";
    SetEnvironmentVariableA("PATH", path.c_str());
    _putenv_s("PATH", path.c_str());
    Installation run;
    PathText out;
    bool found = run.findDirectoryInPath("windows", out);
    _putenv_s("PATH", old.c_str());
    SetEnvironmentVariableA("PATH", old.c_str());
    ASSERT_TRUE(found);
    std::string lower = dir.file("windows");
    for (char& c : lower) c = (char)tolower((unsigned char)c);
    EXPECT_EQ(std::string(out.c_str()), lower);
}

void copySample(const std::string& to) {
    // Under Wine the Unix source tree is drive Z:.
    fs::path set = fs::path(std::string("Z:") + PND_SOURCE_DIR) / "sample" / "set";
    fs::copy(set, fs::path(to), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

TEST(RunSequenceWine, SampleSetWithoutJvmFailsEndToEnd) {
    ScratchDirectory scratch;
    fs::create_directories(scratch.file("set"));
    fs::create_directories(scratch.file("start"));
    copySample(scratch.file("set"));
    fs::current_path(scratch.file("set"));
    rememberWorkingDirectory();
    std::string set = scratch.file("set");
    auto inSet = [&](const std::string& name) { return set + "\\" + name; };
    writeFile(inSet("install.jar"), "jar");
    writeFile(inSet("swingall.jar"), "jar");
    writeFile(inSet("startdir.txt"), scratch.file("start") + "\r\n");
    writeFile(inSet("__pndshow.sem"), "");
    showSemaphorePath().set(inSet("__pndshow.sem").c_str());
    std::string originalControl = readFile(inSet("pnd.control"));
    ASSERT_FALSE(originalControl.empty());

    bool result = true;
    std::string language;
    std::vector<SeenBox> boxes;
    {
        BoxWatcher watcher("Pindora Installer: Error");
        Installation run;
        language = run.languageName();
        result = run.runInstallation(false, "");
        boxes = watcher.finish();
    }
    showSemaphorePath().clear();

    EXPECT_FALSE(result);
    const std::string notFound = "The correct version of the JRE was not found on your system.";
    // The sample asks for a minimum, so the range is named.
    const std::string pleaseInstall =
        "Please install JRE 1.1 or newer and then restart this installation program.";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, notFound + errorBoxSuffix(language.c_str()));
    EXPECT_TRUE(boxes[0].topmost);

    EXPECT_EQ(logLines(inSet("errors.log")), notFound + "\r\n" + pleaseInstall + "\r\n");
    // The run created the trace itself and failed: the trace stays, ends with
    // the outcome, and went to the start directory too.
    std::string trace = logLines(inSet("jinstall.log"));
    EXPECT_EQ(trace.rfind("got home directory from ", 0), 0u) << trace;
    EXPECT_NE(trace.find("Searching for javaw.exe 1.1 through \r\n"), std::string::npos) << trace;
    std::string tail = notFound + "\r\n" + pleaseInstall + "\r\ninstall ok: false\r\n" +
                       "cleaning up log files " + scratch.file("start") + "\r\n" +
                       "finished cleaning up log files\r\n";
    ASSERT_GE(trace.size(), tail.size());
    EXPECT_EQ(trace.substr(trace.size() - tail.size()), tail) << trace;
    EXPECT_EQ(logLines(scratch.file("start\\errors.log")),
              notFound + "\r\n" + pleaseInstall + "\r\n");
    EXPECT_TRUE(fileExistsOnDisk(scratch.file("start\\jinstall.log")));

    // The manifest's files, the archives and the run's own files are gone.
    for (const char* gone : {"pnd.control", "TestJvm.class", "readme.txt", "META-INF",
                             "install.jar", "swingall.jar", "jinstall.sem",
                             "__pndshow.sem", "__pnd.control", "native.properties"})
        EXPECT_FALSE(fileExistsOnDisk(inSet(gone))) << gone;
    // startdir.txt is the hand-off's, at the end of the process.
    EXPECT_TRUE(fileExistsOnDisk(inSet("startdir.txt")));
}

}  // namespace
}  // namespace testing
}  // namespace pnd
