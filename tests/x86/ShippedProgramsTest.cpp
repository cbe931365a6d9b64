// The shipped 32-bit launcher, signed as the release makes it, in a 32-bit
// Windows (Wine in an i386 root, under user-mode emulation): the few runs
// that show whether the 32-bit program works at all, checked from outside as
// the 64-bit end-to-end cases check the Windows build. Every process start
// costs many seconds under emulation, so each case carries several checks.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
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

const char ErrorCaption[] = "Pindora Installer: Error";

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

class ShippedLauncher : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fileExistsOnDisk(launcherPath())) << launcherPath();
        // The table means the 32-bit Windows: a 64-bit one would also run
        // the program, but not show what this table is for.
        SYSTEM_INFO system;
        GetNativeSystemInfo(&system);
        ASSERT_EQ(PROCESSOR_ARCHITECTURE_INTEL, system.wProcessorArchitecture);
    }
    std::string layOutSet(const std::string& directory, const std::string& extraLines = "") {
        EXPECT_TRUE(laySampleSet(directory, extraLines));
        return directory;
    }

    ScratchDirectory scratch;
    TestRegistry registry;
    LauncherProcess launcher;
};

// A set unpacked below the profile directory of older Windows, started from
// elsewhere, on a machine with a registered JRE 1.2.2: the status window
// shows the wait text, the runtime is proven by the test class, registered
// again, and runs the installer; afterwards the set's files are gone, the
// logs are in the start directory and the clean-up program has the set.
TEST_F(ShippedLauncher, ATypicalRunProvesRegistersStartsTheInstallerAndHandsOver) {
    MachineDirectory documents("C:\\Documents and Settings\\Tester");
    const std::string set = layOutSet(documents.path() + "\\Local Settings\\Temp\\Pindora Set");
    const std::string start = scratch.file("start");
    ASSERT_TRUE(makeDirectories(start));
    copyFileBytes(standinPath("fakecleanup"), set + "\\cleanup.exe");
    writeFile(set + "\\startdir.txt", start + "\r\n");
    const std::string home = scratch.file("jre122");
    layJvmHome(home, "1.2.2");
    registerCurrent(registry, RuntimeKey, "1.2", home, "2");

    std::string waitText;
    bool shown = false;
    EXPECT_EQ(std::vector<std::string>{}, runToEnd(launcher, set, "", [&] {
                  HWND dialog = statusDialogOf(launcher.id());
                  if (!dialog || !IsWindowVisible(dialog)) return;
                  shown = true;
                  waitText = controlText(dialog, 106);
              }));
    EXPECT_TRUE(shown);
    EXPECT_EQ(WaitText, waitText);
    EXPECT_EQ(0u, launcher.exitCode());

    std::vector<FakeJvmTestRun> runs = readFakeJvmTestRuns(home + "\\bin");
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ("javaw.exe -cp . TestJvm \"" + set + "\"", runs[0].commandLine);
    std::vector<FakeJvmStart> starts = readFakeJvmStarts(home + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller", starts[0].commandLine);
    EXPECT_FALSE(starts[0].classpathSet);
    EXPECT_TRUE(fs::equivalent(fs::path(set), fs::path(starts[0].currentDirectory)));
    EXPECT_EQ("nativeJvmHomeDir=" + withSlashes(home) + "\r\nnativeJvmInstalled=false\r\n",
              starts[0].nativeProperties);

    // Registered again: the runtime library of a 1.2 runtime started as java.
    std::string value;
    EXPECT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey + "\\1.2", "RuntimeLib", &value));
    EXPECT_EQ(home + "\\bin\\classic\\jvm.dll", value);

    for (const char* name : {"pnd.control", "TestJvm.class", "readme.txt", "install.jar",
                             "native.properties", "__pndinstall.sem", "__pndshow.sem",
                             "jinstall.sem", "jinstall.log", "errors.log", "startdir.txt"})
        EXPECT_FALSE(fileExistsOnDisk(set + "\\" + name)) << name;
    // The hand-off: the copy gets the set in a form without blanks.
    std::string record;
    waitUntil([&] { return !(record = readFile(set + "\\cleanup-record.txt")).empty(); }, 60);
    const std::string name = "__cleanup.exe ";
    ASSERT_EQ(0u, record.rfind(name, 0)) << record;
    std::string argument = record.substr(name.size());
    if (!argument.empty() && argument.back() == '\n') argument.pop_back();
    EXPECT_FALSE(contains(argument, " ")) << argument;
    EXPECT_EQ(0, _stricmp(set.c_str(), longPathName(argument).c_str())) << argument;
}

