// Several launchers at once, and a launcher killed half-way, under Wine: a
// user who double-clicks the set twice (or starts it again through another
// drive letter), two sets installed at the same time, and a run ended from
// the task manager while the Java installer runs. The
// stand-in JVM holds the installer (fakejvm.hold) so that the runs overlap
// for as long as the case needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "support/Environment.h"
#include "support/FakeJvm.h"
#include "support/MappedDrive.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"
#include "util/RunStamp.h"

using namespace pnd::e2e;
using namespace pnd::testing;

namespace {

const char* const ErrorCaption = "Pindora Installer: Error";

// Messages of this test's own window, so that a change of the foreground
// window never waits for this thread.
void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

size_t lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// An environment variable of this process, inherited by the launcher and
// what it starts, put back at the end.
using Variable = ScopedVariable;

std::string windowsLower(std::string text) {
    CharLowerBuffA(&text[0], (DWORD)text.size());
    return text;
}

class LauncherConcurrency : public ::testing::Test {
protected:
    // The sample set, started from a directory of its own so that the run
    // ends by handing the set to the stand-in cleanup.exe.
    std::string layOutSet(const std::string& name, const std::string& extraControlLines = "") {
        return layOutSetAt(scratch.file(name), scratch.file("start-" + name), extraControlLines);
    }
    std::string layOutSetAt(const std::string& set, const std::string& start,
                            const std::string& extraControlLines = "") {
        EXPECT_TRUE(laySampleSet(set, extraControlLines));
        EXPECT_TRUE(makeDirectories(start));
        copyFileBytes(pnd::testing::standinPath("fakecleanup"), set + "\\cleanup.exe");
        writeFile(set + "\\startdir.txt", start + "\r\n");
        return set;
    }
    // Two sets whose directories have these names, run at the same time.
    void runTwoSetsAtOnce(const std::wstring& oneName, const std::wstring& twoName);
    // The machine's JRE 1.1, whose installer starts wait until release().
    void registerHeldJvm() {
        home = scratch.file("jre11");
        layJvmHome(home, "1.1.8");
        // In lower case, as the launcher registers it again on every run.
        registerCurrent(registry, RuntimeKey, "1.1", windowsLower(home), "8");
        writeFile(home + "\\bin\\fakejvm.hold", "");
    }
    void release() { DeleteFileA((home + "\\bin\\fakejvm.hold").c_str()); }
    // Installer starts that are waiting, or have waited, for release().
    size_t held() const { return lineCount(readFile(home + "\\bin\\fakejvm.holding")); }
    std::vector<FakeJvmStart> installerStarts() const {
        return pnd::testing::readFakeJvmStarts(home + "\\bin");
    }

    // Waits until `condition`, noting any error box of the launchers.
    bool waitWatchingBoxes(const std::vector<const LauncherProcess*>& launchers,
                           const std::function<bool()>& condition) {
        return waitUntil(
            [&] {
                pumpMessages();
                for (const LauncherProcess* launcher : launchers)
                    if (launcher->running()) {
                        HWND box = messageBoxOf(launcher->id(), ErrorCaption);
                        if (box) {
                            boxes.push_back(messageBoxText(box));
                            pressOk(box);
                        }
                    }
                return condition();
            },
            120);
    }

    // The hand-off's record: one line per start of cleanup.exe.
    std::string cleanupRecord(const std::string& set) {
        std::string record;
        waitUntil([&] { return !(record = readFile(set + "\\cleanup-record.txt")).empty(); }, 30);
        // A second hand-off would come right after the first.
        Sleep(500);
        return readFile(set + "\\cleanup-record.txt");
    }

    void expectCleanedUp(const std::string& set) {
        for (const char* gone :
             {"pnd.control", "readme.txt", "META-INF", "TestJvm.class", "install.jar",
              "startdir.txt", "native.properties", "jinstall.log", "jinstall.sem", "errors.log",
              "__pndinstall.sem", "__pndshow.sem", "__pndcomplete.sem", "__pnd.control"})
            EXPECT_FALSE(fileExistsOnDisk(set + "\\" + gone)) << set << ": " << gone;
    }

