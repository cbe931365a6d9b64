// The shipped 32-bit programs, signed as the release makes them, on the two
// Windows of the emulated PC (tests/x86/stage.sh): a 64-bit one, where the
// 32-bit launcher runs under WOW64 with two registry views and its Program
// Files in C:\Program Files (x86), and a 32-bit one with one view. Checked
// from outside as the 64-bit end-to-end cases check the Windows build.
//
// PND_X86_WINDOWS names the Windows the stage meant ("win64" or "win32");
// PND_X86_PACKED the sample set that the stage packed with the release's
// pndpack.exe and signed with the release's signing step.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "support/Environment.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

using namespace pnd::e2e;
using namespace pnd::testing;

namespace fs = std::filesystem;

namespace {

std::string variable(const char* name) {
    const char* value = getenv(name);
    return value ? value : "";
}

bool sixtyFourBitWindows() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// Where a 32-bit program's "Program Files" lies on this Windows.
std::string programFiles() {
    return sixtyFourBitWindows() ? "C:\\Program Files (x86)" : "C:\\Program Files";
}

// A directory of the machine outside the scratch directory, removed with what
// it holds before and after the case.
class MachineDirectory {
public:
    explicit MachineDirectory(const std::string& path) : path_(path) { remove(); }
    ~MachineDirectory() { remove(); }
    const std::string& path() const { return path_; }

private:
    void remove() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string path_;
};

// A key of the 64-bit view, written as a 64-bit installer writes it, which a
// 32-bit program does not see in its own view; gone again with the case.
class SixtyFourBitKey {
public:
    explicit SixtyFourBitKey(const std::string& path) : path_(path) { remove(); }
    ~SixtyFourBitKey() { remove(); }
    bool set(const std::string& subkey, const char* name, const std::string& value) {
        HKEY key;
        std::string path = subkey.empty() ? path_ : path_ + "\\" + subkey;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                            KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return false;
        LONG status = RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)value.c_str(),
                                     (DWORD)value.size() + 1);
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }

private:
    void remove() { removeTree(path_); }
    static void removeTree(const std::string& path) {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
            ERROR_SUCCESS)
            return;
        std::vector<std::string> children;
        char name[256];
        for (DWORD i = 0;; ++i) {
            DWORD length = sizeof name;
            if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            children.push_back(name);
        }
        RegCloseKey(key);
        for (const std::string& child : children) removeTree(path + "\\" + child);
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), KEY_WOW64_64KEY, 0);
    }
    std::string path_;
};

std::string longPathName(const std::string& path) {
    char buffer[MAX_PATH + 1];
    DWORD length = GetLongPathNameA(path.c_str(), buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return "";
    return std::string(buffer, length);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string withSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// A Java of today in `home`: its launchers and the release file its
// installer writes.
void layTodaysRuntime(const std::string& home, const std::string& version) {
    for (const char* program : {"java.exe", "javaw.exe"}) layFakeJvm(home + "\\bin", program, version);
    writeFile(home + "\\release", "JAVA_VERSION=\"" + version + "\"\r\n");
}

class ShippedLauncher : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fileExistsOnDisk(launcherPath())) << launcherPath();
        // The table means the Windows the stage booted.
        const std::string meant = variable("PND_X86_WINDOWS");
        ASSERT_TRUE(meant == "win64" || meant == "win32") << "PND_X86_WINDOWS=" << meant;
        ASSERT_EQ(meant == "win64", sixtyFourBitWindows());
    }
    std::string layOutSet(const std::string& directory, const std::string& extraLines = "") {
        EXPECT_TRUE(laySampleSet(directory, extraLines));
        return directory;
    }

    ScratchDirectory scratch;
    TestRegistry registry;
    LauncherProcess launcher;
};

