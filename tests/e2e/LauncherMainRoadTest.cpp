// The launcher's main road under Wine: a JVM found through the registry (or
// installed from the set's self-extractor), proven with the test class, the
// Java installer started on it, and the clean-up afterwards; in Java Plug-in
// mode the applet's page opened in the browser instead; the status window on
// the screen while the installer runs. The stand-in JVM records how the
// installer was started.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "e2e/Harness.h"
#include "shell/Launcher.h"
#include "support/Environment.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

#include <shellapi.h>  // after the <windows.h> of Harness.h

using namespace pnd::e2e;
using namespace pnd::testing;

namespace fs = std::filesystem;

namespace {

// Opens .html documents with the given program while it lives: the class is
// the test's own and goes whole, the extension gets its former class back.
class HtmlAssociation {
public:
    explicit HtmlAssociation(const std::string& program) {
        char value[256];
        LONG size = sizeof value;
        hadClass_ = RegQueryValueA(HKEY_CLASSES_ROOT, ".html", value, &size) == ERROR_SUCCESS;
        if (hadClass_) formerClass_.assign(value, strnlen(value, sizeof value));
        std::string command = "\"" + program + "\" \"%1\"";
        RegSetValueA(HKEY_CLASSES_ROOT, "PndEndToEndPage\\shell\\open\\command", REG_SZ,
                     command.c_str(), (DWORD)command.size());
        RegSetValueA(HKEY_CLASSES_ROOT, ".html", REG_SZ, "PndEndToEndPage",
                     (DWORD)strlen("PndEndToEndPage"));
    }
    ~HtmlAssociation() {
        if (hadClass_)
            RegSetValueA(HKEY_CLASSES_ROOT, ".html", REG_SZ, formerClass_.c_str(),
                         (DWORD)formerClass_.size());
        else
            RegDeleteTreeA(HKEY_CLASSES_ROOT, ".html");
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "PndEndToEndPage");
    }

private:
    bool hadClass_ = false;
    std::string formerClass_;
};

// An environment variable of this process, inherited by the launcher and
// what it starts, put back at the end.
using Variable = ScopedVariable;

std::string withSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// A directory of the machine outside the scratch directory, removed with
// what it holds before and after the case.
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

// The last argument of a command line, split by the rule Windows programs
// split theirs with.
std::string lastArgumentOf(const std::string& commandLine) {
    std::wstring wide(commandLine.begin(), commandLine.end());
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(wide.c_str(), &count);
    if (!arguments) return "<not split>";
    std::wstring last = count > 0 ? arguments[count - 1] : L"";
    LocalFree(arguments);
    return std::string(last.begin(), last.end());
}

class LauncherMainRoad : public ::testing::Test {
protected:
    std::string layOutSet(const std::string& extraControlLines = "",
                          const std::string& directory = "") {
        std::string set = directory.empty() ? scratch.file("set") : directory;
        EXPECT_TRUE(laySampleSet(set, extraControlLines));
        return set;
    }
    // A runtime registered as the machine's current JRE 1.1.
    std::string registerJvm() {
        std::string home = scratch.file("jre11");
        layJvmHome(home, "1.1.8");
        registerCurrent(registry, RuntimeKey, "1.1", home, "8");
        return home;
    }
    // Runs the launcher to its end; an error box on the way fails the case
    // with its text.
    void runToEnd(const std::string& set, const std::string& arguments,
                  const std::function<void()>& whileRunning = nullptr) {
        ASSERT_EQ(std::vector<std::string>{}, pnd::e2e::runToEnd(launcher, set, arguments, whileRunning))
            << "errors.log: " << readFile(set + "\\errors.log");
    }

    ScratchDirectory scratch;
    TestRegistry registry;
    LauncherProcess launcher;
};