    ScratchDirectory scratch;
    TestRegistry registry;
    std::string home;
    std::vector<std::string> boxes;
};

// Every file below `directory` with its bytes.
std::map<std::string, std::string> filesBelow(const std::string& directory) {
    std::map<std::string, std::string> files;
    WIN32_FIND_DATAA found;
    HANDLE scan = FindFirstFileA((directory + "\\*").c_str(), &found);
    if (scan == INVALID_HANDLE_VALUE) return files;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = directory + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            files[name] = "<directory>";
            for (const auto& inner : filesBelow(path)) files[name + "\\" + inner.first] = inner.second;
        } else {
            files[name] = readFile(path);
        }
    } while (FindNextFileA(scan, &found));
    FindClose(scan);
    return files;
}

TEST_F(LauncherConcurrency, TwoStartsATenthOfASecondApartRunTheSetOnce) {
    std::string set = layOutSet("set");
    registerHeldJvm();
    LauncherProcess first, second;
    ASSERT_TRUE(first.start(set, ""));
    Sleep(100);
    ASSERT_TRUE(second.start(set, ""));

    // One of them finds the set taken and ends; the other waits in its installer.
    ASSERT_TRUE(waitWatchingBoxes({&first, &second}, [&] {
        return held() == 1 && (!first.running() || !second.running());
    }));
    release();
    ASSERT_TRUE(waitWatchingBoxes({&first, &second},
                                  [&] { return !first.running() && !second.running(); }));

    // The one that ran succeeded; the other one touched nothing.
    EXPECT_EQ(0u, first.exitCode());
    EXPECT_EQ(0u, second.exitCode());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(1u, installerStarts().size());
    EXPECT_EQ(1u, held());
    EXPECT_EQ("__cleanup.exe " + set + "\n", cleanupRecord(set));
    expectCleanedUp(set);
}

TEST_F(LauncherConcurrency, ASecondStartTouchesNothingAndBringsTheStatusWindowToTheFront) {
    std::string set = layOutSet("set");
    registerHeldJvm();
    LauncherProcess first;
    ASSERT_TRUE(first.start(set, ""));
    ASSERT_TRUE(waitWatchingBoxes({&first}, [&] { return held() == 1; }));
    HWND dialog = statusDialogOf(first.id());
    ASSERT_TRUE(dialog && IsWindowVisible(dialog));

    // The user has turned to another window meanwhile.
    HWND other = CreateWindowExA(0, "STATIC", "another program", WS_POPUP | WS_VISIBLE, 0, 0, 200,
                                 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, other);
    SetForegroundWindow(other);
    ASSERT_TRUE(waitUntil(
        [&] {
            pumpMessages();
            return GetForegroundWindow() == other;
        },
        10));
    std::map<std::string, std::string> before = filesBelow(set);
    std::map<std::string, std::string> startBefore = filesBelow(scratch.file("start-set"));

    LauncherProcess second;
    ASSERT_TRUE(second.start(set, ""));
    ASSERT_TRUE(waitUntil(
        [&] {
            pumpMessages();
            return !second.running();
        },
        60));
    EXPECT_EQ(0u, second.exitCode());
    EXPECT_TRUE(waitUntil(
        [&] {
            pumpMessages();
            return GetForegroundWindow() == dialog;
        },
        10))
        << "the foreground window is " << windowClass(GetForegroundWindow()) << " \""
        << windowText(GetForegroundWindow()) << "\"";
    EXPECT_EQ(before, filesBelow(set));
    EXPECT_EQ(startBefore, filesBelow(scratch.file("start-set")));

    DestroyWindow(other);
    release();
    ASSERT_TRUE(waitWatchingBoxes({&first}, [&] { return !first.running(); }));
    EXPECT_EQ(0u, first.exitCode());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(1u, installerStarts().size());
}

