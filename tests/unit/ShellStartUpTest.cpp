// Start-up of the user-interface thread, the semaphore files, the centring
// arithmetic and the clean-up hand-off.
#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/StatusDisplay.h"
#include "platform/platform.h"
#include "run/Installation.h"
#include "shell/Launcher.h"
#include "shell/LauncherState.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"

using pnd::testing::fileExistsOnDisk;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::writeFile;

namespace {

// The name becomes the test's suffix, so it must be unique and made of letters and digits.
struct StartDirectoryCase {
    const char* name;
    std::string bytes;  // on disk; "<missing>" for no file
    std::string expected;
};

// The line end goes first, then the blanks before it. In TabStays the trimming stops at the tab,
// which is kept. The limit of 259 counts what is left after trimming: Exactly259 has 262
// characters before its line end and is still taken, while 260 without blanks are refused.
const StartDirectoryCase StartDirectoryCases[] = {
    {"Missing", "<missing>", ""},
    {"Empty", "", ""},
    {"Plain", "C:\\Start\r\n", "C:\\Start"},
    {"TrailingBlanks", "C:\\Start  \r\n", "C:\\Start"},
    {"OnlyBlanks", "    \r\n", ""},
    {"NoLineEnd", "C:\\Start", "C:\\Start"},
    {"LoneLineFeed", "C:\\Start\n", "C:\\Start"},
    {"BlanksInside", "C:\\My Start Dir \r\n", "C:\\My Start Dir"},
    {"TabStays", "C:\\Start\t \r\n", "C:\\Start\t"},
    {"FirstLineOnly", "C:\\First\r\nC:\\Second\r\n", "C:\\First"},
    {"LeadingBlanksStay", "  C:\\Start\r\n", "  C:\\Start"},
    {"Exactly259", std::string(259, 'a') + "   \r\n", std::string(259, 'a')},
    // A longer line is no start directory at all: cut, it could name another.
    {"LongerIsUnusable", std::string(260, 'a') + "\r\n", ""},
    {"FarLongerIsUnusable", std::string(2000, 'a') + "\r\nC:\\Second\r\n", ""},
};

class ShellStartDirectory : public ::testing::TestWithParam<StartDirectoryCase> {};

TEST_P(ShellStartDirectory, IsTheFirstLineTrimmed) {
    // readStartDirectory takes no path and looks in the working directory, which is the scratch
    // directory as long as this object lives. It has to come before the file is written and read.
    ScratchDirectory scratch;
    if (GetParam().bytes != "<missing>") writeFile(scratch.file("startdir.txt"), GetParam().bytes);
    // The text is filled beforehand so that the cases expecting "" prove that a missing, empty or
    // overlong line clears it, instead of leaving the old value.
    pnd::PathText startDirectory("left over");
    pnd::readStartDirectory(startDirectory);
    EXPECT_EQ(GetParam().expected, startDirectory.c_str());
    // The launcher never changes the file.
    if (GetParam().bytes != "<missing>")
        EXPECT_EQ(GetParam().bytes, readFile(scratch.file("startdir.txt")));
}

INSTANTIATE_TEST_SUITE_P(Files, ShellStartDirectory, ::testing::ValuesIn(StartDirectoryCases),
                         [](const ::testing::TestParamInfo<StartDirectoryCase>& info) {
                             return std::string(info.param.name);
                         });

// ------------------------------------------------------------ semaphores

TEST(ShellSemaphorePaths, JoinTheWorkingDirectoryWithOneBackslash) {
    // The name __pndinstall.sem has 16 characters, so 243 + 1 + 16 = 260 still fits and 261 does
    // not. The shorter __pndshow.sem has 13, and with 244 it makes 258; this is why one path can
    // be there without the other. The result is true only when both fit.
    struct {
        std::string directory;
        std::string install;
        std::string show;
        bool fits;
    } cases[] = {
        {"C:\\Set", "C:\\Set\\__pndinstall.sem", "C:\\Set\\__pndshow.sem", true},
        // The root of a drive, as currentDirectory gives it.
        {"C:", "C:\\__pndinstall.sem", "C:\\__pndshow.sem", true},
        // 243 characters is the longest directory for which both fit.
        {std::string(243, 'd'), std::string(243, 'd') + "\\__pndinstall.sem",
         std::string(243, 'd') + "\\__pndshow.sem", true},
        // One more and __pndinstall.sem no longer fits: it is left out, never cut.
        {std::string(244, 'd'), "", std::string(244, 'd') + "\\__pndshow.sem", false},
        {std::string(300, 'd'), "", "", false},
    };
    // The cases share the global launcherState, and their order matters: each path that must come
    // out empty follows a case that had filled it, so a path left over from the call before would
    // be noticed. After the last case both are empty, and a later test that needs them has to
    // build them again.
    for (const auto& c : cases) {
        EXPECT_EQ(c.fits, pnd::buildSemaphorePaths(c.directory.c_str()));
        EXPECT_EQ(c.install, pnd::launcherState.installSemaphorePath.c_str());
        EXPECT_EQ(c.show, pnd::showSemaphorePath().c_str());
    }
}

// The line end is CR LF on the host too, not just on Windows.
TEST(ShellSemaphoreFile, HoldsOkInTextMode) {
    ScratchDirectory scratch;
    std::string path = scratch.file("__pndshow.sem");
    EXPECT_TRUE(pnd::createSemaphoreFile(path.c_str()));
    EXPECT_EQ("ok\r\n", readFile(path));
    // An existing file is truncated, not appended to.
    writeFile(path, "something much longer than ok\r\n");
    EXPECT_TRUE(pnd::createSemaphoreFile(path.c_str()));
    // Comparing the whole content catches a mere overwrite from the start, which would leave the
    // tail of the longer text behind "ok".
    EXPECT_EQ("ok\r\n", readFile(path));
    EXPECT_TRUE(pnd::semaphoreExists(path.c_str()));
}

// An empty path is what buildSemaphorePaths leaves when a name does not fit, so both functions
// must take it as "no semaphore". The last check shows that missing directories are not made on
// the way.
TEST(ShellSemaphoreFile, WithoutPathIsNeitherCreatedNorFound) {
    ScratchDirectory scratch;
    EXPECT_FALSE(pnd::createSemaphoreFile(""));
    EXPECT_FALSE(pnd::semaphoreExists(""));
    EXPECT_FALSE(pnd::createSemaphoreFile(scratch.file("missing\\dir\\x.sem").c_str()));
}

// One call gives two results: the working directory in the caller's text, and both semaphore paths
// in the shared state.
TEST(ShellStartUp, BuildsThePathsInTheWorkingDirectory) {
    ScratchDirectory scratch;
    pnd::PathText workingDirectory;
    pnd::prepareLauncherState(workingDirectory);
    EXPECT_EQ(scratch.path(), workingDirectory.c_str());
    EXPECT_EQ(scratch.path() + "\\__pndinstall.sem",
              pnd::launcherState.installSemaphorePath.c_str());
    EXPECT_EQ(scratch.path() + "\\__pndshow.sem", pnd::showSemaphorePath().c_str());
}

// ------------------------------------------------------------ centring

TEST(PlatformCentring, CentresOnTheFullScreenAreaAndAddsTheFrame) {
    // The position comes from the size without the frame, and the frame is then added on both
    // sides. In the first case x = (1024 - 321) / 2 = 351 and y = (740 - 98) / 2 = 321, while the
    // width is 321 + 2 * 3 = 327 and the height 98 + 2 * 3 = 104.
    struct {
        int screenWidth, screenHeight, width, height, frameWidth, frameHeight;
        pnd::platform::Placement expected;
    } cases[] = {
        {1024, 740, 321, 98, 3, 3, {351, 321, 327, 104}},
        {1023, 741, 320, 97, 4, 2, {351, 322, 328, 101}},
        // A screen smaller than the dialog: truncation toward zero.
        {100, 50, 321, 98, 3, 3, {-110, -24, 327, 104}},
        {0, 0, 3, 3, 0, 0, {-1, -1, 3, 3}},
    };
    // The negative cases tell a division from a shift: (100 - 321) / 2 is -110, where shifting
    // -221 right by one would give -111.
    for (const auto& c : cases) {
        pnd::platform::Placement p = pnd::platform::centredPlacement(c.screenWidth, c.screenHeight, c.width, c.height,
                                                 c.frameWidth, c.frameHeight);
        EXPECT_EQ(c.expected.x, p.x);
        EXPECT_EQ(c.expected.y, p.y);
        EXPECT_EQ(c.expected.width, p.width);
        EXPECT_EQ(c.expected.height, p.height);
    }
}

// ------------------------------------------------------------ hand-off

TEST(ShellHandOffDecision, StartsTheCopyOnlyForAnotherStartDirectory) {
    // An empty start directory means that none is known, so nothing is handed over. Otherwise the
    // two are compared as whole directories, without regard to case: a parent or a subdirectory of
    // the working directory counts as another one, although one text begins with the other.
    struct {
        const char* startDirectory;
        const char* workingDirectory;
        bool handsOff;
    } cases[] = {
        {"", "C:\\TEMP\\set", false},
        {"c:\\temp\\SET", "C:\\TEMP\\set", false},
        {"C:\\TEMP\\set", "C:\\TEMP\\set", false},
        {"C:\\Downloads", "C:\\TEMP\\set", true},
        {"C:\\TEMP", "C:\\TEMP\\set", true},
        // Other spellings of the working directory are the same directory.
        {"C:\\TEMP\\set\\", "C:\\TEMP\\set", false},
        {"C:\\TEMP\\set\\.", "C:\\TEMP\\set", false},
        {"C:\\TEMP\\other\\..\\set", "C:\\TEMP\\set", false},
        {"C:/TEMP/set/", "C:\\TEMP\\set", false},
        {"C:\\TEMP\\set\\sub", "C:\\TEMP\\set", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.handsOff, pnd::handsOffCleanup(c.startDirectory, c.workingDirectory))
            << c.startDirectory << " / " << c.workingDirectory;
}

// One rule for both ends of the run: the logs are copied to the start
// directory exactly when cleanup.exe is to remove the working directory.
TEST(ShellHandOffDecision, AgreesWithTheLogCopy) {
    // The line is made by a function because the scratch paths exist only once the loop runs. The
    // lambdas capture nothing, which lets them convert to plain function pointers.
    const struct {
        const char* name;
        std::string (*line)(const std::string& set, const std::string& start);
        bool other;
    } cases[] = {
        {"another directory", [](const std::string&, const std::string& start) { return start; },
         true},
        {"the working directory", [](const std::string& set, const std::string&) { return set; },
         false},
        {"with a trailing separator",
         [](const std::string& set, const std::string&) { return set + "\\"; }, false},
        {"with a dot", [](const std::string& set, const std::string&) { return set + "\\."; },
         false},
        {"through another directory",
         [](const std::string& set, const std::string&) { return set + "\\..\\set"; }, false},
        {"a line longer than a path",
         [](const std::string&, const std::string& start) {
             // The directory is too long for readStartDirectory, which then gives "". Both ends
             // must treat that as no start directory: no hand-off and no copied log.
             return start + "\\" + std::string(300, 'x');
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        std::string set = pnd::testing::joinNative(scratch.path(), "set");
        std::string start = pnd::testing::joinNative(scratch.path(), "start");
        ASSERT_TRUE(pnd::platform::makeDirectory(set.c_str()));
        ASSERT_TRUE(pnd::platform::makeDirectory(start.c_str()));
        // The change of directory must come before prepareLauncherState, which takes the working
        // directory from the process, and before startdir.txt is read from there.
        ASSERT_TRUE(pnd::platform::changeDirectory(set.c_str()));
        pnd::PathText working;
        pnd::prepareLauncherState(working);
        writeFile(pnd::testing::joinNative(set, "startdir.txt"), c.line(set, start) + "\r\n");
        writeFile(pnd::testing::joinNative(set, "errors.log"), "precious\r\n");

        pnd::PathText startDirectory;
        pnd::readStartDirectory(startDirectory);
        EXPECT_EQ(c.other, pnd::handsOffCleanup(startDirectory.c_str(), working.c_str()));
        // The run is not told the start directory that was read above. The test therefore fails if
        // its own view of startdir.txt ever differs from the launcher's.
        pnd::Installation run;
        run.copyLogsToStartDirectory();
        EXPECT_EQ(c.other, fileExistsOnDisk(pnd::testing::joinNative(start, "errors.log")));
        // The log is copied, not moved: the one in the set stays whole in every case.
        EXPECT_EQ("precious\r\n", readFile(pnd::testing::joinNative(set, "errors.log")));
    }
}

TEST(ShellHandOff, DeletesBothCleanupProgramsWhenNothingIsHandedOver) {
    // "<working>" stands for the scratch directory, whose path is new in each round and so cannot
    // be in the table. With both values of runEnded this makes four rounds, each with its own
    // files.
    const char* startDirectories[] = {"", "<working>"};
    for (const char* start : startDirectories) {
        for (bool runEnded : {true, false}) {
            SCOPED_TRACE(std::string(start) + (runEnded ? ", run ended" : ", no run"));
            ScratchDirectory scratch;
            writeFile(scratch.file("cleanup.exe"), "program");
            writeFile(scratch.file("__cleanup.exe"), "program");
            writeFile(scratch.file("startdir.txt"), "start");
            std::string startDirectory =
                start == std::string("<working>") ? scratch.path() : start;
            // Whether the run ended has no bearing on the two programs, which go in all four
            // rounds; it decides only about startdir.txt.
            pnd::handOffCleanup(startDirectory.c_str(), scratch.path().c_str(), runEnded);
            EXPECT_FALSE(fileExistsOnDisk(scratch.file("cleanup.exe")));
            EXPECT_FALSE(fileExistsOnDisk(scratch.file("__cleanup.exe")));
            // Only a run that ended is through with its start directory.
            EXPECT_EQ(!runEnded, fileExistsOnDisk(scratch.file("startdir.txt")));
        }
    }
}

TEST(ShellHandOff, StartsTheCopyWithTheWorkingDirectory) {
    ScratchDirectory scratch;
    // The set lies in a directory with a blank. The command line carries no
    // quotes: Windows hands over the 8.3 form, one word; the host has none and
    // hands the directory as it is.
    std::string set = scratch.file("My Set");
    ASSERT_TRUE(pnd::platform::makeDirectory(set.c_str()));
    std::string program = readFile(pnd::testing::standinPath("fakecleanup"));
    ASSERT_FALSE(program.empty());
    std::string copy = scratch.file("My Set/__cleanup.exe");
    writeFile(copy, program);
#ifndef _WIN32
    // A file written by the test is not executable on the host, and the start would fail without
    // this.
    ASSERT_EQ(0, ::chmod(copy.c_str(), 0755));
#endif
    writeFile(scratch.file("My Set/startdir.txt"), "C:\\Elsewhere\r\n");
    pnd::handOffCleanup("C:\\Elsewhere", set.c_str(), true);

    // The program runs on its own; give it a while to leave its record.
    std::string record;
    // An absent record reads as empty, so the loop waits until there is content, for at most 200 *
    // 50 ms = 10 seconds, and a quick program costs only one or two rounds.
    for (int i = 0; i < 200 && record.empty(); ++i) {
        pnd::platform::sleepMilliseconds(50);
        record = readFile(scratch.file("cleanup-record.txt"));
    }
    const std::string name = "__cleanup.exe ";
    ASSERT_EQ(0u, record.rfind(name, 0)) << record;
    ASSERT_EQ('\n', record.back());
    // The name with its blank and the final line end are cut off, leaving everything between as
    // one argument, blanks included. The two assertions above must hold first, or the lengths
    // would not fit the record.
    std::string argument = record.substr(name.size(), record.size() - name.size() - 1);
#ifdef _WIN32
    EXPECT_EQ(std::string::npos, argument.find(' ')) << argument;
    pnd::PathText longForm;
    ASSERT_TRUE(pnd::platform::fullPathName(argument.c_str(), longForm.buffer(),
                                            longForm.capacity()));
    // The buffer was filled from outside the text object, so sync comes before the comparison.
    longForm.sync();
    EXPECT_TRUE(longForm.equalsIgnoreCase(set.c_str())) << argument << " / " << longForm.c_str();
#else
    EXPECT_EQ(set, argument);
#endif
    // Unlike the case without a hand-off, the copy stays, since it is the program that was
    // started. The start directory's file goes, because the run was reported as ended.
    EXPECT_TRUE(fileExistsOnDisk(copy));
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("My Set/startdir.txt")));
}

}  // namespace