TEST_F(LauncherMainRoad, TypicalRunStartsTheInstallerOnTheRegisteredJvm) {
    std::string set = layOutSet();
    std::string home = registerJvm();
    Variable classpath("CLASSPATH", "C:\\from\\the\\user");
    runToEnd(set, "");
    // The installer was started and has ended: the run succeeded.
    EXPECT_EQ(0u, launcher.exitCode());

    std::vector<FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(home + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller", starts[0].commandLine);
    EXPECT_FALSE(starts[0].classpathSet) << starts[0].classpath;
    EXPECT_TRUE(fs::equivalent(fs::path(set), fs::path(starts[0].currentDirectory)));
    ASSERT_TRUE(starts[0].hasNativeProperties);
    EXPECT_EQ("nativeJvmHomeDir=" + withSlashes(home) + "\r\nnativeJvmInstalled=false\r\n",
              starts[0].nativeProperties);

    // Afterwards: the run's own files are gone.
    for (const char* name : {"native.properties", "__pndinstall.sem", "__pndshow.sem",
                             "errors.log", "jinstall.sem"})
        EXPECT_FALSE(fileExistsOnDisk(set + "\\" + name)) << name;
}

// The usual temporary directory of older Windows: the test class is told the
// set's directory whole and proves the runtime, and the installer starts.
TEST_F(LauncherMainRoad, SetBelowADirectoryWithBlanksProvesTheJvmAndStartsTheInstaller) {
    MachineDirectory documents("C:\\Documents and Settings");
    const std::string directory = documents.path() + "\\User\\Temp\\set";
    std::string set = layOutSet("", directory);
    std::string home = registerJvm();
    runToEnd(set, "");
    EXPECT_EQ(0u, launcher.exitCode());

    std::vector<pnd::testing::FakeJvmTestRun> runs =
        pnd::testing::readFakeJvmTestRuns(home + "\\bin");
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ("javaw.exe -cp . TestJvm \"" + directory + "\"", runs[0].commandLine);
    std::vector<FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(home + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller", starts[0].commandLine);
    EXPECT_TRUE(fs::equivalent(fs::path(set), fs::path(starts[0].currentDirectory)));
}

// A set unpacked below a name in letters that the ANSI code page does not
// hold (a Cyrillic user name on a Western Windows): the launcher works in
// the directory's short name, which its ANSI calls can take.
TEST_F(LauncherMainRoad, SetInADirectoryTheCodePageCannotSpellRunsByItsShortName) {
    WideDirectory set = makeWideDirectory(scratch.path(), L"\x041F\x0430\x043A\x0435\x0442");
    ASSERT_FALSE(set.ansiName.empty());
    ASSERT_NE(std::string::npos, set.ansiName.find('~')) << set.ansiName;
    layOutSet("", set.ansiName);
    std::string home = registerJvm();
    ASSERT_EQ(std::vector<std::string>{}, pnd::e2e::runToEnd(launcher, set.name, ""))
        << "errors.log: " << readFile(set.ansiName + "\\errors.log");

    std::vector<pnd::testing::FakeJvmTestRun> runs =
        pnd::testing::readFakeJvmTestRuns(home + "\\bin");
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ("javaw.exe -cp . TestJvm " + set.ansiName, runs[0].commandLine);
    std::vector<FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(home + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller", starts[0].commandLine);
    EXPECT_TRUE(fs::equivalent(fs::path(set.ansiName), fs::path(starts[0].currentDirectory)));
    for (const char* name : {"native.properties", "__pndinstall.sem", "__pndshow.sem",
                             "errors.log", "jinstall.sem", "jinstall.log", "install.jar"})
        EXPECT_FALSE(fileExistsOnDisk(set.ansiName + "\\" + name)) << name;
}

// The quiet destination reaches the installer as one argument, with every
// word it holds.
TEST_F(LauncherMainRoad, QuietModeHandsTheWholeDestinationToTheInstaller) {
    const struct {
        const char* arguments;
        const char* destination;  // as the installer's command line ends
        const char* asTheInstallerReadsIt;
    } cases[] = {
        {"-q \"C:\\Program Files\\App\"", "\"C:\\Program Files\\App\"",
         "C:\\Program Files\\App"},
        {"-q \"C:\\My pre-qualified dir\"", "\"C:\\My pre-qualified dir\"",
         "C:\\My pre-qualified dir"},
        {"-q C:\\Apps\\my-quiz extra", "C:\\Apps\\my-quiz", "C:\\Apps\\my-quiz"},
        {"-q C:\\Target", "C:\\Target", "C:\\Target"},
        // The backslash before the closing quote is doubled, so that it
        // escapes no quote.
        {"-q \"C:\\Program Files\\Acme\\\"", "\"C:\\Program Files\\Acme\\\\\"",
         "C:\\Program Files\\Acme\\"},
    };
    std::string home = registerJvm();
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string set = layOutSet("", scratch.file("set" + std::to_string(++number)));
        fs::remove(home + "\\bin\\fakejvm.record");
        bool anyShown = false;
        runToEnd(set, c.arguments, [&] {
            HWND dialog = statusDialogOf(launcher.id());
            HWND mainWindow = mainWindowOf(launcher.id());
            if ((dialog && IsWindowVisible(dialog)) ||
                (mainWindow && IsWindowVisible(mainWindow)))
                anyShown = true;
        });
        EXPECT_FALSE(anyShown);
        EXPECT_EQ(0u, launcher.exitCode());
        std::vector<FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(home + "\\bin");
        ASSERT_EQ(1u, starts.size());
        EXPECT_EQ(std::string("javaw.exe -cp install.jar SampleInstaller -q ") + c.destination,
                  starts[0].commandLine);
        EXPECT_EQ(c.asTheInstallerReadsIt, lastArgumentOf(starts[0].commandLine));
    }
}

// A launcher started by its full path without quotes, from a directory whose
// name holds a letter from 0x80 up ("J\xF6rg" in code page 1252): its
// arguments are the words after the path, as Windows programs take them, and
// no part of the path is taken for one.
TEST_F(LauncherMainRoad, AnUnquotedProgramPathWithAnAccentedLetterKeepsItsArguments) {
    const struct {
        const char* directory;
        const char* arguments;
        bool quiet;
        const char* installerCommand;
    } cases[] = {
        {"J\xF6rg-quist", "C:\\Target", false, "javaw.exe -cp install.jar SampleInstaller"},
        {"J\xF6rg", "-q C:\\Target", true,
         "javaw.exe -cp install.jar SampleInstaller -q C:\\Target"},
    };
    std::string home = registerJvm();
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory);
        std::string copy = scratch.file(c.directory) + "\\pndlaunch.exe";
        ASSERT_TRUE(makeDirectories(scratch.file(c.directory)));
        copyFileBytes(launcherPath(), copy);
        launcher.startCopy(copy);
        std::string set = layOutSet("", scratch.file("set" + std::to_string(++number)));
        fs::remove(home + "\\bin\\fakejvm.record");
        bool anyShown = false;
        runToEnd(set, c.arguments, [&] {
            HWND dialog = statusDialogOf(launcher.id());
            if (dialog && IsWindowVisible(dialog)) anyShown = true;
        });
        EXPECT_EQ(!c.quiet, anyShown);
        std::vector<FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(home + "\\bin");
        ASSERT_EQ(1u, starts.size());
        EXPECT_EQ(c.installerCommand, starts[0].commandLine);
    }
}

