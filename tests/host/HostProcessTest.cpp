// Host platform layer: program starts as a Windows child would see them,
// error numbers, the batch interpreter, and the environment a child inherits.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/Records.h"
#include "support/Scratch.h"

using namespace pnd;
using pnd::testing::readEchoRecords;
using pnd::testing::ScratchDirectory;
using pnd::testing::standinPath;
using pnd::testing::writeFile;

namespace {

// Children write their records into the scratch directory's echoargs.out.
class HostPlatformProcess : public ::testing::Test {
protected:
    // Tests set these variables without clearing them, so each test starts by dropping what an
    // earlier one left.
    void SetUp() override {
        unsetenv("PND_ECHOARGS_FILE");
        unsetenv("PND_ECHOARGS_VARS");
        unsetenv("PND_ECHOARGS_EXIT");
    }
    // SetUp does not clear CLASSPATH, so it is removed here, even when a test stops early at a
    // failed ASSERT.
    void TearDown() override { unsetenv("CLASSPATH"); }

    // Runs echoargs once and returns the arguments it recorded. Callers pass their list without
    // the closing null, which is added to a copy.
    std::vector<std::string> childArgs(const std::vector<const char*>& argv) {
        std::vector<const char*> vector = argv;
        vector.push_back(nullptr);
        // Starting from -1 shows that a successful start stores 0 rather than leaving the variable
        // alone.
        int error = -1;
        EXPECT_EQ(0, platform::spawnProgram(platform::SpawnWait, echoargs.c_str(), vector.data(),
                                            &error));
        EXPECT_EQ(0, error);
        auto records = readEchoRecords(scratch.file("echoargs.out"));
        // Runs append to the same file, so it is removed after each one; otherwise the second call
        // would find two records. The relative name relies on the scratch directory being the
        // current one.
        unlink("echoargs.out");
        // A marker such as "<0 records>" makes the caller's comparison fail with a readable text
        // instead of indexing an empty vector.
        if (records.size() != 1) return {"<" + std::to_string(records.size()) + " records>"};
        return records[0].args;
    }

