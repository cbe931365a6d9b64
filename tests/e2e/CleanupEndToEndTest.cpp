// The real cleanup.exe under Wine: handed the directory that the stub made
// for the run (its mark agrees) by the real launcher, it removes it whole and
// goes itself; handed any other set (one run in place), it removes only the
// set's own files and names what stays; started on a protected folder in any
// spelling, on anything that is not a set, or in another form than the
// launcher's, it removes nothing and says why in cleanup.log in the start
// directory.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "e2e/Harness.h"
#include "support/Environment.h"
#include "support/MappedDrive.h"
#include "support/Scratch.h"

namespace {

using namespace pnd::e2e;
using pnd::testing::fileExistsOnDisk;
using pnd::testing::MappedDrive;
using pnd::testing::readFile;
using pnd::testing::ScopedVariable;
using pnd::testing::ScratchDirectory;
using pnd::testing::writeFile;

std::string cleanupProgram() { return windowsPath(PND_CLEANUP); }

std::string temporaryDirectory() {
    char path[MAX_PATH];
    DWORD length = GetTempPathA(sizeof path, path);
    return std::string(path, length);
}

// The copies that cleanup.exe leaves in the temporary directory while it runs.
std::set<std::string> temporaryCopies() {
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE scan = FindFirstFileA((temporaryDirectory() + "pnd*.tmp").c_str(), &found);
    if (scan == INVALID_HANDLE_VALUE) return names;
    do names.insert(found.cFileName);
    while (FindNextFileA(scan, &found));
    FindClose(scan);
    return names;
}

bool isReparsePoint(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A directory as the stub makes it for a run: "pnd" and 8 hexadecimal digits
// in the temporary directory, its secret written into it and handed on, with
// its identity, in the environment that the launcher and cleanup.exe inherit.
class StubMadeDirectory {
public:
    explicit StubMadeDirectory(const std::string& secret = "00112233445566778899aabbccddeeff",
                               const std::string& handedSecret = "")
        : path_(temporaryDirectory() + "pnd" + std::to_string(10000000 + GetCurrentProcessId() % 89999999)) {
        CreateDirectoryA(path_.c_str(), nullptr);
        writeFile(path_ + "\\__pndset.mark", secret);
        HANDLE handle = CreateFileA(path_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        BY_HANDLE_FILE_INFORMATION info = {};
        GetFileInformationByHandle(handle, &info);
        CloseHandle(handle);
        char mark[128];
        snprintf(mark, sizeof mark, "%s %lx %llx", (handedSecret.empty() ? secret : handedSecret).c_str(),
                 (unsigned long)info.dwVolumeSerialNumber,
                 ((unsigned long long)info.nFileIndexHigh << 32) | info.nFileIndexLow);
        mark_.reset(new ScopedVariable("PNDSETMARK", mark));
    }
    ~StubMadeDirectory() {
        runAndWait("C:\\windows\\system32\\cmd.exe", "cmd /c rd /s /q " + path_, temporaryDirectory());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<ScopedVariable> mark_;
};

// A symbolic link made as the host makes one, which Wine shows as a reparse
// point: Wine starts the host's own programs, though it neither waits for
// their end nor hands on their exit code. It goes with the case, whatever
// the case's end, also through the host: Windows' calls cannot remove it
// under Wine, and the scratch directory's removal must not meet it.
class HostLink {
public:
    HostLink(const std::string& directory, const std::string& target, const std::string& name)
        : directory_(directory), name_(name) {
        runAndWait("Z:\\bin\\ln", "ln -s " + target + " " + name, directory);
        made_ = waitUntil([&] { return isReparsePoint(path()); }, 10);
    }
    ~HostLink() {
        runAndWait("Z:\\bin\\rm", "rm -f " + name_, directory_);
        waitUntil([&] { return GetFileAttributesA(path().c_str()) == INVALID_FILE_ATTRIBUTES; }, 10);
    }
    bool made() const { return made_; }

private:
    std::string path() const { return directory_ + "\\" + name_; }
    std::string directory_, name_;
    bool made_;
};

class CleanupEndToEnd : public ::testing::Test {
protected:
    CleanupEndToEnd()
        : start(scratch.file("start")),
          outside(scratch.file("outside")),
          startVariable("PNDSTARTDIR", scratch.file("start")) {
        makeDirectories(start);
        makeDirectories(outside);
        writeFile(outside + "\\keep.txt", "the user's");
        writeFile(scratch.file("beside.txt"), "beside");
    }
    // A set as the launcher leaves it at the hand-off: its program, the copy
    // of cleanup.exe, files and a subdirectory.
    void layHandedOverSet(const std::string& set) {
        ASSERT_TRUE(makeDirectories(set + "\\META-INF"));
        writeFile(set + "\\pndlaunch.exe", "launcher");
        writeFile(set + "\\readme.txt", "readme");
        writeFile(set + "\\META-INF\\MANIFEST.MF", "Name: readme.txt\r\n");
        copyFileBytes(cleanupProgram(), set + "\\__cleanup.exe");
    }
    void expectUntouchedOutside() {
        EXPECT_EQ("the user's", readFile(outside + "\\keep.txt"));
        EXPECT_EQ("beside", readFile(scratch.file("beside.txt")));
    }
    void expectNoCopyLeft(const std::set<std::string>& before) {
        EXPECT_TRUE(waitUntil([&] { return temporaryCopies() == before; }, 30));
    }

    ScratchDirectory scratch;
    std::string start, outside;
    ScopedVariable startVariable;
};

TEST_F(CleanupEndToEnd, TheLauncherHandsOverTheStubsDirectoryAndItGoesWhole) {
    StubMadeDirectory made;
    std::string set = made.path();
    ASSERT_TRUE(laySampleSet(set));
    ASSERT_TRUE(makeDirectories(set + "\\lib\\deeper"));
    writeFile(set + "\\lib\\deeper\\data.bin", "data");
    SetFileAttributesA((set + "\\readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    copyFileBytes(cleanupProgram(), set + "\\cleanup.exe");
    copyFileBytes(launcherPath(), set + "\\pndlaunch.exe");
    writeFile(set + "\\startdir.txt", start + "\r\n");
    std::set<std::string> copiesBefore = temporaryCopies();
    // Started from the start directory as the unpacker starts it; the
    // variable is the launcher's to set.
    ScopedVariable noVariable("PNDSTARTDIR", nullptr);
    LauncherProcess launcher;
    launcher.startCopy(set + "\\pndlaunch.exe");
    ASSERT_TRUE(launcher.start(set, ""));
    EXPECT_FALSE(dismissErrorBox(launcher).empty());
    ASSERT_TRUE(launcher.waitForEnd());

    EXPECT_TRUE(waitUntil([&] { return !fileExistsOnDisk(set); }, 60)) << set;
    expectUntouchedOutside();
    expectNoCopyLeft(copiesBefore);
    // The launcher's logs arrived; nothing went wrong for a log of its own.
    EXPECT_TRUE(fileExistsOnDisk(start + "\\errors.log"));
    EXPECT_FALSE(fileExistsOnDisk(start + "\\cleanup.log")) << readFile(start + "\\cleanup.log");
}

// A set unpacked "here" into the user's downloads, with a startdir.txt that
// names another directory (left by a killed run): one run of the launcher
// hands the directory over, and only the set's own files go.
TEST_F(CleanupEndToEnd, ASetRunInPlaceLosesOnlyItsOwnFiles) {
    std::string downloads = scratch.file("Downloads");
    ASSERT_TRUE(makeDirectories(downloads + "\\Holiday"));
    writeFile(downloads + "\\photo.jpg", "the user's photo");
    writeFile(downloads + "\\Holiday\\beach.jpg", "the user's beach");
    ASSERT_TRUE(laySampleSet(downloads));
    copyFileBytes(cleanupProgram(), downloads + "\\cleanup.exe");
    copyFileBytes(launcherPath(), downloads + "\\pndlaunch.exe");
    writeFile(downloads + "\\startdir.txt", start + "\r\n");
    std::set<std::string> copiesBefore = temporaryCopies();
    ScopedVariable noVariable("PNDSTARTDIR", nullptr);
    ScopedVariable noMark("PNDSETMARK", nullptr);
    LauncherProcess launcher;
    launcher.startCopy(downloads + "\\pndlaunch.exe");
    ASSERT_TRUE(launcher.start(downloads, ""));
    EXPECT_FALSE(dismissErrorBox(launcher).empty());
    ASSERT_TRUE(launcher.waitForEnd());

    EXPECT_TRUE(waitUntil([&] {
        return readFile(start + "\\cleanup.log").find("left in place") != std::string::npos &&
               !fileExistsOnDisk(downloads + "\\__cleanup.exe");
    }, 60)) << readFile(start + "\\cleanup.log");
    expectNoCopyLeft(copiesBefore);
    EXPECT_EQ("the user's photo", readFile(downloads + "\\photo.jpg"));
    EXPECT_EQ("the user's beach", readFile(downloads + "\\Holiday\\beach.jpg"));
    for (const char* own : {"pndlaunch.exe", "cleanup.exe", "pnd.control", "TestJvm.class", "startdir.txt"})
        EXPECT_FALSE(fileExistsOnDisk(downloads + "\\" + own)) << own;
    std::string log = readFile(start + "\\cleanup.log");
    EXPECT_NE(std::string::npos, log.find("left in place: " + downloads + "\\photo.jpg")) << log;
    EXPECT_NE(std::string::npos, log.find("left in place: " + downloads + "\\Holiday")) << log;
    expectUntouchedOutside();
}

// A mark in the directory that the variable does not hand on (a secret of
// another run) is no mark: only the set's own files go.
TEST_F(CleanupEndToEnd, AForgedMarkRemovesOnlyTheSetsOwnFiles) {
    StubMadeDirectory made("00112233445566778899aabbccddeeff", "ffeeddccbbaa99887766554433221100");
    std::string set = made.path();
    layHandedOverSet(set);
    writeFile(set + "\\notes.txt", "not the set's");
    std::set<std::string> copiesBefore = temporaryCopies();
    EXPECT_EQ(0, runAndWait(set + "\\__cleanup.exe", "__cleanup.exe " + set, set, 60));
    EXPECT_TRUE(waitUntil([&] { return !fileExistsOnDisk(set + "\\__cleanup.exe"); }, 60));
    expectNoCopyLeft(copiesBefore);
    EXPECT_EQ(std::set<std::string>{"notes.txt"}, directoryEntries(set));
}

// While the copy waits for the launcher's end, the directory it judged is
// held: it can be neither renamed nor replaced by a link; and the copy in the
// temporary directory, which runs with the installer's rights, can be
// neither written, renamed nor deleted.
TEST_F(CleanupEndToEnd, NeitherTheDirectoryNorTheCopyCanBeSwappedWhileItWaits) {
    StubMadeDirectory made;
    std::string set = made.path();
    layHandedOverSet(set);
    std::set<std::string> copiesBefore = temporaryCopies();
    // The launcher still runs: its program cannot be deleted yet.
    HANDLE launcher = CreateFileA((set + "\\pndlaunch.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, launcher);
    EXPECT_EQ(0, runAndWait(set + "\\__cleanup.exe", "__cleanup.exe " + set, set, 60));
    std::set<std::string> copies;
    EXPECT_TRUE(waitUntil([&] {
        copies = temporaryCopies();
        return copies.size() > copiesBefore.size();
    }, 30));
    for (const std::string& name : copies) {
        if (copiesBefore.count(name)) continue;
        std::string copy = temporaryDirectory() + name;
        EXPECT_FALSE(MoveFileA(copy.c_str(), (copy + ".mine").c_str())) << copy;
        EXPECT_FALSE(DeleteFileA(copy.c_str())) << copy;
        HANDLE writer = CreateFileA(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                    FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(INVALID_HANDLE_VALUE, writer) << copy;
        if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    }
    // Windows refuses to rename the held directory. Wine renames it; a link
    // to the user's folder then takes its name, and the removal, which goes
    // through the handles it holds, still empties only the directory judged.
    std::string moved = temporaryDirectory() + "moved-" + set.substr(set.rfind('\\') + 1);
    std::unique_ptr<HostLink> swapped;
    if (MoveFileA(set.c_str(), moved.c_str())) {
        std::string scratchName = scratch.path().substr(scratch.path().rfind('\\') + 1);
        std::string temporary = temporaryDirectory();
        temporary.pop_back();
        swapped.reset(new HostLink(temporary, scratchName + "/outside", set.substr(set.rfind('\\') + 1)));
        ASSERT_TRUE(swapped->made());
    }
    CloseHandle(launcher);

    if (swapped) {
        // Either the copy held the directory before the swap and emptied it
        // through its handles, or it met the link and refused it.
        EXPECT_TRUE(waitUntil([&] {
            return directoryEntries(moved).empty() ||
                   readFile(start + "\\cleanup.log").find("a link or not a directory") != std::string::npos;
        }, 60)) << readFile(start + "\\cleanup.log");
        runAndWait("C:\\windows\\system32\\cmd.exe", "cmd /c rd /s /q " + moved, temporaryDirectory());
    } else {
        EXPECT_TRUE(waitUntil([&] { return !fileExistsOnDisk(set); }, 60)) << set;
    }
    expectNoCopyLeft(copiesBefore);
    expectUntouchedOutside();
}

// A tree deeper than MAX_PATH, which no call by a path could reach, goes too.
TEST_F(CleanupEndToEnd, ATreeDeeperThanAPathGoes) {
    StubMadeDirectory made;
    std::string set = made.path();
    layHandedOverSet(set);
    std::wstring deep = L"\\\\?\\" + std::wstring(set.begin(), set.end());
    for (int level = 0; level < 30; ++level) {
        deep += L"\\level-of-a-deep-tree";
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << level;
    }
    ASSERT_GT(deep.size(), (size_t)MAX_PATH);
    HANDLE file = CreateFileW((deep + L"\\data.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    std::set<std::string> copiesBefore = temporaryCopies();
    EXPECT_EQ(0, runAndWait(set + "\\__cleanup.exe", "__cleanup.exe " + set, set, 60));
    EXPECT_TRUE(waitUntil([&] { return !fileExistsOnDisk(set); }, 60)) << readFile(start + "\\cleanup.log");
    expectNoCopyLeft(copiesBefore);
    expectUntouchedOutside();
}

TEST_F(CleanupEndToEnd, ALinkInsideGoesWithoutWhatItPointsTo) {
    StubMadeDirectory made;
    std::string set = made.path();
    layHandedOverSet(set);
    // Both lie in the temporary directory.
    std::string scratchName = scratch.path().substr(scratch.path().rfind('\\') + 1);
    HostLink link(set, "../" + scratchName + "/outside", "linked");
    ASSERT_TRUE(link.made());
    std::set<std::string> copiesBefore = temporaryCopies();
    EXPECT_EQ(0, runAndWait(set + "\\__cleanup.exe", "__cleanup.exe " + set, set, 60));

    // Windows removes a link by itself; Wine cannot remove a directory link
    // that the host made, so there the link and the directory stay and the
    // log names both.
    waitUntil([&] {
        return !fileExistsOnDisk(set) || !readFile(start + "\\cleanup.log").empty();
    });
    expectNoCopyLeft(copiesBefore);
    expectUntouchedOutside();
    if (fileExistsOnDisk(set)) {
        EXPECT_EQ(std::set<std::string>{"linked"}, directoryEntries(set));
        std::string log = readFile(start + "\\cleanup.log");
        EXPECT_NE(std::string::npos, log.find("could not remove " + set + "\\linked")) << log;
        EXPECT_NE(std::string::npos, log.find("could not remove " + set + " (")) << log;
    }
}

struct Refusal {
    const char* name;
    const char* argument;  // "<set>", "<windows>", "<temporary>": those directories
    const char* programIn;  // "pnd1234" (the set), "plain", "other": where __cleanup.exe runs from
    const char* reason;
};

const Refusal Refusals[] = {
    {"DriveRoot", "C:\\", "pnd1234", "the root of a drive"},
    {"WindowsDirectory", "<windows>", "pnd1234", "a protected folder"},
    {"TemporaryDirectory", "<temporary>", "pnd1234", "a protected folder"},
    {"StartDirectory", "<start>", "pnd1234", "a protected folder"},
    {"NotASet", "<plain>", "plain", "no installation set"},
    {"Relative", "pnd1234", "pnd1234", "not a full path of a drive"},
    {"Wildcard", "<scratch>\\pnd12*", "pnd1234", "not a full path of a drive"},
    {"DevicePath", "\\\\?\\<set>", "pnd1234", "not a full path of a drive"},
    {"LinkToTheSet", "<scratch>\\setlink", "pnd1234", "a link or not a directory"},
    {"StartedFromElsewhere", "<set>", "other", "cleanup.exe was not started from inside it"},
};

class CleanupRefusal : public CleanupEndToEnd, public ::testing::WithParamInterface<Refusal> {
protected:
    std::string expand(std::string text) {
        char windows[MAX_PATH];
        GetWindowsDirectoryA(windows, sizeof windows);
        std::string temporary = temporaryDirectory();
        temporary.pop_back();
        const std::pair<std::string, std::string> names[] = {
            {"<set>", scratch.file("pnd1234")}, {"<plain>", scratch.file("plain")},
            {"<windows>", windows},            {"<temporary>", temporary},
            {"<start>", start},                {"<scratch>", scratch.path()}};
        for (const auto& name : names) {
            size_t at = text.find(name.first);
            if (at != std::string::npos) text.replace(at, name.first.size(), name.second);
        }
        return text;
    }
};

TEST_P(CleanupRefusal, LeavesEverything) {
    const Refusal& c = GetParam();
    std::string set = scratch.file("pnd1234");
    layHandedOverSet(set);
    std::string plain = scratch.file("plain");
    ASSERT_TRUE(makeDirectories(plain));
    writeFile(plain + "\\notes.txt", "notes");
    copyFileBytes(cleanupProgram(), plain + "\\__cleanup.exe");
    std::string other = scratch.file("other");
    ASSERT_TRUE(makeDirectories(other));
    copyFileBytes(cleanupProgram(), other + "\\__cleanup.exe");
    std::unique_ptr<HostLink> link;
    if (std::string(c.argument).find("setlink") != std::string::npos) {
        link.reset(new HostLink(scratch.path(), "pnd1234", "setlink"));
        ASSERT_TRUE(link->made());
    }
    std::set<std::string> setBefore = directoryEntries(set), plainBefore = directoryEntries(plain);
    std::set<std::string> windowsBefore = directoryEntries(expand("<windows>"));

    std::string program = scratch.file(c.programIn) + "\\__cleanup.exe";
    std::string argument = expand(c.argument);
    EXPECT_EQ(1, runAndWait(program, "__cleanup.exe " + argument, scratch.file(c.programIn), 60));

    EXPECT_EQ(setBefore, directoryEntries(set));
    EXPECT_EQ("launcher", readFile(set + "\\pndlaunch.exe"));
    EXPECT_EQ(plainBefore, directoryEntries(plain));
    EXPECT_EQ(windowsBefore, directoryEntries(expand("<windows>")));
    expectUntouchedOutside();
    std::string log = readFile(start + "\\cleanup.log");
    EXPECT_NE(std::string::npos, log.find("not removing '" + argument + "': " + c.reason)) << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, CleanupRefusal, ::testing::ValuesIn(Refusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

}  // namespace

namespace {

// Folders a user keeps, handed to cleanup.exe as a set directory (the
// launcher's program and cleanup.exe's copy lie in them, as a set run in
// place leaves them) in the spellings that reach them: as Windows names
// them, in their 8.3 form, and through a second drive letter.
struct ProtectedCase {
    const char* name;
    const char* folder;  // "<profile>", "<users>", "<windows>", "<programs>", "<programdata>" expanded
};

const ProtectedCase ProtectedCases[] = {
    {"Downloads", "<profile>\\Downloads"},
    {"Desktop", "<profile>\\Desktop"},
    {"Documents", "<profile>\\Documents"},
    {"Startup", "<profile>\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {"AnotherUsersDocuments", "<users>\\bob\\Documents"},
    {"PublicDesktop", "<users>\\Public\\Desktop"},
    {"WindowsTemp", "<windows>\\Temp"},
    {"ProgramDataMicrosoft", "<programdata>\\Microsoft"},
    {"CommonFiles", "<programs>\\Common Files"},
};

enum Spelling { AsNamed, ShortForm, SecondDrive };

std::string expandedFolder(std::string text) {
    char profile[MAX_PATH], windows[MAX_PATH];
    GetEnvironmentVariableA("USERPROFILE", profile, sizeof profile);
    GetWindowsDirectoryA(windows, sizeof windows);
    std::string users = std::string(profile).substr(0, std::string(profile).rfind('\\'));
    const std::pair<std::string, std::string> names[] = {
        {"<profile>", profile},      {"<users>", users},
        {"<windows>", windows},      {"<programs>", "C:\\Program Files"},
        {"<programdata>", "C:\\ProgramData"}};
    for (const auto& name : names) {
        size_t at = text.find(name.first);
        if (at != std::string::npos) text.replace(at, name.first.size(), name.second);
    }
    return text;
}

class CleanupProtected
    : public CleanupEndToEnd,
      public ::testing::WithParamInterface<std::tuple<ProtectedCase, Spelling>> {};

TEST_P(CleanupProtected, LeavesTheFolderAndEverythingInIt) {
    const ProtectedCase& c = std::get<0>(GetParam());
    std::string folder = expandedFolder(c.folder);
    ASSERT_TRUE(makeDirectories(folder));
    writeFile(folder + "\\pndlaunch.exe", "launcher");
    writeFile(folder + "\\keep-cleanup-case.txt", "the user's");
    copyFileBytes(cleanupProgram(), folder + "\\__cleanup.exe");
    std::set<std::string> before = directoryEntries(folder);
    std::string given = folder;
    std::unique_ptr<MappedDrive> drive;
    if (std::get<1>(GetParam()) == ShortForm) {
        char shortForm[MAX_PATH];
        DWORD length = GetShortPathNameA(folder.c_str(), shortForm, sizeof shortForm);
        ASSERT_TRUE(length > 0 && length < sizeof shortForm);
        given = shortForm;
    } else if (std::get<1>(GetParam()) == SecondDrive) {
        std::string parent = folder.substr(0, folder.rfind('\\'));
        drive.reset(new MappedDrive(parent));
        if (drive->drive().empty()) GTEST_SKIP() << "no drive letter could be mapped";
        given = drive->drive() + folder.substr(folder.rfind('\\'));
    }

    EXPECT_EQ(1, runAndWait(folder + "\\__cleanup.exe", "__cleanup.exe " + given, folder, 60));

    EXPECT_EQ(before, directoryEntries(folder));
    EXPECT_EQ("the user's", readFile(folder + "\\keep-cleanup-case.txt"));
    std::string log = readFile(start + "\\cleanup.log");
    EXPECT_NE(std::string::npos, log.find("not removing '" + given + "': a protected folder")) << log;
    for (const char* name : {"pndlaunch.exe", "keep-cleanup-case.txt", "__cleanup.exe"})
        DeleteFileA((folder + "\\" + name).c_str());
}

std::string protectedCaseName(const ::testing::TestParamInfo<std::tuple<ProtectedCase, Spelling>>& info) {
    static const char* const spellings[] = {"AsNamed", "ShortForm", "SecondDrive"};
    return std::string(std::get<0>(info.param).name) + spellings[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Folders, CleanupProtected,
                         ::testing::Combine(::testing::ValuesIn(ProtectedCases),
                                            ::testing::Values(AsNamed, ShortForm, SecondDrive)),
                         protectedCaseName);

}  // namespace