TEST_F(LauncherMainRoad, WithoutJvmTheSelfExtractorInstallsRegistersAndStarts) {
    const std::string dir = "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.8";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    std::string set = layOutSet("jvmSelfExtractor=jresetup.exe\njvmVersion=1.1.8\n");
    copyFileBytes(pnd::testing::standinPath("fakeextractor"), set + "\\jresetup.exe");
    Variable jvm("PND_FAKEJVM", pnd::testing::standinPath("fakejvm"));
    Variable version("PND_FAKEJVM_VERSION", "1.1.8");
    runToEnd(set, "");

    std::vector<FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(dir + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_FALSE(starts[0].classpathSet);
    ASSERT_TRUE(starts[0].hasNativeProperties);
    EXPECT_EQ("nativeJvmHomeDir=" + withSlashes(dir) + "\r\nnativeJvmInstalled=true\r\n",
              starts[0].nativeProperties);
    std::string value;
    ASSERT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey, "CurrentVersion", &value));
    EXPECT_EQ("1.1", value);
    EXPECT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey + "\\1.1", "JavaHome", &value));
    EXPECT_EQ(lower(dir), value);
    fs::remove_all(dir, ignored);
}

// A self-extractor named with a directory of the set is started from there.
TEST_F(LauncherMainRoad, SelfExtractorInADirectoryOfTheSetIsStartedThere) {
    const std::string dir = "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.8";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    std::string set = layOutSet("jvmSelfExtractor=jre/jresetup.exe\njvmVersion=1.1.8\n");
    ASSERT_TRUE(makeDirectories(set + "\\jre"));
    copyFileBytes(pnd::testing::standinPath("fakeextractor"), set + "\\jre\\jresetup.exe");
    Variable jvm("PND_FAKEJVM", pnd::testing::standinPath("fakejvm"));
    runToEnd(set, "");

    std::vector<FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(dir + "\\bin");
    EXPECT_EQ(1u, starts.size());
    std::string value;
    EXPECT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey + "\\1.1", "JavaHome", &value));
    EXPECT_EQ(lower(dir), value);
    fs::remove_all(dir, ignored);
}