// Quiet mode into Program Files: no window at all, the destination reaches
// the installer whole; the trace of a user who asked for one stays, and on a
// 32-bit Windows the search of today's runtimes reads the one registry view
// there is: a Java 17 beside a Java 9, the newer one taken.
TEST_F(ShippedLauncher, QuietModeIntoProgramFilesTakesTodaysNewestRuntimeFromTheOnlyView) {
    const std::string set = layOutSet(scratch.file("set"));
    writeFile(set + "\\jinstall.log", "");
    const std::string jdkKey = "SOFTWARE\\JavaSoft\\JDK";
    std::string homes[2];
    const char* versions[2] = {"9.0.4", "17.0.2"};
    for (int i = 0; i < 2; ++i) {
        homes[i] = scratch.file(std::string("jdk-") + versions[i]);
        for (const char* program : {"java.exe", "javaw.exe"})
            layFakeJvm(homes[i] + "\\bin", program, versions[i]);
        writeFile(homes[i] + "\\release", std::string("JAVA_VERSION=\"") + versions[i] + "\"\r\n");
        registry.set(Hive::LocalMachine, jdkKey + "\\" + versions[i], "JavaHome", homes[i]);
    }
    registry.set(Hive::LocalMachine, jdkKey, "CurrentVersion", "17");

    bool anyShown = false;
    EXPECT_EQ(std::vector<std::string>{},
              runToEnd(launcher, set, "-q \"C:\\Program Files\\Acme App\"", [&] {
                  for (HWND window : topLevelWindows(launcher.id()))
                      if (IsWindowVisible(window)) anyShown = true;
              }));
    EXPECT_FALSE(anyShown);
    EXPECT_EQ(0u, launcher.exitCode());

    EXPECT_TRUE(readFakeJvmStarts(homes[0] + "\\bin").empty());
    std::vector<FakeJvmStart> starts = readFakeJvmStarts(homes[1] + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller -q \"C:\\Program Files\\Acme App\"",
              starts[0].commandLine);

    const std::string trace = readFile(set + "\\jinstall.log");
    EXPECT_TRUE(contains(trace, "Found current Java runtime: " + homes[1] + "\\bin\\javaw.exe"))
        << trace;
    // One view: each home is named once, in the 32-bit view, never in a 64-bit one.
    EXPECT_EQ(1, occurrences(trace, "runtime home in HKEY_LOCAL_MACHINE\\" + jdkKey +
                                        "\\17.0.2 (32-bit view): " + homes[1]))
        << trace;
    EXPECT_FALSE(contains(trace, "64-bit view")) << trace;
}

// No control file: the error box says so, errors.log keeps it, nothing starts.
TEST_F(ShippedLauncher, WithoutAControlFileTheErrorBoxAndErrorsLogSaySo) {
    const std::string set = layOutSet(scratch.file("set"));
    fs::remove(set + "\\pnd.control");
    std::vector<std::string> boxes = runToEnd(launcher, set, "");
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(errorBoxText("Unable to open control file"), boxes[0]);
    EXPECT_TRUE(contains(readFile(set + "\\errors.log"), "Unable to open file pnd.control"))
        << readFile(set + "\\errors.log");
    EXPECT_FALSE(fileExistsOnDisk(set + "\\__pndinstall.sem"));
    EXPECT_EQ(1u, launcher.exitCode());
}

// No runtime on the machine: the set's own is installed by its
// self-extractor into Program Files, registered and started.
TEST_F(ShippedLauncher, WithoutARuntimeTheSetsOwnIsInstalledRegisteredAndStarted) {
    MachineDirectory installed("C:\\Program Files\\JavaSoft\\JRE1.1");
    const std::string dir = installed.path() + "\\1.1.8";
    const std::string set = layOutSet(scratch.file("set"),
                                      "jvmSelfExtractor=jresetup.exe\njvmVersion=1.1.8\n");
    copyFileBytes(standinPath("fakeextractor"), set + "\\jresetup.exe");
    ScopedVariable jvm("PND_FAKEJVM", standinPath("fakejvm"));
    ScopedVariable version("PND_FAKEJVM_VERSION", "1.1.8");
    EXPECT_EQ(std::vector<std::string>{}, runToEnd(launcher, set, ""));

    std::vector<FakeJvmStart> starts = readFakeJvmStarts(dir + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller", starts[0].commandLine);
    EXPECT_TRUE(contains(starts[0].nativeProperties, "nativeJvmInstalled=true"))
        << starts[0].nativeProperties;
    std::string value;
    ASSERT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey, "CurrentVersion", &value));
    EXPECT_EQ("1.1", value);
}

// The sample set packed by the release's pndpack.exe behind its stub, started
// from the desktop: the stub unpacks it with the system's cabinet.dll into a
// new directory of the temporary directory, the launcher runs the installer
// there, and the release's cleanup.exe leaves nothing of it behind.
TEST_F(ShippedLauncher, APackedSetUnpacksInstallsAndLeavesNothingBehind) {
    const std::string set = layOutSet(scratch.file("set"));
    const std::string packed = scratch.file("setup.exe");
    ASSERT_EQ(0, runAndWait(windowsPath(PND_PACKER), "pndpack " + set + " " + packed, scratch.path(), 600));
    const std::string start = scratch.file("Desktop");
    const std::string temporary = scratch.file("Local Settings\\Temp");
    ASSERT_TRUE(makeDirectories(start));
    ASSERT_TRUE(makeDirectories(temporary));
    ScopedVariable tmp("TMP", temporary), temp("TEMP", temporary);
    const std::string home = scratch.file("jre122");
    layJvmHome(home, "1.2.2");
    registerCurrent(registry, RuntimeKey, "1.2", home, "2");

    launcher.startCopy(packed);
    ASSERT_TRUE(launcher.start(start, ""));
    ASSERT_TRUE(launcher.waitForEnd(1800));
    EXPECT_EQ(0u, launcher.exitCode()) << readFile(start + "\\unpack.log");
    std::vector<FakeJvmStart> starts = readFakeJvmStarts(home + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller", starts[0].commandLine);
    EXPECT_EQ(0u, starts[0].currentDirectory.find(temporary + "\\pnd")) << starts[0].currentDirectory;
    EXPECT_TRUE(waitUntil([&] { return fs::is_empty(temporary); }, 600)) << temporary;
}

}  // namespace