// A set in a directory with a blank, started in place by its own copy of the
// launcher, its start directory elsewhere, on a machine with a registered
// JRE 1.2.2: the status window shows the wait text, the runtime is proven by
// the test class, registered again and runs the installer; the logs reach
// the start directory, and the release's cleanup.exe, handed the set in its
// 8.3 form, removes the set's files and nothing else.
TEST_F(ShippedLauncher, ATypicalRunProvesRegistersStartsTheInstallerAndHandsOver) {
    const std::string set = layOutSet(scratch.file("Pindora Set"));
    const std::string start = scratch.file("start");
    ASSERT_TRUE(makeDirectories(start));
    copyFileBytes(windowsPath(PND_CLEANUP), set + "\\cleanup.exe");
    copyFileBytes(launcherPath(), set + "\\pndlaunch.exe");
    writeFile(set + "\\startdir.txt", start + "\r\n");
    writeFile(scratch.file("beside.txt"), "the user's");
    std::set<std::string> setFiles = directoryEntries(set);
    const std::string home = scratch.file("jre122");
    layJvmHome(home, "1.2.2");
    registerCurrent(registry, RuntimeKey, "1.2", home, "2");

    // The text counts only when the dialog was still there after the read:
    // a read while the window goes away gives nothing to compare.
    std::string waitText;
    launcher.startCopy(set + "\\pndlaunch.exe");
    EXPECT_EQ(std::vector<std::string>{}, runToEnd(launcher, set, "", [&] {
                  HWND dialog = statusDialogOf(launcher.id());
                  if (!waitText.empty() || !dialog || !IsWindowVisible(dialog)) return;
                  std::string text = controlText(dialog, 106);
                  if (IsWindow(dialog)) waitText = text;
              }));
    EXPECT_EQ(WaitText, waitText);
    EXPECT_EQ(0u, launcher.exitCode());

    std::vector<FakeJvmTestRun> runs = readFakeJvmTestRuns(home + "\\bin");
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ("javaw.exe -cp . TestJvm \"" + set + "\"", runs[0].commandLine);
    std::vector<FakeJvmStart> starts = readFakeJvmStarts(home + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller", starts[0].commandLine);
    EXPECT_FALSE(starts[0].classpathSet);
    EXPECT_EQ(0, _stricmp(set.c_str(), starts[0].currentDirectory.c_str()))
        << starts[0].currentDirectory;
    EXPECT_EQ("nativeJvmHomeDir=" + withSlashes(home) + "\r\nnativeJvmInstalled=false\r\n",
              starts[0].nativeProperties);

    // Registered again, under the home in lower case as the launcher writes it.
    std::string value;
    EXPECT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey + "\\1.2", "JavaHome", &value));
    EXPECT_EQ(lower(home), value);

    // The hand-off: cleanup.exe removes what the set held (the directory
    // too, where it holds nothing else); the logs stay in the start
    // directory and the user's file beside the set stays.
    setFiles.insert({"__cleanup.exe", "native.properties", "jinstall.sem", "__pndinstall.sem",
                     "__pndshow.sem", "errors.log"});
    EXPECT_TRUE(waitUntil([&] {
        for (const std::string& name : setFiles)
            if (fileExistsOnDisk(set + "\\" + name)) return false;
        return true;
    }, 120)) << "left in the set: " << directoryEntries(set).size();
    EXPECT_FALSE(fileExistsOnDisk(start + "\\cleanup.log")) << readFile(start + "\\cleanup.log");
    EXPECT_EQ("the user's", readFile(scratch.file("beside.txt")));
    EXPECT_TRUE(fileExistsOnDisk(home + "\\bin\\java.exe"));
}

