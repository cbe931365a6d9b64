// The command runner: what it logs, the argument vector a started program
// receives, the start failure's three lines, and the batch route's files.
#include "launch/CommandRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/Scratch.h"

namespace fs = std::filesystem;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::standinPath;
using pnd::testing::withoutTimestamps;
using pnd::testing::writeFile;

namespace {

const std::string ExecuteLabel = "Unable to execute command";

struct EchoRecord {
    bool ran = false;
    std::string line;  // the raw command line (Windows only)
    std::vector<std::string> argv;
};

EchoRecord readEcho(const ScratchDirectory& scratch) {
    EchoRecord record;
    std::string text = readFile(scratch.file("runnerecho.out"));
    record.ran = !text.empty();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string row = text.substr(start, end - start);
        start = end + 1;
        // rfind with position 0 matches at the start of the row only, so it serves as a
        // starts-with test; substr(5) then drops the prefix.
        if (row.rfind("line ", 0) == 0) record.line = row.substr(5);
        // The first "] " closes the index, so a value that contains the same characters stays
        // whole. For "argv[1] one" it is found at 6, and the value starts at 8.
        if (row.rfind("argv[", 0) == 0) record.argv.push_back(row.substr(row.find("] ") + 2));
    }
    return record;
}

// The stand-in copied under a directory whose name holds a blank.
std::string echoUnderBlank(const ScratchDirectory& scratch) {
    std::string from = standinPath("runnerecho");
#ifdef _WIN32
    const char* separator = "\\";
#else
    const char* separator = "/";
#endif
    fs::create_directories(scratch.file("My Tools"));
    std::string to = scratch.file("My Tools") + separator + fs::path(from).filename().string();
    // copy_file without options fails if the target exists, so this can be called once per scratch
    // directory.
    fs::copy_file(from, to);
    return to;
}

}  // namespace

// The rule looks for a blank anywhere, even at the end, and pays no heed to quotes already there.
// A quoted path without a blank therefore stays as it is, while one with a blank gets a second
// pair.
TEST(CommandRunnerFormat, QuotesOnlyACommandWithABlank) {
    ScratchDirectory scratch;
    struct Case {
        const char* command;
        const char* formatted;
    } cases[] = {
        {"C:\\jvm\\setup.exe", "C:\\jvm\\setup.exe"},
        {"C:\\Program Files\\setup.exe", "\"C:\\Program Files\\setup.exe\""},
        // Quoted by its caller: quoted again, nothing escaped.
        {"\"C:\\Program Files\\setup.exe\"", "\"\"C:\\Program Files\\setup.exe\"\""},
        {"\"C:\\jvm\\setup.exe\"", "\"C:\\jvm\\setup.exe\""},
        {"setup.exe ", "\"setup.exe \""},
    };
    for (const Case& c : cases) {
        pnd::CommandRunner runner;
        pnd::Buffer formatted;
        EXPECT_TRUE(runner.formatCommand(c.command, formatted));
        EXPECT_STREQ(c.formatted, formatted.c_str()) << c.command;
    }
}

TEST(CommandRunnerRun, LogsAndRunsACommandWithoutBlankUnchanged) {
    ScratchDirectory scratch;
    // The trace is written only if its file is already there, so the test creates it empty.
    // Without this line there would be nothing to compare.
    writeFile(scratch.file("jdebug.log"), "");
    std::string echo = standinPath("runnerecho");
    pnd::CommandRunner runner;
    ASSERT_TRUE(runner.run(echo.c_str(), "one two"));
    EXPECT_EQ("formattedCommand " + echo + "\r\n",
              withoutTimestamps(readFile(scratch.file("jdebug.log"))));
    // The record is read straight after run returns, so run has to wait for the program to end.
    EchoRecord record = readEcho(scratch);
    ASSERT_TRUE(record.ran);
    EXPECT_EQ((std::vector<std::string>{echo, "one", "two"}), record.argv);
#ifdef _WIN32
    EXPECT_EQ(echo + " one two", record.line);
#endif
    EXPECT_FALSE(pnd::testing::fileExistsOnDisk(scratch.file("errors.log")));
}

TEST(CommandRunnerRun, QuotesACommandWithABlankAndStillStartsIt) {
    ScratchDirectory scratch;
    writeFile(scratch.file("jdebug.log"), "");
    std::string echo = echoUnderBlank(scratch);
    pnd::CommandRunner runner;
    ASSERT_TRUE(runner.run(echo.c_str(), "x"));
    EXPECT_EQ("formattedCommand \"" + echo + "\"\r\n",
              withoutTimestamps(readFile(scratch.file("jdebug.log"))));
    EchoRecord record = readEcho(scratch);
    ASSERT_TRUE(record.ran);
    // The quotes keep the path one word for the started program.
    EXPECT_EQ((std::vector<std::string>{echo, "x"}), record.argv);
#ifdef _WIN32
    EXPECT_EQ("\"" + echo + "\" x", record.line);
#endif
}

TEST(CommandRunnerRun, NullArgumentsGiveTheCommandAlone) {
    ScratchDirectory scratch;
    std::string echo = standinPath("runnerecho");
    pnd::CommandRunner runner;
    // The raw line checked below ends with the command: null arguments must not leave a trailing
    // blank behind it.
    ASSERT_TRUE(runner.run(echo.c_str(), nullptr));
    EchoRecord record = readEcho(scratch);
    ASSERT_TRUE(record.ran);
    EXPECT_EQ((std::vector<std::string>{echo}), record.argv);
#ifdef _WIN32
    EXPECT_EQ(echo, record.line);
#endif
}

