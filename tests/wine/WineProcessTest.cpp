// Program starts, batch files, the environment children inherit, and threads,
// with real Windows processes.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "wine/WineSupport.h"

namespace pnd {
namespace {

// What wineechoargs recorded, or "" when it did not run.
std::string runEcho(const testing::ScratchDirectory& scratch, std::vector<const char*> argv,
                    const char* names = "") {
    // The child inherits this process's environment, so both variables must be in place before the
    // start. They stay set afterwards; the next call overwrites them.
    std::string output = scratch.file("echo.txt");
    SetEnvironmentVariableA("ECHOARGS_OUTPUT", output.c_str());
    SetEnvironmentVariableA("ECHOARGS_NAMES", names);
    // The vector is the function's own copy, so the terminator is added here and the caller's
    // list, such as a shared test parameter, stays without one.
    argv.push_back(nullptr);
    // Starts at a value that is not 0, so the check below proves that a successful start writes it
    // too.
    int error = -1;
    std::string program = testing::standinPath("wineechoargs");
    // SpawnWait returns only after the child has ended, so its record can be read at once. A fatal
    // assertion is not possible in a function that returns a value; after a failed start the
    // caller gets the empty record.
    EXPECT_EQ(0, platform::spawnProgram(platform::SpawnWait, program.c_str(), argv.data(), &error));
    EXPECT_EQ(0, error);
    return testing::readFile(output);
}

// One start and the whole text the child should record for it. The argv here has no closing null;
// runEcho adds it.
struct ArgumentCase {
    std::vector<const char*> argv;
    const char* expectedRecord;
};

// Joined with single blanks, no quotes added, then split again by the child's
// runtime: a blank inside an element makes two words, an empty element vanishes.
const ArgumentCase argumentCases[] = {
    {{"wineechoargs.exe"}, "commandline=wineechoargs.exe\nargc=1\nargv[0]=wineechoargs.exe\n"},
    {{"wineechoargs.exe", "-classpath", "C:\\My Set\\install.jar", "Main"},
     "commandline=wineechoargs.exe -classpath C:\\My Set\\install.jar Main\nargc=5\n"
     "argv[0]=wineechoargs.exe\nargv[1]=-classpath\nargv[2]=C:\\My\nargv[3]=Set\\install.jar\n"
     "argv[4]=Main\n"},
    {{"\"C:\\Java Home\\bin\\jrew.exe\"", "", "TestJvm"},
     "commandline=\"C:\\Java Home\\bin\\jrew.exe\"  TestJvm\nargc=2\n"
     "argv[0]=C:\\Java Home\\bin\\jrew.exe\nargv[1]=TestJvm\n"},
};

class WineSpawn : public ::testing::TestWithParam<ArgumentCase> {};

// The whole record is compared, so both the raw command line and its split are checked. In the
// third case the empty element leaves two blanks before TestJvm in the command line, yet argc is
// 2.
TEST_P(WineSpawn, ChildSeesJoinedCommandLine) {
    testing::ScratchDirectory scratch;
    EXPECT_EQ(GetParam().expectedRecord, runEcho(scratch, GetParam().argv));
}

INSTANTIATE_TEST_SUITE_P(Cases, WineSpawn, ::testing::ValuesIn(argumentCases),
                         [](const ::testing::TestParamInfo<ArgumentCase>& info) {
                             // A test name may hold only letters, digits and underscores, which
                             // the argument texts do not keep to. The index gives names such as
                             // Cases/WineSpawn.ChildSeesJoinedCommandLine/2.
                             return std::to_string(info.index);
                         });

TEST(WineSpawnFailure, MissingOrNotExecutableProgramGivesRuntimeErrno) {
    testing::ScratchDirectory scratch;
    // This file exists and fails only because of its content, which separates ENOEXEC from the two
    // ENOENT cases.
    testing::writeFile(scratch.file("notaprogram.exe"), "plain text, no program\r\n");
    struct {
        std::string program;
        int expectedErrno;
    } cases[] = {
        {scratch.file("missing.exe"), ENOENT},
        {scratch.file("nodir\\missing.exe"), ENOENT},
        {scratch.file("notaprogram.exe"), ENOEXEC},
    };
    for (const auto& c : cases) {
        // Both modes must report a program that cannot start, even the one that does not wait for
        // it: three programs in two modes make six starts.
        for (platform::SpawnMode mode : {platform::SpawnWait, platform::SpawnNoWait}) {
            const char* argv[] = {"x", nullptr};
            // Reset for each start, so an errno left by the start before cannot satisfy the check.
            int error = 0;
            EXPECT_EQ(-1, platform::spawnProgram(mode, c.program.c_str(), argv, &error)) << c.program;
            EXPECT_EQ(c.expectedErrno, error) << c.program;
        }
    }
}

TEST(WineSpawnNoWait, ReturnsAndChildRunsOnItsOwn) {
    testing::ScratchDirectory scratch;
    std::string output = scratch.file("echo.txt");
    // Set by hand because runEcho waits for its child, and here the call must return while the
    // child goes on by itself.
    SetEnvironmentVariableA("ECHOARGS_OUTPUT", output.c_str());
    SetEnvironmentVariableA("ECHOARGS_NAMES", "");
    // The name in argv[0] differs from the file that is started: the program path alone picks the
    // file.
    const char* argv[] = {"__cleanup.exe", scratch.path().c_str(), nullptr};
    std::string program = testing::standinPath("wineechoargs");
    int error = -1;
    // Fatal, since without a child the loop below would only use up its full time.
    ASSERT_EQ(0, platform::spawnProgram(platform::SpawnNoWait, program.c_str(), argv, &error));
    EXPECT_EQ(0, error);
    // At most 600 pauses of 50 ms, about 30 seconds, so a child that never writes fails the test
    // instead of hanging it.
    for (int i = 0; i < 600 && testing::readFile(output).find("argc=") == std::string::npos; ++i)
        Sleep(50);
    EXPECT_NE(std::string::npos, testing::readFile(output).find("argv[1]=" + scratch.path() + "\n"));
}

// The launcher removes CLASSPATH before it starts a JVM; the child must find
// it absent, not empty, whichever way it was set.
TEST(WineEnvironment, RemovedVariableIsAbsentInChild) {
    testing::ScratchDirectory scratch;
    ASSERT_TRUE(platform::putEnvironment("PND_SET_BY_RUNTIME=from the runtime"));
    // Set past the platform layer, straight in the system's environment, so that the removal below
    // is tried on a variable putEnvironment never saw.
    ASSERT_TRUE(SetEnvironmentVariableA("PND_SET_BY_SYSTEM", "from the system"));
    EXPECT_STREQ("from the runtime", platform::getEnvironment("PND_SET_BY_RUNTIME"));
    // PND_NEVER_SET is the control: it shows how the record marks a variable that does not exist,
    // the same mark the removed ones must get later.
    std::string record = runEcho(scratch, {"echo"}, "PND_SET_BY_RUNTIME;PND_SET_BY_SYSTEM;PND_NEVER_SET");
    EXPECT_NE(std::string::npos, record.find("env PND_SET_BY_RUNTIME=from the runtime\n")) << record;
    EXPECT_NE(std::string::npos, record.find("env PND_SET_BY_SYSTEM=from the system\n")) << record;
    EXPECT_NE(std::string::npos, record.find("env PND_NEVER_SET absent\n")) << record;

    // Nothing after the equals sign means removal, not an empty value.
    EXPECT_TRUE(platform::putEnvironment("PND_SET_BY_RUNTIME="));
    EXPECT_TRUE(platform::putEnvironment("PND_SET_BY_SYSTEM="));
    EXPECT_EQ(nullptr, platform::getEnvironment("PND_SET_BY_RUNTIME"));
    // A new child is needed, because a process gets its environment when it starts.
    record = runEcho(scratch, {"echo"}, "PND_SET_BY_RUNTIME;PND_SET_BY_SYSTEM");
    EXPECT_NE(std::string::npos, record.find("env PND_SET_BY_RUNTIME absent\n")) << record;
    EXPECT_NE(std::string::npos, record.find("env PND_SET_BY_SYSTEM absent\n")) << record;
    // Removing what is not there is no failure.
    EXPECT_TRUE(platform::putEnvironment("PND_NEVER_SET="));
    EXPECT_FALSE(platform::putEnvironment("no equals sign"));
}

TEST(WineBatchFile, RunsThroughCommandInterpreterAndWaits) {
    testing::ScratchDirectory scratch;
    // The second batch file has blanks in its directory and its name, so its path must reach the
    // command interpreter as one word.
    ASSERT_TRUE(CreateDirectoryA(scratch.file("My Set").c_str(), NULL));
    for (const std::string& batch : {scratch.file("__pndlaunch.bat"), scratch.file("My Set\\run it.bat")}) {
        std::string marker = scratch.file("marker.txt");
        // Both passes use the same marker; one left by the first would let the second pass without
        // running.
        DeleteFileA(marker.c_str());
        // No blank stands before the redirection, since echo would write it as well and the marker
        // would no longer be exactly "ran" and a line end.
        testing::writeFile(batch, "@echo off\r\necho ran> \"" + marker + "\"\r\n");
        int error = -1;
        EXPECT_EQ(0, platform::runBatchFile(batch.c_str(), &error)) << batch;
        EXPECT_EQ(0, error);
        // Waited for: the batch file's work is done when the call returns.
        EXPECT_EQ("ran\r\n", testing::readFile(marker)) << batch;
    }
}

TEST(WineBatchFile, MissingInterpreterGivesMissingProgram) {
    testing::ScratchDirectory scratch;
    // The batch file does exist, so the ENOENT below can only be about the interpreter.
    testing::writeFile(scratch.file("x.bat"), "@echo off\r\n");
    char saved[1024];
    DWORD length = GetEnvironmentVariableA("COMSPEC", saved, sizeof saved);
    ASSERT_TRUE(platform::putEnvironment(("COMSPEC=" + scratch.file("nosuch.exe")).c_str()));
    int error = 0;
    EXPECT_EQ(-1, platform::runBatchFile(scratch.file("x.bat").c_str(), &error));
    EXPECT_EQ(ENOENT, error);
    // The length is 0 when the variable was not set, and at least the buffer size when the value
    // did not fit. Only between the two does the buffer hold the whole value to put back.
    if (length > 0 && length < sizeof saved)
        platform::putEnvironment(("COMSPEC=" + std::string(saved)).c_str());
}

TEST(WineThread, RunsBodyAndReportsItsEnd) {
    // Manual reset and not signalled at first: the worker is held until SetEvent, so the check
    // that it is unfinished does not depend on timing.
    HANDLE release = CreateEventA(NULL, TRUE, FALSE, NULL);
    struct Work {
        HANDLE release;
        std::atomic<int> ran;
    } work{release, {0}};
    // The lambda captures nothing and so converts to a plain function pointer; what it works on
    // comes through the argument. That object is on this stack and has to outlive the thread.
    platform::Thread* thread = platform::startThread(
        [](void* argument) {
            Work* w = static_cast<Work*>(argument);
            WaitForSingleObject(w->release, INFINITE);
            w->ran = 1;
        },
        &work);
    ASSERT_NE(nullptr, thread);
    EXPECT_FALSE(platform::threadFinished(thread));  // it waits for the event
    SetEvent(release);
    // Up to 2000 pauses of 10 ms, about 20 seconds.
    for (int i = 0; i < 2000 && !platform::threadFinished(thread); ++i) platform::sleepMilliseconds(10);
    EXPECT_TRUE(platform::threadFinished(thread));
    EXPECT_EQ(1, work.ran);
    platform::releaseThread(thread);
    CloseHandle(release);
}

// The program the worker waits for, seen from another thread: only the
// windows of a watched start count, only visible ones, and only while it runs.
struct WaitedStart {
    platform::SpawnMode mode;
    std::string program;
    int result;
};

// Thread body: spawnProgram blocks here until the program ends, which leaves the test's thread
// free to look at its windows. The result may be read only after the thread has been waited for.
void startAndWait(void* argument) {
    WaitedStart* start = static_cast<WaitedStart*>(argument);
    const char* argv[] = {"javaw.exe", "-cp", "install.jar", "Main", nullptr};
    int error = 0;
    start->result = platform::spawnProgram(start->mode, start->program.c_str(), argv, &error);
}

// Searches by window class across all processes, without the platform layer, so it can confirm
// that a window is up even where watchedProgramShowsWindow must say no.
bool installerWindowVisible() {
    HWND window = FindWindowA("PndStandInInstaller", NULL);
    return window && IsWindowVisible(window);
}

TEST(WineWatchedProgram, OnlyAWatchedStartsVisibleWindowIsSeen) {
    const struct {
        platform::SpawnMode mode;
        bool showsWindow;
        bool seen;
    } cases[] = {
        {platform::SpawnWaitWatched, true, true},
        {platform::SpawnWait, true, false},
        {platform::SpawnWaitWatched, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.showsWindow ? " with window" : " without"));
        testing::ScratchDirectory scratch;
        std::string bin = scratch.file("bin");
        WaitedStart start = {c.mode, testing::layFakeJvm(bin, "javaw.exe", "17"), -1};
        testing::writeFile(bin + "\\fakejvm.hold", "");
        if (c.showsWindow) testing::writeFile(bin + "\\fakejvm.window", "0");
        EXPECT_FALSE(platform::watchedProgramShowsWindow());

        platform::Thread* waiter = platform::startThread(startAndWait, &start);
        ASSERT_NE(nullptr, waiter);
        // Up to 6000 pauses of 10 ms, about a minute, until the program holds and, where one is
        // expected, its window is visible.
        for (int i = 0; i < 6000; ++i) {
            if (testing::fileExistsOnDisk(bin + "\\fakejvm.holding") &&
                (!c.showsWindow || installerWindowVisible()))
                break;
            Sleep(10);
        }
        // All three observations are taken while the program is held and only checked after the
        // thread has ended. A fatal check before that would leave the test while the thread still
        // uses start.
        bool running = testing::fileExistsOnDisk(bin + "\\fakejvm.holding");
        bool windowVisible = installerWindowVisible();
        bool seen = platform::watchedProgramShowsWindow();

        DeleteFileA((bin + "\\fakejvm.hold").c_str());
        ASSERT_TRUE(platform::waitForThread(waiter, 60000));
        platform::releaseThread(waiter);
        // Without a running program and the expected window state, an answer of "not seen" would
        // prove nothing. In the SpawnWait case the window is visible and must still not be seen.
        ASSERT_TRUE(running);
        ASSERT_EQ(c.showsWindow, windowVisible);
        EXPECT_EQ(c.seen, seen);
        EXPECT_EQ(0, start.result);
        EXPECT_FALSE(platform::watchedProgramShowsWindow());
    }
}

}  // namespace
}  // namespace pnd