// The set reached through a second drive letter (subst, a mapped share) is
// the same set: the second start finds it taken and touches nothing.
TEST_F(LauncherConcurrency, ASecondStartThroughAnotherDriveLetterTouchesNothing) {
    std::string set = layOutSet("set");
    registerHeldJvm();
    MappedDrive drive(scratch.path());
    ASSERT_FALSE(drive.drive().empty());
    LauncherProcess first;
    ASSERT_TRUE(first.start(set, ""));
    ASSERT_TRUE(waitWatchingBoxes({&first}, [&] { return held() == 1; }));
    std::map<std::string, std::string> before = filesBelow(set);

    LauncherProcess second;
    ASSERT_TRUE(second.start(drive.drive() + "\\set", ""));
    ASSERT_TRUE(waitWatchingBoxes({&first, &second}, [&] { return !second.running(); }));
    EXPECT_EQ(0u, second.exitCode());
    EXPECT_EQ(before, filesBelow(set));

    release();
    ASSERT_TRUE(waitWatchingBoxes({&first}, [&] { return !first.running(); }));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(1u, installerStarts().size());
    EXPECT_EQ(1u, held());
    EXPECT_EQ("__cleanup.exe " + set + "\n", cleanupRecord(set));
    expectCleanedUp(set);
}

void LauncherConcurrency::runTwoSetsAtOnce(const std::wstring& oneName,
                                           const std::wstring& twoName) {
    WideDirectory oneDirectory = makeWideDirectory(scratch.path(), oneName);
    WideDirectory twoDirectory = makeWideDirectory(scratch.path(), twoName);
    ASSERT_FALSE(oneDirectory.ansiName.empty());
    ASSERT_FALSE(twoDirectory.ansiName.empty());
    std::string one = layOutSetAt(oneDirectory.ansiName, scratch.file("start-one"));
    std::string two = layOutSetAt(twoDirectory.ansiName, scratch.file("start-two"));
    registerHeldJvm();
    LauncherProcess first, second;
    ASSERT_TRUE(first.start(oneDirectory.name, ""));
    ASSERT_TRUE(second.start(twoDirectory.name, ""));
    // Both wait in their installers at once.
    EXPECT_TRUE(waitWatchingBoxes({&first, &second}, [&] { return held() == 2; }));
    release();
    ASSERT_TRUE(waitWatchingBoxes({&first, &second},
                                  [&] { return !first.running() && !second.running(); }));

    EXPECT_EQ(0u, first.exitCode());
    EXPECT_EQ(0u, second.exitCode());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    std::vector<FakeJvmStart> starts = installerStarts();
    ASSERT_EQ(2u, starts.size());
    std::error_code error;
    auto startedIn = [&](const std::string& set) {
        return std::count_if(starts.begin(), starts.end(), [&](const FakeJvmStart& start) {
            return std::filesystem::equivalent(start.currentDirectory, set, error);
        });
    };
    EXPECT_EQ(1, startedIn(one));
    EXPECT_EQ(1, startedIn(two));
    for (const FakeJvmStart& start : starts)
        EXPECT_EQ("javaw.exe -cp install.jar SampleInstaller", start.commandLine);
    for (const std::string& set : {one, two}) {
        EXPECT_EQ("__cleanup.exe " + set + "\n", cleanupRecord(set));
        expectCleanedUp(set);
    }
}

TEST_F(LauncherConcurrency, LaunchersOfTwoSetsRunAtTheSameTime) {
    runTwoSetsAtOnce(L"one", L"two");
}

// Names that the ANSI code page cannot spell, of one length, so that their
// ANSI forms are one text of '?'s: still two sets.
TEST_F(LauncherConcurrency, LaunchersOfTwoSetsTheCodePageCannotSpellRunAtTheSameTime) {
    runTwoSetsAtOnce(L"\x041F\x0430\x043A\x0435\x0442", L"\x041D\x0430\x0431\x043E\x0440");
}

