// The worker thread's body with a real Installation run, and the host
// launcher program run end to end: boxes go to PND_HOST_BOXES.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "host/HostTestEnvironment.h"
#include "platform/platform.h"
#include "shell/Launcher.h"
#include "shell/LauncherState.h"
#include "support/Scratch.h"

using pnd::testing::fileExistsOnDisk;
using pnd::testing::readBoxes;
using pnd::testing::readFile;
using pnd::testing::ScopedVariable;
using pnd::testing::ScratchDirectory;
using pnd::testing::writeFile;

namespace {

class ShellHost : public ::testing::Test {
protected:
    ShellHost() : boxesPath(scratch.file("boxes.txt")), boxes("PND_HOST_BOXES", &boxesPath) {}

    // The sample set: a control file that asks for a JVM this machine has not
    // registered, and no self-extractor.
    void layOutSet() {
        writeFile(scratch.file("pnd.control"),
                  readFile(std::string(PND_SOURCE_DIR) + "/sample/set/pnd.control"));
    }

    ScratchDirectory scratch;
    std::string boxesPath;
    ScopedVariable boxes;
};

TEST_F(ShellHost, WorkerCopiesTheCleanupProgramRunsAndDeletesItsSemaphore) {
    layOutSet();
    writeFile(scratch.file("cleanup.exe"), std::string("cleanup program\0bytes", 21));
    pnd::PathText workingDirectory;
    pnd::prepareLauncherState(workingDirectory);
    char commandLine[] = "-q C:\\Target";
    pnd::platform::Thread* worker = pnd::startWorker(commandLine);
    ASSERT_NE(nullptr, worker);
    while (!pnd::platform::threadFinished(worker)) pnd::platform::sleepMilliseconds(5);
    pnd::platform::releaseThread(worker);

    EXPECT_EQ(readFile(scratch.file("cleanup.exe")), readFile(scratch.file("__cleanup.exe")));
    // The run ended with its box; the run deleted __pndshow.sem and the worker
    // __pndinstall.sem, which both existed before it started.
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("__pndinstall.sem")));
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("__pndshow.sem")));
    EXPECT_EQ(1u, readBoxes(boxesPath).size());
}

TEST_F(ShellHost, WorkerWithoutCleanupProgramMakesNoCopy) {
    layOutSet();
    pnd::PathText workingDirectory;
    pnd::prepareLauncherState(workingDirectory);
    char commandLine[] = "";
    pnd::workerMain(commandLine);
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("__cleanup.exe")));
}

// ------------------------------------------------------------ the program

struct ProgramRun {
    int exitCode;
    std::string output;
};

ProgramRun runProgram(const std::string& directory, const std::string& arguments) {
    std::string output = directory + "/program-output.txt";
    // A bound against a launcher that never ends, not a timing requirement.
    std::string command = "cd '" + directory + "' && timeout 120 '" + std::string(PND_BUILD_DIR) +
                          "/programs/pndlaunch' " + arguments + " > '" + output + "' 2>&1";
    int status = std::system(command.c_str());
    ProgramRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = readFile(output);
    return run;
}

TEST_F(ShellHost, ProgramShowsTheWaitTextRunsAndEndsWithTheFailedRunsCode) {
    layOutSet();
    writeFile(scratch.file("cleanup.exe"), "cleanup");
    ProgramRun run = runProgram(scratch.path(), "");
    // The set has no JVM: the run failed, with its box.
    EXPECT_EQ(1, run.exitCode);
    // The wait text, its CRs turned into line ends for a terminal.
    pnd::LongText selected;
    pnd::selectWaitText(selected);
    std::string waitText = selected.c_str();
    for (char& c : waitText)
        if (c == '\r') c = '\n';
    EXPECT_NE(std::string::npos, run.output.find(waitText + "\n")) << run.output;
    EXPECT_EQ(1u, readBoxes(boxesPath).size());
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("__pndinstall.sem")));
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("__pndshow.sem")));
    // No start directory: both clean-up programs are gone.
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("cleanup.exe")));
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("__cleanup.exe")));
}

