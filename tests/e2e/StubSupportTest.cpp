// What support and administrators ask of a packed set, under Wine: traces
// switched on by empty files beside setup.exe, and setup.exe /? telling its
// options without installing anything.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <set>
#include <string>

#include "e2e/Harness.h"
#include "support/Environment.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

namespace {

using namespace pnd::e2e;
using namespace pnd::testing;

const char HelpStart[] = "setup.exe [-q DEST]\n";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class StubSupport : public ::testing::Test {
protected:
    StubSupport()
        : downloads(scratch.file("Downloads")),
          temporary(scratch.file("Temp")),
          tmp("TMP", temporary),
          temp("TEMP", temporary),
          program(downloads + "\\setup.exe") {
        makeDirectories(downloads);
        makeDirectories(temporary);
        std::string set = scratch.file("set");
        laySampleSet(set);
        runAndWait(windowsPath(PND_PACK), "pndpack " + set + " " + program, scratch.path());
    }

    ScratchDirectory scratch;
    TestRegistry registry;
    std::string downloads, temporary;
    ScopedVariable tmp, temp;
    std::string program;
    LauncherProcess stub;
};

// "Put an empty jinstall.log beside setup.exe and run it again": each switch
// reaches the launcher in the unpacked set, and its trace comes back.
TEST_F(StubSupport, TraceSwitchesBesideSetupExeReachTheLauncherAndComeBack) {
    std::string home = scratch.file("jre11");
    layJvmHome(home, "1.1.8");
    registerCurrent(registry, RuntimeKey, "1.1", home, "8");
    for (const char* name : {"jinstall.log", "locale.log"}) writeFile(downloads + "\\" + name, "");
    // A failed run's log that lies there too switches nothing on.
    writeFile(downloads + "\\jdebug.log", "an earlier run's line\r\n");
    stub.startCopy(program);
    ASSERT_TRUE(stub.start(downloads, "-q C:\\Target"));
    ASSERT_TRUE(stub.waitForEnd(180));
    EXPECT_EQ(0u, stub.exitCode());
    std::string trace = readFile(downloads + "\\jinstall.log");
    EXPECT_TRUE(contains(trace, "java installer launch command:")) << trace;
    std::string locale = readFile(downloads + "\\locale.log");
    EXPECT_TRUE(contains(locale, "getLang1 locale: ")) << locale;
    EXPECT_EQ("an earlier run's line\r\n", readFile(downloads + "\\jdebug.log"));
}

void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// A second start of the same setup.exe, by any spelling of its path, while
// the first one installs: nothing unpacked, the first one's status window
// brought to the front, and 0, as the launcher's own second start ends.
TEST_F(StubSupport, ASecondStartOfTheSameFileUnpacksNothingAndShowsTheFirst) {
    std::string home = scratch.file("jre11");
    layJvmHome(home, "1.1.8");
    registerCurrent(registry, RuntimeKey, "1.1", home, "8");
    writeFile(home + "\\bin\\fakejvm.hold", "");
    stub.startCopy(program);
    ASSERT_TRUE(stub.start(downloads, ""));
    ASSERT_TRUE(waitUntil([&] { return fileExistsOnDisk(home + "\\bin\\fakejvm.holding"); }, 120));
    DWORD launcher = childProcess(stub.id(), "pndlaunch.exe");
    HWND dialog = statusDialogOf(launcher);
    ASSERT_TRUE(dialog && IsWindowVisible(dialog));
    std::set<std::string> unpacked = directoryEntries(temporary);

    char shortName[MAX_PATH] = "";
    GetShortPathNameA(program.c_str(), shortName, MAX_PATH);
    std::string upper = program;
    for (char& c : upper) c = (char)toupper((unsigned char)c);
    for (const std::string& spelling : {program, upper, std::string(shortName)}) {
        SCOPED_TRACE(spelling);
        // The user has turned to another window meanwhile.
        HWND other = CreateWindowExA(0, "STATIC", "another program", WS_POPUP | WS_VISIBLE, 0, 0,
                                     200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        SetForegroundWindow(other);
        ASSERT_TRUE(waitUntil([&] { pumpMessages(); return GetForegroundWindow() == other; }, 10));
        LauncherProcess second;
        second.startCopy(spelling);
        ASSERT_TRUE(second.start(scratch.path(), "-q C:\\Other"));
        ASSERT_TRUE(waitUntil([&] { pumpMessages(); return !second.running(); }, 60));
        EXPECT_EQ(0u, second.exitCode());
        EXPECT_EQ(unpacked, directoryEntries(temporary));
        EXPECT_TRUE(waitUntil([&] { pumpMessages(); return GetForegroundWindow() == dialog; }, 10))
            << "the foreground window is " << windowClass(GetForegroundWindow());
        DestroyWindow(other);
    }
    DeleteFileA((home + "\\bin\\fakejvm.hold").c_str());
    ASSERT_TRUE(stub.waitForEnd(120));
    EXPECT_EQ(0u, stub.exitCode());
    EXPECT_EQ(1u, readFakeJvmStarts(home + "\\bin").size());
}

class StubHelp : public StubSupport, public ::testing::WithParamInterface<const char*> {};

TEST_P(StubHelp, ShowsTheOptionsAndUnpacksNothing) {
    std::set<std::string> before = directoryEntries(temporary);
    stub.startCopy(program);
    ASSERT_TRUE(stub.start(downloads, GetParam()));
    std::string box = dismissBox(stub.id(), "Pindora Installer", 60);
    ASSERT_TRUE(stub.waitForEnd(60));
    EXPECT_EQ(0u, stub.exitCode());
    EXPECT_EQ(0u, box.find(HelpStart)) << box;
    for (const char* part : {"-q DEST", "jinstall.log", "jdebug.log", "locale.log", "term.log",
                             "3010", "1641"})
        EXPECT_TRUE(contains(box, part)) << part;
    EXPECT_EQ(before, directoryEntries(temporary));
    EXPECT_EQ(std::set<std::string>{"setup.exe"}, directoryEntries(downloads));
}

INSTANTIATE_TEST_SUITE_P(Spellings, StubHelp, ::testing::Values("/?", "-?", "-h", "--help"));

// Where no user can see a box: the text on the standard output.
TEST_F(StubSupport, HelpWhereNobodySeesGoesToTheStandardOutput) {
    std::set<std::string> before = directoryEntries(temporary);
    std::string output = scratch.file("output.txt");
    stub.startCopy(program);
    stub.startUnseen();
    stub.captureOutput(output);
    ASSERT_TRUE(stub.start(downloads, "/?"));
    ASSERT_TRUE(stub.waitForEnd(60)) << "the help waits for a box nobody can see";
    EXPECT_EQ(0u, stub.exitCode());
    std::string text;
    for (char c : readFile(output))
        if (c != '\r') text += c;
    EXPECT_EQ(0u, text.find(HelpStart)) << text;
    EXPECT_EQ(before, directoryEntries(temporary));
}

}  // namespace