TEST_F(LauncherConcurrency, AKilledRunIsStartedAgainAndCompletes) {
    std::string set = layOutSet("set");
    registerHeldJvm();
    LauncherProcess killed;
    ASSERT_TRUE(killed.start(set, ""));
    ASSERT_TRUE(waitWatchingBoxes({&killed}, [&] { return held() == 1; }));
    ASSERT_TRUE(killed.kill());
    // What the dead run leaves behind.
    for (const char* left : {"__pndinstall.sem", "jinstall.log", "jinstall.sem",
                             "native.properties", "__cleanup.exe", "startdir.txt", "pnd.control"})
        EXPECT_TRUE(fileExistsOnDisk(set + "\\" + left)) << left;
    // Its installer goes on without it and ends.
    release();
    ASSERT_TRUE(waitUntil([&] { return installerStarts().size() == 1; }, 60));

    LauncherProcess again;
    ASSERT_TRUE(again.start(set, ""));
    ASSERT_TRUE(waitWatchingBoxes({&again}, [&] { return !again.running(); }));
    EXPECT_EQ(0u, again.exitCode());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    std::vector<FakeJvmStart> starts = installerStarts();
    ASSERT_EQ(2u, starts.size());
    // Started as the first time: the dead run's trace was not taken for the
    // user's own (which would choose the console program).
    EXPECT_EQ(starts[0].commandLine, starts[1].commandLine);
    EXPECT_EQ(starts[0].nativeProperties, starts[1].nativeProperties);
    EXPECT_EQ(starts[0].hasChanges, starts[1].hasChanges);
    EXPECT_EQ("__cleanup.exe " + set + "\n", cleanupRecord(set));
    expectCleanedUp(set);
}

// Killed while the set's JVM was being extracted: the version directory the
// dead run chose is there, and the next start extracts into it again instead
// of installing a second JVM beside it (in C:\java\jre\1.1). Unless a new
// set for another JVM was unpacked meanwhile: that one goes where its own
// version goes, and the dead run's directory keeps what it holds.
struct KilledExtractionCase {
    const char* name;
    const char* unpackedAgain;  // the new set's control lines, or null
    const char* directory;      // where the next start extracts
};

class KilledExtraction : public LauncherConcurrency,
                         public ::testing::WithParamInterface<KilledExtractionCase> {};

TEST_P(KilledExtraction, TheNextStartExtractsWhereItsOwnMarkSays) {
    const KilledExtractionCase& c = GetParam();
    const std::string dir = "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.8";
    const std::string elsewhere = "C:\\java\\jre\\1.1";
    const std::string expected = c.directory;
    std::error_code ignored;
    for (const std::string& d : {dir, elsewhere, expected}) std::filesystem::remove_all(d, ignored);
    const std::string extractor = "jvmSelfExtractor=jresetup.exe\n";
    std::string set = layOutSet("set", extractor + "jvmVersion=1.1.8\n");
    copyFileBytes(pnd::testing::standinPath("fakeextractor"), set + "\\jresetup.exe");
    std::string record = scratch.file("extractor.record");
    std::string hold = scratch.file("extractor.hold");
    writeFile(hold, "");
    Variable jvm("PND_FAKEJVM", pnd::testing::standinPath("fakejvm"));
    Variable version("PND_FAKEJVM_VERSION", "1.1.8");
    Variable recordVariable("PND_FAKEEXTRACTOR_RECORD", record);
    Variable holdVariable("PND_FAKEEXTRACTOR_HOLD", hold);

    LauncherProcess killed;
    ASSERT_TRUE(killed.start(set, ""));
    ASSERT_TRUE(waitWatchingBoxes({&killed}, [&] { return !readFile(record).empty(); }));
    ASSERT_TRUE(killed.kill());
    EXPECT_TRUE(fileExistsOnDisk(set + "\\__pndjvm.sem"));
    // The dead run's extractor goes on by itself and finishes its tree.
    DeleteFileA(hold.c_str());
    ASSERT_TRUE(waitUntil([&] { return fileExistsOnDisk(dir + "\\__temp.log"); }, 60));
    if (c.unpackedAgain) {
        Sleep(50);
        ASSERT_TRUE(laySampleSet(set, extractor + c.unpackedAgain));
    }

    LauncherProcess again;
    ASSERT_TRUE(again.start(set, ""));
    ASSERT_TRUE(waitWatchingBoxes({&again}, [&] { return !again.running(); }));
    EXPECT_EQ(0u, again.exitCode());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(2u, lineCount(readFile(record)));
    EXPECT_NE(std::string::npos, readFile(record).find("\ncwd ")) << readFile(record);
    EXPECT_FALSE(fileExistsOnDisk(elsewhere));
    std::string home;
    ASSERT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey + "\\1.1", "JavaHome", &home));
    EXPECT_EQ(windowsLower(expected), home);
    std::vector<FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(expected + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_NE(std::string::npos, starts[0].nativeProperties.find("nativeJvmInstalled=true"))
        << starts[0].nativeProperties;
    EXPECT_NE(std::string::npos, starts[0].changes.find(expected)) << starts[0].changes;
    // The dead run's tree stays as its extractor left it.
    EXPECT_TRUE(fileExistsOnDisk(dir + "\\__temp.log") == (expected != dir));
    EXPECT_EQ("__cleanup.exe " + set + "\n", cleanupRecord(set));
    expectCleanedUp(set);
    EXPECT_FALSE(fileExistsOnDisk(set + "\\__pndjvm.sem"));
    for (const std::string& d : {dir, elsewhere, expected}) std::filesystem::remove_all(d, ignored);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, KilledExtraction,
    ::testing::Values(
        KilledExtractionCase{"TheSameSetExtractsAgainWhereItBegan", nullptr,
                             "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.8"},
        KilledExtractionCase{"ANewSetForAnotherVersionGoesWhereThatVersionGoes",
                             "jvmVersion=1.1.7\n", "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.7"}),
    [](const ::testing::TestParamInfo<KilledExtractionCase>& info) {
        return std::string(info.param.name);
    });