// A __pndinstall.sem that cannot be deleted (another program holds it) must
// not keep the launcher waiting for ever once the worker has ended; the
// second attempt's failure is logged.
TEST_F(ShellHost, ProgramEndsWithItsWorkerThoughTheSemaphoreCannotBeDeleted) {
    layOutSet();
    std::string fault = "delete:__pndinstall.sem";
    ScopedVariable faults("PND_HOST_FAULTS", &fault);
    ProgramRun run = runProgram(scratch.path(), "-q /tmp/target");
    EXPECT_EQ(1, run.exitCode) << run.output;
    std::string errors = pnd::testing::withoutTimestamps(readFile(scratch.file("errors.log")));
    EXPECT_NE(std::string::npos,
              errors.find("unable to delete " + scratch.path() + "\\__pndinstall.sem\r\n"))
        << errors;
}

TEST_F(ShellHost, ProgramInQuietModeShowsNothing) {
    layOutSet();
    ProgramRun run = runProgram(scratch.path(), "-q /tmp/target");
    EXPECT_EQ(1, run.exitCode);
    EXPECT_EQ(std::string::npos, run.output.find("Pindora Installer")) << run.output;
}

// The language detection behind the wait text runs in quiet mode too, as in
// the Windows program: its locale.log lines are the same with and without -q.
TEST_F(ShellHost, ProgramSelectsTheWaitTextInQuietModeToo) {
    std::string lines[2];
    const char* arguments[2] = {"", "-q /tmp/target"};
    for (int i = 0; i < 2; ++i) {
        std::string set = scratch.file(i ? "quiet" : "shown");
        ASSERT_TRUE(pnd::platform::makeDirectory(set.c_str()));
        writeFile(set + "/pnd.control",
                  readFile(std::string(PND_SOURCE_DIR) + "/sample/set/pnd.control"));
        writeFile(set + "/locale.log", "");
        runProgram(set, arguments[i]);
        lines[i] = pnd::testing::withoutTimestamps(readFile(set + "/locale.log"));
    }
    EXPECT_FALSE(lines[0].empty());
    EXPECT_EQ(lines[0], lines[1]);
}

// A working directory that no name of the ANSI calls reaches (on Windows:
// letters outside the code page and no short name) ends the launcher before
// it begins, with one error line and one box instead of a cascade of failed
// file calls.
TEST_F(ShellHost, ProgramInADirectoryWithoutAnAnsiNameSaysSoAndTouchesNothingElse) {
    std::string set = scratch.file("unnameable");
    ASSERT_TRUE(pnd::platform::makeDirectory(set.c_str()));
    std::string control = readFile(std::string(PND_SOURCE_DIR) + "/sample/set/pnd.control");
    writeFile(set + "/pnd.control", control);
    writeFile(set + "/cleanup.exe", "cleanup");
    std::string fault = "ansi:unnameable";
    ScopedVariable faults("PND_HOST_FAULTS", &fault);

    ProgramRun run = runProgram(set, "");
    EXPECT_EQ(1, run.exitCode);
    EXPECT_EQ("", run.output);
    std::vector<pnd::testing::BoxRecord> shown = readBoxes(boxesPath);
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(pnd::testing::ErrorBoxCaption, shown[0].caption);
    EXPECT_EQ(0u, shown[0].text.find("The name of the installation directory holds characters "
                                     "that this system cannot show to the installer. Move the "
                                     "installation files to a directory with a plain name, such "
                                     "as C:\\Setup, and start again.\n\n"))
        << shown[0].text;
    EXPECT_EQ("Working directory cannot be named in the system's code page: " + set + "\r\n",
              pnd::testing::withoutTimestamps(readFile(set + "/errors.log")));
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(set))
        left.insert(entry.path().filename().string());
    EXPECT_EQ((std::set<std::string>{"cleanup.exe", "errors.log", "pnd.control",
                                     "program-output.txt"}),
              left);
    EXPECT_EQ(control, readFile(set + "/pnd.control"));
}

TEST_F(ShellHost, ProgramKeepsTheCleanupProgramsForAnotherStartDirectory) {
    layOutSet();
    std::string start = scratch.file("start");
    ASSERT_TRUE(pnd::platform::makeDirectory(start.c_str()));
    writeFile(scratch.file("startdir.txt"), start + "\r\n");
    writeFile(scratch.file("cleanup.exe"), "cleanup");
    ProgramRun run = runProgram(scratch.path(), "");
    EXPECT_EQ(1, run.exitCode);
    // The copy is handed the working directory instead of being deleted.
    // (Its start is checked under Wine: the host's file copy does not carry
    // the executable bit over.)
    EXPECT_EQ("cleanup", readFile(scratch.file("cleanup.exe")));
    EXPECT_EQ("cleanup", readFile(scratch.file("__cleanup.exe")));
}

}  // namespace