TEST_F(LauncherMainRoad, PluginModeOpensTheAppletPageInTheBrowserAfterTheBox) {
    const std::string url = "http://example.invalid/set/page.html";
    std::string set = layOutSet();
    writeFile(set + "\\pnd.control",
              "jvmName=Java Plug-in\njvmCommandName=java\njvmMinVersion=1.3\n"
              "jvmClasspathSwitch=-cp\nloaderClasspath=install.jar\n"
              "loaderJavaCommand=SampleInstaller\nappletUrl=" + url + "\n");
    writeFile(set + "\\page.html", "<html></html>");
    // A Plug-in 1.3.1 registered as the browsers' Java, with the files its
    // registration hands on.
    std::string home = scratch.file("plugin13");
    layJvmHome(home, "1.3.1");
    for (const char* name : {"NPJava32.dll", "ActPanel.dll", "beans.ocx"})
        writeFile(home + "\\bin\\" + name, std::string("placeholder ") + name);
    registry.set(Hive::LocalMachine, PluginKey, "CurrentVersion", "1.3");
    registry.set(Hive::LocalMachine, PluginKey + "\\1.3", "Home", home);
    registry.set(Hive::LocalMachine, PluginKey + "\\1.3", "MicroVersion", "1");
    HtmlAssociation html(pnd::testing::standinPath("fakebrowser"));
    // The registration puts ActPanel.dll into the Windows directory's System
    // folder, which every Windows has and a fresh Wine prefix lacks.
    char windows[MAX_PATH];
    UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    ASSERT_TRUE(length > 0 && length < sizeof windows);
    const std::string system = std::string(windows) + "\\System";
    std::error_code ignored;
    bool systemMade = !fs::exists(system, ignored) && makeDirectories(system);

    ASSERT_TRUE(launcher.start(set, ""));
    std::string boxText = dismissBox(launcher, "Pindora Installer");
    if (boxText.empty()) {
        HWND error = messageBoxOf(launcher.id(), "Pindora Installer: Error");
        ADD_FAILURE() << "no informational box; error box: "
                      << (error ? messageBoxText(error) : std::string("none")) << "\ntrace:\n"
                      << readFile(set + "\\jinstall.log");
    }
    EXPECT_EQ("Please exit your browser now to complete the configuration for this "
              "installation.\n\nMake sure you are connected to the Internet until the "
              "installation finishes.",
              boxText);
    ASSERT_TRUE(launcher.waitForEnd());
    EXPECT_EQ(0u, launcher.exitCode());

    EXPECT_EQ("fakebrowser.exe " + url + "\n",
              withoutCarriageReturns(readFile(set + "\\browserrecord.txt")));
    // The applet installs; no Java installer runs on the Plug-in.
    EXPECT_TRUE(pnd::testing::readFakeJvmStarts(home + "\\bin").empty());
    EXPECT_FALSE(pnd::testing::readFakeJvmTestRuns(home + "\\bin").empty());
    std::string value;
    EXPECT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey + "\\1.3", "JavaHome", &value));
    EXPECT_EQ(lower(home), value);
    for (const char* name : {"__pndinstall.sem", "__pndshow.sem", "errors.log"})
        EXPECT_FALSE(fileExistsOnDisk(set + "\\" + name)) << name;
    EXPECT_EQ("placeholder ActPanel.dll", readFile(system + "\\ActPanel.dll"));
    fs::remove(system + "\\ActPanel.dll", ignored);
    if (systemMade) fs::remove(system, ignored);
}