// A run killed in its clean-up (the reboot an installer asks for) leaves
// __pndcomplete.sem, and the next start finishes that clean-up instead of
// installing again. The mark holds the stamp of the control file that run
// read: a new set unpacked into the directory since, with a pnd.control of
// its own, is installed, whatever the mark says.
enum ControlFileThen { Kept, RewrittenByAnUnpacker, Deleted };

struct CompletionMarkCase {
    const char* name;
    bool stamped;  // false: "ok" alone, as an older launcher wrote it
    ControlFileThen control;
    bool finished;  // the clean-up is finished; else the set is installed
};

class CompletionMark : public LauncherConcurrency,
                       public ::testing::WithParamInterface<CompletionMarkCase> {};

TEST_P(CompletionMark, IsHonouredOnlyForTheControlFileItNames) {
    const CompletionMarkCase& c = GetParam();
    std::string set = layOutSet("set");
    registerHeldJvm();
    release();
    pnd::StampText stamp;
    ASSERT_TRUE(pnd::fileStampText((set + "\\pnd.control").c_str(), stamp));
    writeFile(set + "\\__pndcomplete.sem",
              c.stamped ? "ok\r\n" + std::string(stamp.c_str()) + "\r\n" : "ok\r\n");
    Sleep(50);
    if (c.control == RewrittenByAnUnpacker) ASSERT_TRUE(laySampleSet(set));
    if (c.control == Deleted) DeleteFileA((set + "\\pnd.control").c_str());

    LauncherProcess launcher;
    ASSERT_TRUE(launcher.start(set, ""));
    ASSERT_TRUE(waitWatchingBoxes({&launcher}, [&] { return !launcher.running(); }));
    EXPECT_EQ(0u, launcher.exitCode());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(c.finished ? 0u : 1u, installerStarts().size());
    EXPECT_EQ("__cleanup.exe " + set + "\n", cleanupRecord(set));
    expectCleanedUp(set);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, CompletionMark,
    ::testing::Values(
        CompletionMarkCase{"OfThisSet", true, Kept, true},
        CompletionMarkCase{"OfThisSetWhoseControlFileTheCleanUpDeleted", true, Deleted, true},
        CompletionMarkCase{"OfASetUnpackedHereBefore", true, RewrittenByAnUnpacker, false},
        CompletionMarkCase{"OfAnOlderLauncherBesideAFreshSet", false, Kept, false}),
    [](const ::testing::TestParamInfo<CompletionMarkCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