    ScratchDirectory scratch;
    std::string echoargs = standinPath("echoargs");
};

struct SplitCase {
    std::vector<const char*> argv;
    std::vector<std::string> seen;
};

// The arguments reach the child as one command line joined with blanks, which is then split again,
// so only quotes keep blanks inside an argument. "C:\My Set" arrives as two arguments, and an
// empty argument vanishes because "a", "", "b" becomes a, two blanks and b.
TEST_F(HostPlatformProcess, ChildSeesTheArgumentsAWindowsChildWouldSee) {
    // Before a quote, two backslashes give one: a\\"b c" becomes a\b c, the quote opening a group.
    // Three give one backslash and a literal quote. Elsewhere backslashes stay as they are, as in
    // C:\dir\. In the program name the closing quote ends the name, so "my prog"x yields my prog
    // and x.
    const SplitCase cases[] = {
        {{"prog", "C:\\My Set"}, {"prog", "C:\\My", "Set"}},
        {{"prog", "a", "", "b"}, {"prog", "a", "b"}},
        {{"prog", "a", ""}, {"prog", "a"}},
        {{"prog", "\"a b\"", "c"}, {"prog", "a b", "c"}},
        {{"\"my prog\"x", "y"}, {"my prog", "x", "y"}},
        {{"C:\\dir\\prog.exe", "C:\\dir\\"}, {"C:\\dir\\prog.exe", "C:\\dir\\"}},
        {{"prog", "a\\\"b"}, {"prog", "a\"b"}},
        {{"prog", "a\\\\\"b c\""}, {"prog", "a\\b c"}},
        {{"prog", "a\\\\\\\"b"}, {"prog", "a\\\"b"}},
        // "" inside a group is a literal quote that ends the group (msvcrt.dll).
        {{"prog", "\"a\"\"b\" c"}, {"prog", "a\"b c"}},
        {{"prog", "\"a\"\"b", "c"}, {"prog", "a\"b", "c"}},
        {{"prog", "\"\""}, {"prog", ""}},
        {{"prog", "-Dx=\"1 2\"", "\"C:\\Program Files\\\""}, {"prog", "-Dx=1 2", "C:\\Program Files\""}},
        {{"", "x"}, {"", "x"}},
        {{"prog\tx", "y"}, {"prog", "x", "y"}},
    };
    for (const SplitCase& c : cases) {
        std::string joined;
        for (const char* a : c.argv) joined += std::string(joined.empty() ? "" : " ") + a;
        EXPECT_EQ(c.seen, childArgs(c.argv)) << "command line: " << joined;
    }
}

TEST_F(HostPlatformProcess, ProgramPathMayUseBackslashes) {
    std::string backslashed = echoargs;
    for (char& ch : backslashed)
        if (ch == '/') ch = '\\';
    const char* argv[] = {"echoargs", "x", nullptr};
    int error = -1;
    EXPECT_EQ(0, platform::spawnProgram(platform::SpawnWait, backslashed.c_str(), argv, &error));
    ASSERT_EQ(1u, readEchoRecords("echoargs.out").size());
}

TEST_F(HostPlatformProcess, FailingExitStatusIsStillAStart) {
    setenv("PND_ECHOARGS_EXIT", "3", 1);
    const char* argv[] = {"echoargs", nullptr};
    int error = -1;
    // The result tells whether the program started, not how it ended, so exit status 3 still gives
    // 0.
    EXPECT_EQ(0, platform::spawnProgram(platform::SpawnWait, echoargs.c_str(), argv, &error));
    EXPECT_EQ(1u, readEchoRecords("echoargs.out").size());
}

TEST_F(HostPlatformProcess, FailuresGiveTheRuntimesErrorNumbers) {
    writeFile("plain.txt", "not a program\n");
    writeFile("garbage.exe", "MZ not really\n");
    // The file may be executed, so error 8 comes from its content and not from a missing
    // permission.
    chmod("garbage.exe", 0755);
    mkdir("folder", 0755);
    // Far beyond the 32767 characters that a Windows command line can hold, hence error 7.
    const std::string tooLong(40000, 'a');
    // The errors are errno values: 2 is ENOENT, 7 E2BIG, 8 ENOEXEC and 22 EINVAL. The empty argv
    // becomes a lone null in the loop and counts as invalid, like the empty program name.
    struct Case {
        std::string program;
        std::vector<const char*> argv;
        int error;
    } cases[] = {
        {scratch.file("missing.exe"), {"missing.exe"}, 2},
        {scratch.file("nodir\\prog.exe"), {"prog.exe"}, 2},
        {scratch.file("plain.txt"), {"plain.txt"}, 8},
        {scratch.file("garbage.exe"), {"garbage.exe"}, 8},
        {scratch.file("folder"), {"folder"}, 8},
        {echoargs, {"echoargs", tooLong.c_str()}, 7},
        {echoargs, {}, 22},
        {"", {"x"}, 22},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = c.argv;
        argv.push_back(nullptr);
        // Both numbers are reset in each round, so one left by the previous case cannot satisfy
        // the checks.
        int error = 0;
        errno = 0;
        EXPECT_EQ(-1, platform::spawnProgram(platform::SpawnWait, c.program.c_str(), argv.data(),
                                             &error))
            << c.program;
        EXPECT_EQ(c.error, error) << c.program;
        EXPECT_EQ(c.error, errno) << c.program;
    }
    int error = 0;
    EXPECT_EQ(-1, platform::spawnProgram(platform::SpawnWait, echoargs.c_str(), nullptr, &error));
    EXPECT_EQ(22, error);
    // None of the failed starts, the overlong one included, may have run echoargs.
    EXPECT_TRUE(readEchoRecords("echoargs.out").empty());
    // The same failures without waiting.
    const char* argv[] = {"missing.exe", nullptr};
    // error still holds 22 from the call above, so reading 2 afterwards proves that a failed start
    // is reported even without a wait.
    EXPECT_EQ(-1, platform::spawnProgram(platform::SpawnNoWait, scratch.file("missing.exe").c_str(),
                                         argv, &error));
    EXPECT_EQ(2, error);
}

TEST_F(HostPlatformProcess, NoWaitStartLeavesNoChildToReap) {
    setenv("PND_ECHOARGS_FILE", scratch.file("nowait.out").c_str(), 1);
    const char* argv[] = {"echoargs", "later", nullptr};
    int error = -1;
    ASSERT_EQ(0, platform::spawnProgram(platform::SpawnNoWait, echoargs.c_str(), argv, &error));
    EXPECT_EQ(0, error);
    // The started program is not our child, so nothing is left to reap.
    int status;
    // waitpid would return 0 for a running child and a process id for an ended one; ECHILD means
    // that there is no child at all.
    EXPECT_EQ(-1, waitpid(-1, &status, WNOHANG));
    EXPECT_EQ(ECHILD, errno);
    std::vector<pnd::testing::EchoRecord> records;
    // Nothing announces the program's end, so its file is polled for up to 1000 rounds of 10 ms,
    // about ten seconds.
    for (int i = 0; i < 1000 && records.empty(); ++i) {
        platform::sleepMilliseconds(10);
        records = readEchoRecords("nowait.out");
    }
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(std::vector<std::string>({"echoargs", "later"}), records[0].args);
}

TEST_F(HostPlatformProcess, RemovedVariableIsAbsentInTheChild) {
    setenv("PND_ECHOARGS_VARS", "PND_EMPTY_LOOKING", 1);
    const char* argv[] = {"echoargs", nullptr};
    int error;

    ASSERT_TRUE(platform::putEnvironment("CLASSPATH=C:\\java\\classes.zip"));
    ASSERT_TRUE(platform::putEnvironment("PND_EMPTY_LOOKING=x"));
    EXPECT_STREQ("C:\\java\\classes.zip", platform::getEnvironment("CLASSPATH"));
    ASSERT_EQ(0, platform::spawnProgram(platform::SpawnWait, echoargs.c_str(), argv, &error));

    // Nothing after the equals sign deletes the variable, as on Windows; POSIX setenv would keep
    // it with an empty text.
    ASSERT_TRUE(platform::putEnvironment("CLASSPATH="));
    ASSERT_TRUE(platform::putEnvironment("PND_EMPTY_LOOKING="));
    EXPECT_EQ(nullptr, platform::getEnvironment("CLASSPATH"));
    ASSERT_EQ(0, platform::spawnProgram(platform::SpawnWait, echoargs.c_str(), argv, &error));

    auto records = readEchoRecords("echoargs.out");
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("C:\\java\\classes.zip", records[0].variables["CLASSPATH"]);
    EXPECT_EQ("x", records[0].variables["PND_EMPTY_LOOKING"]);
    // isSet is asked because the text alone could not tell an absent variable from an empty one.
    EXPECT_FALSE(records[1].isSet("CLASSPATH"));
    EXPECT_FALSE(records[1].isSet("PND_EMPTY_LOOKING"));
}

TEST_F(HostPlatformProcess, MalformedAssignmentsAreRefused) {
    EXPECT_FALSE(platform::putEnvironment("NOEQUALS"));
    EXPECT_FALSE(platform::putEnvironment("=value"));
    EXPECT_FALSE(platform::putEnvironment(nullptr));
    EXPECT_TRUE(platform::putEnvironment("PND_UNSET_NEVER_SET="));  // removing an absent name
}

// The launcher's batch: "@echo off", the command and "del __pndwait.sem", in
// text mode (CR LF on disk).
void writeBatch(const std::string& name, const std::string& command) {
    FILE* f = platform::openTextFile(name.c_str(), "w");
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_NE(nullptr, f);
    fprintf(f, "@echo off\n%s\ndel __pndwait.sem\n", command.c_str());
    fclose(f);
}

TEST_F(HostPlatformProcess, BatchFileRunsItsCommandThenDeletesTheSemaphore) {
    // The semaphore has to exist beforehand, or its absence afterwards would not prove that the
    // batch reached its del line.
    writeFile("__pndwait.sem", "\r\n");
    writeBatch("__pndlaunch.bat", echoargs + " a  b \"c d\"");
    int error = -1;
    EXPECT_EQ(0, platform::runBatchFile("__pndlaunch.bat", &error));
    EXPECT_EQ(0, error);
    EXPECT_FALSE(pnd::testing::fileExistsOnDisk("__pndwait.sem"));
    auto records = readEchoRecords("echoargs.out");
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(std::vector<std::string>({echoargs, "a", "b", "c d"}), records[0].args);
}

TEST_F(HostPlatformProcess, BatchCommandMayBeQuotedAndHoldBlanks) {
    ASSERT_EQ(0, mkdir("My Set", 0755));
    const std::string copy = scratch.file("My Set/echo args");
    ASSERT_EQ(0, system(("cp '" + echoargs + "' '" + copy + "'").c_str()));
    writeFile("__pndwait.sem", "\r\n");
    // Slashes and backslashes are mixed on purpose: the file must be found, yet the child sees its
    // name spelled just as the batch spelled it.
    std::string quoted = "\"" + scratch.path() + "\\My Set\\echo args\"";
    writeBatch("run.bat", quoted + " x");
    // Started like any program: a batch file goes to the interpreter.
    const char* argv[] = {"run.bat", nullptr};
    int error = -1;
    EXPECT_EQ(0, platform::spawnProgram(platform::SpawnWait, "run.bat", argv, &error));
    EXPECT_FALSE(pnd::testing::fileExistsOnDisk("__pndwait.sem"));
    auto records = readEchoRecords("echoargs.out");
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(std::vector<std::string>({scratch.path() + "\\My Set\\echo args", "x"}),
              records[0].args);
}

TEST_F(HostPlatformProcess, BatchGoesOnPastACommandThatCannotStart) {
    writeFile("__pndwait.sem", "\r\n");
    writeBatch("b.bat", scratch.file("missing.exe") + " x");
    int error = -1;
    // The result is about the batch itself, so a command that cannot start does not turn it into a
    // failure. Only a batch file that is absent gives -1.
    EXPECT_EQ(0, platform::runBatchFile("b.bat", &error));
    EXPECT_FALSE(pnd::testing::fileExistsOnDisk("__pndwait.sem"));
    EXPECT_EQ(-1, platform::runBatchFile("absent.bat", &error));
    EXPECT_EQ(2, error);
}

}  // namespace
