// The batch route with the real command interpreter: the command runs with
// its arguments, and neither the batch file nor the semaphore stays behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "launch/CommandRunner.h"
#include "support/Scratch.h"

namespace fs = std::filesystem;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::standinPath;
using pnd::testing::withoutTimestamps;
using pnd::testing::writeFile;

// Each case gets its own scratch directory, so that a file left by the first cannot hide a failure
// of the second.
TEST(CommandRunnerBatchWine, RunsTheCommandAndLeavesNoFilesBehind) {
    struct Case {
        // Runs the program from a directory with a blank in its name, which makes the command need
        // quotes.
        bool underBlank;
        const char* arguments;
        const char* expectedArguments;  // as the started program records them
    } cases[] = {
        {false, "one two", "argv[1] one\nargv[2] two\n"},
        {true, nullptr, ""},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        // The last check compares the whole of this log, so it has to start out empty.
        writeFile(scratch.file("jdebug.log"), "");
        std::string echo = standinPath("runnerecho");
        if (c.underBlank) {
            fs::create_directories(scratch.file("My Tools"));
            std::string copy = scratch.file("My Tools") + "\\runnerecho.exe";
            fs::copy_file(echo, copy);
            echo = copy;
        }
        // The log is expected to show the path in quotes only when it holds a blank.
        std::string formatted = c.underBlank ? "\"" + echo + "\"" : echo;

        pnd::CommandRunner runner;
        ASSERT_TRUE(runner.runThroughBatch(echo.c_str(), c.arguments)) << echo;

        std::string record = readFile(scratch.file("runnerecho.out"));
        ASSERT_FALSE(record.empty()) << "the batch file did not run " << echo;
        // The started program must see its path without the quotes that the command line needed.
        EXPECT_NE(std::string::npos, record.find("argv[0] " + echo + "\n")) << record;
        // With null arguments the program must receive nothing but its own name, hence a count of
        // 1.
        if (*c.expectedArguments)
            EXPECT_NE(std::string::npos, record.find(c.expectedArguments)) << record;
        else
            EXPECT_NE(std::string::npos, record.find("argc 1\n")) << record;

        EXPECT_FALSE(fs::exists(scratch.file("__pndlaunch.bat")));
        EXPECT_FALSE(fs::exists(scratch.file("__pndwait.sem")));
        EXPECT_FALSE(fs::exists(scratch.file("errors.log")));
        EXPECT_EQ("formattedCommand " + formatted + "\r\nformattedCommand __pndlaunch.bat\r\n",
                  withoutTimestamps(readFile(scratch.file("jdebug.log"))));
    }
}