TEST_F(LauncherMainRoad, StatusWindowStaysUpWhileASlowInstallerRuns) {
    std::string set = layOutSet();
    std::string home = registerJvm();
    // The stand-in installer waits until the hold goes.
    std::string hold = home + "\\bin\\fakejvm.hold";
    writeFile(hold, "");
    ASSERT_TRUE(launcher.start(set, ""));
    ASSERT_TRUE(waitUntil(
        [&] {
            return fileExistsOnDisk(home + "\\bin\\fakejvm.holding") || !launcher.running() ||
                   messageBoxOf(launcher.id(), "Pindora Installer: Error") != nullptr;
        },
        120));
    ASSERT_TRUE(fileExistsOnDisk(home + "\\bin\\fakejvm.holding"))
        << "the installer did not start";

    HWND dialog = statusDialogOf(launcher.id());
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(WaitText, controlText(dialog, 106));

    // On the screen: the banner along the dialog's top edge and dark text on
    // the light face below it.
    DialogPixels seen = captureDialog(dialog, 10);
    ASSERT_TRUE(seen.captured) << "import could not take the screen";
    EXPECT_GT(seen.banner, (seen.width - 120) * 12 * 9 / 10) << seen.counts();
    EXPECT_GT(seen.darkText, 50) << seen.counts();
    // Still the installer's time: the dialog was not gone under the capture.
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_TRUE(launcher.running());

    DeleteFileA(hold.c_str());
    ASSERT_TRUE(launcher.waitForEnd());
    EXPECT_EQ(1u, pnd::testing::readFakeJvmStarts(home + "\\bin").size());
}

// The stand-in installer's window, when it is on the screen.
HWND visibleInstallerWindow() {
    HWND window = FindWindowA("PndStandInInstaller", nullptr);
    return window && IsWindowVisible(window) ? window : nullptr;
}

// Milliseconds until `condition` holds, looked at every 5 ms; -1 when it did
// not hold within `limit` milliseconds.
long millisecondsUntil(const std::function<bool()>& condition, long limit) {
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (;;) {
        bool held = condition();
        QueryPerformanceCounter(&now);
        long elapsed = (long)((now.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart);
        if (held) return elapsed;
        if (elapsed > limit) return -1;
        Sleep(5);
    }
}

// The status dialog bridges the time until the installer shows its own
// window, and goes as soon as it does; the installer runs on.
TEST_F(LauncherMainRoad, StatusDialogGivesWayWhenTheInstallersWindowAppears) {
    std::string set = layOutSet();
    std::string home = registerJvm();
    std::string hold = home + "\\bin\\fakejvm.hold";
    writeFile(hold, "");
    writeFile(home + "\\bin\\fakejvm.window", "1500");
    ASSERT_TRUE(launcher.start(set, ""));
    ASSERT_TRUE(waitUntil(
        [&] { return fileExistsOnDisk(home + "\\bin\\fakejvm.holding") || !launcher.running(); },
        120));
    HWND dialog = statusDialogOf(launcher.id());
    HWND mainWindow = mainWindowOf(launcher.id());
    ASSERT_TRUE(dialog && IsWindowVisible(dialog)) << "no status dialog before the installer's window";

    ASSERT_LE(0, millisecondsUntil([] { return visibleInstallerWindow() != nullptr; }, 60000))
        << "the installer's window did not come";
    long hidden = millisecondsUntil([&] { return !IsWindowVisible(dialog); }, 30000);
    EXPECT_LE(0, hidden) << "the status dialog stayed";
    // Generous: what a user sees as at once.
    EXPECT_GT(1000, hidden);
    // The main window follows; Wine without a window manager waits up to two
    // seconds for the dialog's window to be withdrawn before it goes on.
    EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(mainWindow); }, 10));
    EXPECT_TRUE(visibleInstallerWindow());
    EXPECT_TRUE(launcher.running());

    DeleteFileA(hold.c_str());
    ASSERT_TRUE(launcher.waitForEnd());
    EXPECT_EQ(0u, launcher.exitCode());
    EXPECT_EQ(1u, pnd::testing::readFakeJvmStarts(home + "\\bin").size());
}

