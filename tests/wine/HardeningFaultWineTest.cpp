// Faults that Windows decides: files that another program holds open. When
// another program (a virus scanner, an indexer) holds __pnd.control open
// without sharing delete, the rewrite of the control file can write it and
// delete pnd.control, but not rename the copy onto that name: the copy's text
// must come back under the control file's name. An errors.log that another
// program locked cannot be written at all.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "../unit/RunTestSupport.h"
#include "platform/platform.h"
#include "security/SecurityFiles.h"
#include "shell/Launcher.h"
#include "shell/LauncherState.h"
#include "support/BoxRecorder.h"
#include "util/FileHelpers.h"
#include "wine/WineSupport.h"

namespace pnd {
namespace testing {
namespace {

// A handle of "another program" on a file, closed at the end of its scope.
class HeldFile {
public:
    HeldFile(const std::string& path, DWORD share, DWORD access = GENERIC_READ)
        : handle_(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() { release(); }
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void release() {
        if (held()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

TEST(HardeningFaultWine, ControlFileWhoseCopyIsHeldIsCopiedBackAndLoads) {
    ScratchDirectory dir;
    writeFile(dir.file("jinstall.log"), "");
    writeFile(dir.file("pnd.control"), "jvmVersion=1.3\njvmName=Sample\n");
    writeFile(dir.file("__pnd.control"), "left by an earlier run\n");
    HeldFile other(dir.file("__pnd.control"), FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(other.held());

    Installation config;
    bool loaded = false;
    std::vector<RecordedBox> shown;
    {
        BoxRecorder boxes;
        loaded = loadControlFile(config);
        shown = boxes.boxes();
    }
    bool copyStayedWhileHeld = fileExistsOnDisk(dir.file("__pnd.control"));
    other.release();

    EXPECT_TRUE(loaded);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(fileExistsOnDisk(dir.file("errors.log")));
    EXPECT_EQ("Sample", configurationOf(config)["jvmName"]);
    EXPECT_EQ("1.3", configurationOf(config)["jvmVersion"]);
    // The control file is back under its name, converted; the held copy could
    // not be deleted and keeps the same text.
    EXPECT_EQ("jvmVersion=1.3\r\njvmName=Sample\r\n", readFile(dir.file("pnd.control")));
    EXPECT_TRUE(copyStayedWhileHeld);
    EXPECT_EQ("jvmVersion=1.3\r\njvmName=Sample\r\n", readFile(dir.file("__pnd.control")));
}

// A source that exists but that another program holds without sharing its
// reading cannot be copied; the file it was to replace stays as it was.
TEST(HardeningFaultWine, CopyFromAFileAnotherProgramHoldsKeepsTheDestination) {
    ScratchDirectory dir;
    writeFile(dir.file("java.policy"), "grant { permission java.security.AllPermission; };");
    writeFile(dir.file("installed.policy"), "the machine's own policy");
    HeldFile other(dir.file("java.policy"), 0);
    ASSERT_TRUE(other.held());
    EXPECT_EQ(nullptr, platform::openBinaryFile("java.policy", "rb"));
    EXPECT_EQ(32ul, platform::lastSystemError());  // used by another program
    EXPECT_FALSE(copyFile("java.policy", "installed.policy"));
    EXPECT_EQ("the machine's own policy", readFile(dir.file("installed.policy")));
    EXPECT_FALSE(copyFile("java.policy", "new.policy"));
    EXPECT_FALSE(fileExistsOnDisk(dir.file("new.policy")));
}

// A file that another program writes but shares, as a log being written, is
// copied, to a new destination and over an old one.
TEST(HardeningFaultWine, CopyOfAFileAnotherProgramWritesAndSharesSucceeds) {
    ScratchDirectory dir;
    writeFile(dir.file("jinstall.log"), "a log that is still being written\n");
    writeFile(dir.file("copy.log"), "an older copy");
    HeldFile writer(dir.file("jinstall.log"), FILE_SHARE_READ | FILE_SHARE_WRITE,
                    GENERIC_READ | GENERIC_WRITE);
    ASSERT_TRUE(writer.held());
    EXPECT_TRUE(copyFile("jinstall.log", "new.log"));
    EXPECT_EQ("a log that is still being written\n", readFile(dir.file("new.log")));
    EXPECT_TRUE(copyFile("jinstall.log", "copy.log"));
    EXPECT_EQ("a log that is still being written\n", readFile(dir.file("copy.log")));
}

// The set checker cannot read a control file that another program holds
// without sharing: it says so, with the system's reason, and not that the set
// has none.
TEST(HardeningFaultWine, CheckerSaysWhyAHeldControlFileCannotBeRead) {
    ScratchDirectory dir;
    writeFile(dir.file("pnd.control"), "jvmName=JRE\n");
    HeldFile other(dir.file("pnd.control"), 0);
    ASSERT_TRUE(other.held());
    std::string output;
    int status = runCommand(quoted(builtPath(PND_CHECKER)) + " " + quoted(dir.path()), &output);
    EXPECT_EQ(2, status) << output;
    EXPECT_NE(std::string::npos,
              output.find("pnd.control: error: the file cannot be opened (system error 32)"))
        << output;
}

// In Java Plug-in mode an existing security file is moved aside before the
// set's own takes its place. One that another program holds without sharing
// its deletion cannot go: it is not noted as moved and stays as it was.
TEST(HardeningFaultWine, SecurityFileThatCannotBeDeletedIsNotNotedAsMoved) {
    ScratchDirectory dir;
    writeFile(dir.file("jinstall.log"), "");
    writeFile(dir.file("java.policy"), "new grant");
    CreateDirectoryA(dir.file("win").c_str(), nullptr);
    const std::string destination = dir.file("win\\java.policy");
    writeFile(destination, "old grant");
    HeldFile other(destination, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(other.held());

    bool moved = true;
    {
        SecurityFiles files;
        moved = files.moveAside(destination.c_str());
        files.placeSecurityFiles("", "${user.home}/java.policy", "", dir.file("jvm").c_str(),
                                 dir.file("win").c_str(), true);
    }
    other.release();

    EXPECT_FALSE(moved);
    EXPECT_EQ("old grant", readFile(destination));
    EXPECT_FALSE(fileExistsOnDisk(dir.file("changes.txt")));
    EXPECT_EQ("unable to delete " + destination + "\r\nunable to delete " + destination + "\r\n",
              logLines(dir.file("jinstall.log")));
}

void endsAtOnce(void*) {}

// Every message of the waits is a tick; a bound keeps a wait that never ends
// from hanging the suite.
struct TickPump {
    int messages = 0;
    void startTimer() {}
    void stopTimer() {}
    void hideWindows() {}
    bool nextMessage() {
        Sleep(1);
        if (++messages == 5000) {
            ADD_FAILURE() << "the waits did not end with the worker";
            DeleteFileA(launcherState.installSemaphorePath.c_str());
        }
        return true;
    }
};

// The worker ended, but another program holds __pndinstall.sem without
// sharing its deletion: the waits end with the worker all the same, and the
// second attempt to delete the file is logged.
TEST(HardeningFaultWine, WaitsEndWithTheWorkerThoughItsSemaphoreIsHeld) {
    ScratchDirectory dir;
    PathText working;
    prepareLauncherState(working);
    ASSERT_TRUE(createSemaphoreFile(launcherState.installSemaphorePath.c_str()));
    HeldFile other(launcherState.installSemaphorePath.c_str(), FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(other.held());
    platform::Thread* worker = platform::startThread(endsAtOnce, nullptr);
    ASSERT_NE(nullptr, worker);
    while (!platform::threadFinished(worker)) Sleep(1);

    TickPump pump;
    runWaits(pump, worker);
    platform::releaseThread(worker);
    bool stayedWhileHeld = fileExistsOnDisk(launcherState.installSemaphorePath.c_str());
    other.release();

    EXPECT_LT(pump.messages, 5000);
    EXPECT_TRUE(stayedWhileHeld);
    EXPECT_EQ("unable to delete " + std::string(working.c_str()) + "\\__pndinstall.sem\r\n",
              logLines(dir.file("errors.log")));
}

TEST(HardeningFaultWine, ErrorsLogLockedByAnotherProgramStillEndsTheRunWithItsBox) {
    ScratchDirectory dir;
    rememberWorkingDirectory();
    writeFile(dir.file("pnd.control"), "searchForJvm=no\r\n");
    writeFile(dir.file("jinstall.log"), "");
    writeFile(dir.file("errors.log"), "an earlier run\r\n");
    HeldFile other(dir.file("errors.log"), 0);
    ASSERT_TRUE(other.held());

    bool result = true;
    std::vector<RecordedBox> shown;
    {
        BoxRecorder boxes;
        Installation run;
        result = run.runInstallation(false, "");
        shown = boxes.boxes();
    }
    other.release();

    EXPECT_FALSE(result);
    const std::string notFound = "The correct version of the JRE was not found on your system.";
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(0u, shown[0].text.find(notFound)) << shown[0].text;
    // The trace has the lines that the error file could not take, and the
    // error file keeps what it had.
    std::string trace = logLines(dir.file("jinstall.log"));
    EXPECT_NE(std::string::npos, trace.find(notFound + "\r\n")) << trace;
    EXPECT_EQ("an earlier run\r\n", readFile(dir.file("errors.log")));
}

}  // namespace
}  // namespace testing
}  // namespace pnd