// The split ignores quotes, so the text becomes five elements, two of them halves of "c d".
// Joining them with single blanks restores the original text, which is why the quoted argument
// survives.
TEST(CommandRunnerRun, EveryBlankEndsAWordSoTwoBlanksGiveAnEmptyOne) {
    ScratchDirectory scratch;
    std::string echo = standinPath("runnerecho");
    pnd::CommandRunner runner;
    ASSERT_TRUE(runner.run(echo.c_str(), "a  b \"c d\""));
    EchoRecord record = readEcho(scratch);
    ASSERT_TRUE(record.ran);
#ifdef _WIN32
    // The elements a, "", b, "c and d" joined by single blanks: the empty
    // element shows as the second blank.
    EXPECT_EQ(echo + " a  b \"c d\"", record.line);
#endif
    // The started program splits its command line again, where an empty
    // word vanishes and quotes group.
    EXPECT_EQ((std::vector<std::string>{echo, "a", "b", "c d"}), record.argv);
}

TEST(CommandRunnerRun, AProgramThatFailsStillCountsAsRun) {
    ScratchDirectory scratch;
    ASSERT_TRUE(pnd::platform::putEnvironment("PND_RUNNERECHO_EXIT=3"));
    std::string echo = standinPath("runnerecho");
    pnd::CommandRunner runner;
    bool ran = runner.run(echo.c_str(), "x");
    pnd::platform::putEnvironment("PND_RUNNERECHO_EXIT=");
    EXPECT_TRUE(ran);
    EXPECT_TRUE(readEcho(scratch).ran);
    EXPECT_FALSE(pnd::testing::fileExistsOnDisk(scratch.file("errors.log")));
}

// run returns false when the program can't be started. The name contains a blank, so the first
// line also shows the command in its quoted form, and errno 2 is ENOENT.
TEST(CommandRunnerRun, AMissingProgramGivesThreeAlignedErrorLines) {
    ScratchDirectory scratch;
    // jinstall.log must exist to receive the lines, whereas errors.log is created by the failure
    // itself.
    writeFile(scratch.file("jinstall.log"), "");
    std::string missing = scratch.file("no such program.exe");
    pnd::CommandRunner runner;
    EXPECT_FALSE(runner.run(missing.c_str(), "-a b"));
    // The labels are padded to the first one's width so the values line up.
    std::string expected = ExecuteLabel + " \"" + missing + "\" -a b\r\n" +
                           std::string(ExecuteLabel.size() - 6, ' ') + "result -1\r\n" +
                           std::string(ExecuteLabel.size() - 5, ' ') + "errno 2\r\n";
    EXPECT_EQ(expected, withoutTimestamps(readFile(scratch.file("errors.log"))));
    EXPECT_EQ(expected, withoutTimestamps(readFile(scratch.file("jinstall.log"))));
    EXPECT_FALSE(readEcho(scratch).ran);
}

TEST(CommandRunnerRun, NothingIsLoggedForASuccessfulRunWithoutTraces) {
    ScratchDirectory scratch;
    std::string echo = standinPath("runnerecho");
    pnd::CommandRunner runner;
    ASSERT_TRUE(runner.run(echo.c_str(), nullptr));
    for (const char* name : {"jdebug.log", "jinstall.log", "errors.log"})
        EXPECT_FALSE(pnd::testing::fileExistsOnDisk(scratch.file(name))) << name;
}

// Arguments are copied as given, with both blanks in "-x  y", and null adds nothing after the
// command. The two cases share a directory, so the second call must replace the files of the
// first, not append to them. The batch deletes the semaphore after the command, so the file's
// disappearance marks the end; its relative name ties the batch to the working directory.
TEST(CommandRunnerBatch, WritesTheSemaphoreAndTheThreeLineBatch) {
    ScratchDirectory scratch;
    struct Case {
        const char* arguments;
        const char* secondLine;
    } cases[] = {
        {"-x  y", "\"C:\\Program Files\\setup.exe\" -x  y"},
        {nullptr, "\"C:\\Program Files\\setup.exe\""},
    };
    for (const Case& c : cases) {
        pnd::CommandRunner runner;
        ASSERT_TRUE(runner.writeLaunchBatch("\"C:\\Program Files\\setup.exe\"", c.arguments));
        EXPECT_EQ("\r\n", readFile(scratch.file("__pndwait.sem")));
        EXPECT_EQ(std::string("@echo off\r\n") + c.secondLine + "\r\ndel __pndwait.sem\r\n",
                  readFile(scratch.file("__pndlaunch.bat")));
    }
}

TEST(CommandRunnerBatch, AFileThatCannotBeCreatedIsNamedAndNothingRuns) {
    struct Case {
        const char* blocked;  // made a directory so that it cannot be written
        // The semaphore is written before the batch, so it is left behind when only the batch is
        // blocked.
        bool semaphoreLeft;
    } cases[] = {
        {"__pndwait.sem", false},
        {"__pndlaunch.bat", true},
    };
    for (const Case& c : cases) {
        // A fresh directory for each case keeps the blocking directory and errors.log of one case
        // out of the next.
        ScratchDirectory scratch;
        fs::create_directory(scratch.file(c.blocked));
        pnd::CommandRunner runner;
        std::string echo = standinPath("runnerecho");
        EXPECT_FALSE(runner.runThroughBatch(echo.c_str(), nullptr)) << c.blocked;
        EXPECT_EQ(std::string("Unable to create file ") + c.blocked + "\r\n",
                  withoutTimestamps(readFile(scratch.file("errors.log"))));
        // is_regular_file, because in the first case a directory of that name does exist.
        EXPECT_EQ(c.semaphoreLeft, fs::is_regular_file(scratch.file("__pndwait.sem")));
        EXPECT_FALSE(readEcho(scratch).ran);
    }
}