// An installer that shows no window keeps the status dialog for the whole
// grace period, 201 messages (some 20 seconds of ticks), and no longer.
TEST_F(LauncherMainRoad, StatusDialogStaysForTheGracePeriodWhenTheInstallerShowsNoWindow) {
    std::string set = layOutSet();
    std::string home = registerJvm();
    std::string hold = home + "\\bin\\fakejvm.hold";
    writeFile(hold, "");
    ASSERT_TRUE(launcher.start(set, ""));
    ASSERT_TRUE(waitUntil(
        [&] { return fileExistsOnDisk(home + "\\bin\\fakejvm.holding") || !launcher.running(); },
        120));
    HWND dialog = statusDialogOf(launcher.id());
    ASSERT_TRUE(dialog && IsWindowVisible(dialog));

    // 201 messages are mostly ticks, which come 100 ms apart at the least; a
    // few other messages (painting, the worker's wake) shorten the period a
    // little, a loaded machine only stretches it.
    long hidden = millisecondsUntil([&] { return !IsWindowVisible(dialog); }, 120000);
    EXPECT_LE(15000, hidden);
    EXPECT_TRUE(launcher.running());

    DeleteFileA(hold.c_str());
    ASSERT_TRUE(launcher.waitForEnd());
}

TEST_F(LauncherMainRoad, TodaysRuntimeInTheOtherViewIsTakenInsteadOfTheBundledOne) {
    // The set brings its own runtime, which the launcher would install when
    // it found none.
    std::string set = layOutSet("jvmSelfExtractor=jresetup.exe\njvmVersion=1.1.8\n");
    copyFileBytes(pnd::testing::standinPath("fakeextractor"), set + "\\jresetup.exe");
    std::string extractorRecord = scratch.file("extractor.txt");
    Variable record("PND_FAKEEXTRACTOR_RECORD", extractorRecord);
    Variable javaHome("JAVA_HOME", "");
    // The machine's only runtime: a Java 17 of the other bitness, registered
    // as its installer does, in the view the launcher's process does not read
    // by itself.
    std::string home = scratch.file("jdk-17.0.2");
    for (const char* name : {"java.exe", "javaw.exe"})
        pnd::testing::layFakeJvm(home + "\\bin", name, "17.0.2");
    writeFile(home + "\\release", "JAVA_VERSION=\"17.0.2\"\r\n");
    const std::string jdkKey = "SOFTWARE\\Wow6432Node\\JavaSoft\\JDK";
    registry.set(Hive::LocalMachine, jdkKey, "CurrentVersion", "17");
    registry.set(Hive::LocalMachine, jdkKey + "\\17.0.2", "JavaHome", home);
    runToEnd(set, "");

    std::vector<FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(home + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller", starts[0].commandLine);
    ASSERT_TRUE(starts[0].hasNativeProperties);
    EXPECT_EQ("nativeJvmHomeDir=" + withSlashes(home) + "\r\nnativeJvmInstalled=false\r\n",
              starts[0].nativeProperties);
    // The bundled runtime was not installed, and nothing was registered.
    EXPECT_FALSE(fileExistsOnDisk(extractorRecord)) << readFile(extractorRecord);
    EXPECT_FALSE(registry.keyExists(Hive::LocalMachine, RuntimeKey));
    EXPECT_FALSE(registry.keyExists(Hive::LocalMachine, "SOFTWARE\\JavaSoft\\JDK"));
    std::string value;
    EXPECT_TRUE(registry.get(Hive::LocalMachine, jdkKey + "\\17.0.2", "JavaHome", &value));
    EXPECT_EQ(home, value);
    EXPECT_FALSE(fileExistsOnDisk(set + "\\errors.log"));
}

// A machine with five runtimes, registered as their installers do: Oracle's
// Java 8 runtime in the JavaSoft key of old runtimes, Oracle's JDKs 9 and 17 in
// the key of new ones, Adoptium's 11 and Microsoft's 21 in their own roots. A
// set that fits only 17 starts Java twice: the lookup of old runtimes proves
// its Java 8 as ever, and of today's runtimes only 17 is started, proven and
// given the installer.
TEST_F(LauncherMainRoad, OfFiveRuntimesOnlyTheOneThatFitsIsStarted) {
    std::string set = layOutSet("jvmMinVersion=17\njvmMaxVersion=17\n");
    Variable javaHome("JAVA_HOME", "");
    struct Runtime {
        const char* id;
        const char* version;
    } runtimes[] = {{"jre-1.8", "1.8.0_391"}, {"jdk-9.0.4", "9.0.4"}, {"jdk-11.0.21", "11.0.21"},
                    {"jdk-17.0.9", "17.0.9"}, {"jdk-21.0.1", "21.0.1"}};
    auto home = [&](const char* id) { return scratch.file(id); };
    for (const Runtime& runtime : runtimes) {
        layJvmHome(home(runtime.id), runtime.version);
        writeFile(home(runtime.id) + "\\release",
                  std::string("JAVA_VERSION=\"") + runtime.version + "\"\r\n");
    }
    const Hive LM = Hive::LocalMachine;
    registry.set(LM, RuntimeKey, "CurrentVersion", "1.8");
    for (const char* family : {"1.8", "1.8.0_391"}) {
        registry.set(LM, RuntimeKey + "\\" + family, "JavaHome", home("jre-1.8"));
        registry.set(LM, RuntimeKey + "\\" + family, "MicroVersion", "0");
    }
    const std::string jdk = "SOFTWARE\\JavaSoft\\JDK";
    registry.set(LM, jdk, "CurrentVersion", "17.0.9");
    registry.set(LM, jdk + "\\9.0.4", "JavaHome", home("jdk-9.0.4"));
    registry.set(LM, jdk + "\\17.0.9", "JavaHome", home("jdk-17.0.9"));
    registry.set(LM, "SOFTWARE\\Eclipse Adoptium\\JDK\\11.0.21.9\\hotspot\\MSI", "Path",
                 home("jdk-11.0.21") + "\\");
    registry.set(LM, "SOFTWARE\\Microsoft\\JDK\\21.0.1.12\\hotspot\\MSI", "Path",
                 home("jdk-21.0.1") + "\\");
    runToEnd(set, "");
    EXPECT_EQ(0u, launcher.exitCode());

    for (const Runtime& runtime : runtimes) {
        std::string bin = home(runtime.id) + "\\bin";
        bool old = std::string(runtime.id) == "jre-1.8", taken = std::string(runtime.id) == "jdk-17.0.9";
        EXPECT_EQ(old || taken ? 1u : 0u, pnd::testing::readFakeJvmTestRuns(bin).size())
            << runtime.id;
        std::vector<FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(bin);
        ASSERT_EQ(taken ? 1u : 0u, starts.size()) << runtime.id;
        if (taken) EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller", starts[0].commandLine);
    }
    // The one error line is the lookup of old runtimes' own: its Java 8 proof
    // reported a version out of range.
    EXPECT_EQ("Jvm isn't installed properly.\r\n",
              withoutTimestamps(readFile(set + "\\errors.log")));
}

}  // namespace