// Quiet mode into Program Files with a Java 17 registered as today's
// installers register it, beside a Java 9: no window at all, the destination
// reaches the installer whole, the newest runtime is taken. On 64-bit Windows
// the Java 17 lies in the 64-bit view only, as its 64-bit installer writes
// it, which the 32-bit launcher reads beside its own view, and the Java 9 in
// the 32-bit view is not taken; on 32-bit Windows both lie in the one view
// there is, each named once.
TEST_F(ShippedLauncher, QuietModeIntoProgramFilesTakesTodaysNewestRuntime) {
    const std::string set = layOutSet(scratch.file("set"));
    writeFile(set + "\\jinstall.log", "");
    const std::string jdkKey = "SOFTWARE\\JavaSoft\\JDK";
    // Made first: on 32-bit Windows the 64-bit view is the one view.
    SixtyFourBitKey sixtyFour(jdkKey);
    const std::string java9 = scratch.file("jdk-9.0.4"), java17 = scratch.file("jdk-17.0.2");
    layTodaysRuntime(java9, "9.0.4");
    layTodaysRuntime(java17, "17.0.2");
    registry.set(Hive::LocalMachine, jdkKey + "\\9.0.4", "JavaHome", java9);
    if (sixtyFourBitWindows()) {
        ASSERT_TRUE(sixtyFour.set("", "CurrentVersion", "17"));
        ASSERT_TRUE(sixtyFour.set("17.0.2", "JavaHome", java17));
    } else {
        registry.set(Hive::LocalMachine, jdkKey, "CurrentVersion", "17");
        registry.set(Hive::LocalMachine, jdkKey + "\\17.0.2", "JavaHome", java17);
    }

    bool anyShown = false;
    EXPECT_EQ(std::vector<std::string>{},
              runToEnd(launcher, set, "-q \"C:\\Program Files\\Acme App\"", [&] {
                  for (HWND window : topLevelWindows(launcher.id()))
                      if (IsWindowVisible(window)) anyShown = true;
              }));
    EXPECT_FALSE(anyShown);
    EXPECT_EQ(0u, launcher.exitCode());

    EXPECT_TRUE(readFakeJvmStarts(java9 + "\\bin").empty());
    EXPECT_TRUE(readFakeJvmTestRuns(java9 + "\\bin").empty());
    EXPECT_FALSE(readFakeJvmTestRuns(java17 + "\\bin").empty());
    std::vector<FakeJvmStart> starts = readFakeJvmStarts(java17 + "\\bin");
    ASSERT_EQ(1u, starts.size());
    // The search of today's runtimes takes the home's java.exe, and the installer starts on it.
    EXPECT_EQ("java.exe -cp install.jar SampleInstaller -q \"C:\\Program Files\\Acme App\"",
              starts[0].commandLine);
    EXPECT_EQ("C:\\Program Files\\Acme App", starts[0].arguments.back());

    const std::string trace = readFile(set + "\\jinstall.log");
    EXPECT_TRUE(contains(trace, "Found current Java runtime: " + java17 + "\\bin\\java.exe"))
        << trace;
    const std::string named = "runtime home in HKEY_LOCAL_MACHINE\\" + jdkKey;
    const std::string view17 = sixtyFourBitWindows() ? " (64-bit view): " : " (32-bit view): ";
    EXPECT_EQ(1, occurrences(trace, named + "\\17.0.2" + view17 + java17)) << trace;
    EXPECT_EQ(1, occurrences(trace, named + "\\9.0.4 (32-bit view): " + java9)) << trace;
    EXPECT_EQ(sixtyFourBitWindows(), contains(trace, "64-bit view")) << trace;
}

// No control file: the error box says so, errors.log keeps it, nothing starts,
// and the run ends with 1.
TEST_F(ShippedLauncher, WithoutAControlFileTheErrorBoxAndErrorsLogSaySo) {
    const std::string set = layOutSet(scratch.file("set"));
    fs::remove(set + "\\pnd.control");
    std::vector<std::string> boxes = runToEnd(launcher, set, "");
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(errorBoxText("Unable to open pnd.control"), boxes[0]);
    EXPECT_TRUE(contains(readFile(set + "\\errors.log"), "Unable to open pnd.control"))
        << readFile(set + "\\errors.log");
    EXPECT_FALSE(fileExistsOnDisk(set + "\\__pndinstall.sem"));
    EXPECT_EQ(1u, launcher.exitCode());
}

// No runtime on the machine: the set's own is installed by its
// self-extractor into the Program Files of a 32-bit program (C:\Program
// Files (x86) on 64-bit Windows), registered and started.
TEST_F(ShippedLauncher, WithoutARuntimeTheSetsOwnIsInstalledRegisteredAndStarted) {
    MachineDirectory installed(programFiles() + "\\JavaSoft");
    const std::string dir = installed.path() + "\\JRE1.1\\1.1.8";
    const std::string set = layOutSet(scratch.file("set"),
                                      "jvmSelfExtractor=jresetup.exe\njvmVersion=1.1.8\n");
    copyFileBytes(standinPath("fakeextractor"), set + "\\jresetup.exe");
    ScopedVariable jvm("PND_FAKEJVM", standinPath("fakejvm"));
    ScopedVariable version("PND_FAKEJVM_VERSION", "1.1.8");
    EXPECT_EQ(std::vector<std::string>{}, runToEnd(launcher, set, ""));
    EXPECT_EQ(0u, launcher.exitCode());

    std::vector<FakeJvmStart> starts = readFakeJvmStarts(dir + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller", starts[0].commandLine);
    EXPECT_EQ("nativeJvmHomeDir=" + withSlashes(dir) + "\r\nnativeJvmInstalled=true\r\n",
              starts[0].nativeProperties);
    std::string value;
    ASSERT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey, "CurrentVersion", &value));
    EXPECT_EQ("1.1", value);
    EXPECT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey + "\\1.1", "JavaHome", &value));
    EXPECT_EQ(lower(dir), value);
    // Not in the 64-bit programs' folder (each run starts from the booted prefix).
    if (sixtyFourBitWindows()) EXPECT_FALSE(fileExistsOnDisk("C:\\Program Files\\JavaSoft"));
}

// The sample set packed by the release's pndpack.exe behind its stub and
// signed by the release's signing step, started from the user's Downloads
// folder in quiet mode: the stub unpacks it into a new directory of the
// temporary directory, the launcher runs the installer there, and afterwards
// the unpacked set and its directory are gone, the user's file beside the
// packed file is still there.
TEST_F(ShippedLauncher, APackedSetFromDownloadsInstallsQuietlyAndLeavesNothingBehind) {
    const std::string packed = variable("PND_X86_PACKED");
    ASSERT_TRUE(fileExistsOnDisk(packed)) << "PND_X86_PACKED=" << packed;
    const std::string downloads = variable("USERPROFILE") + "\\Downloads";
    ASSERT_TRUE(makeDirectories(downloads));
    const std::string program = downloads + "\\acme-setup.exe";
    copyFileBytes(packed, program);
    writeFile(downloads + "\\notes.txt", "the user's");
    const std::string temporary = scratch.file("Temp");
    ASSERT_TRUE(makeDirectories(temporary));
    ScopedVariable tmp("TMP", temporary), temp("TEMP", temporary);
    const std::string home = scratch.file("jre122");
    layJvmHome(home, "1.2.2");
    registerCurrent(registry, RuntimeKey, "1.2", home, "2");

    launcher.startCopy(program);
    ASSERT_TRUE(launcher.start(downloads, "-q \"C:\\Program Files\\Acme App\""));
    bool shown = false;
    EXPECT_TRUE(waitUntil([&] {
        for (HWND window : topLevelWindows(launcher.id()))
            if (IsWindowVisible(window)) shown = true;
        return !launcher.running();
    }, 600));
    EXPECT_FALSE(shown);
    EXPECT_EQ(0u, launcher.exitCode()) << readFile(downloads + "\\unpack.log");

    std::vector<FakeJvmStart> starts = readFakeJvmStarts(home + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller -q \"C:\\Program Files\\Acme App\"",
              starts[0].commandLine);
    EXPECT_EQ(0u, starts[0].currentDirectory.find(temporary + "\\pnd")) << starts[0].currentDirectory;
    EXPECT_TRUE(waitUntil([&] { return directoryEntries(temporary).empty(); }, 120))
        << "left in the temporary directory: " << directoryEntries(temporary).size();
    EXPECT_EQ((std::set<std::string>{"acme-setup.exe", "notes.txt"}), directoryEntries(downloads));
    EXPECT_EQ("the user's", readFile(downloads + "\\notes.txt"));
    fs::remove(program);
    fs::remove(downloads + "\\notes.txt");
}

}  // namespace
