// Where a packed set's logs go, under Wine: beside setup.exe, where the user
// finds it, whatever the current directory (a deployment tool starts it from
// System32); in the current directory when setup.exe lies where nothing can
// be written (a CD); in the user's temporary directory when neither can be.
// And a quiet destination given relative to the current directory.
#include <gtest/gtest.h>
#include <windows.h>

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

const std::set<std::string> Logs = {"errors.log", "jinstall.log"};

class StubStartDirectory : public ::testing::Test {
protected:
    StubStartDirectory()
        : downloads(scratch.file("Documents and Settings\\Jo\\My Documents\\Downloads")),
          system32(scratch.file("WINDOWS\\system32")),
          temporary(scratch.file("Documents and Settings\\Jo\\Local Settings\\Temp")),
          tmp("TMP", temporary),
          temp("TEMP", temporary) {
        makeDirectories(downloads);
        makeDirectories(system32);
        makeDirectories(temporary);
    }

    // The sample set packed into `program`.
    void pack(const std::string& program) {
        std::string set = scratch.file("set");
        ASSERT_TRUE(laySampleSet(set));
        ASSERT_EQ(0, runAndWait(windowsPath(PND_PACK), "pndpack \"" + set + "\" \"" + program + "\"",
                                scratch.path()));
    }

    // Runs `program` from `directory` to its end, dismissing the launcher's
    // box of a machine without a runtime.
    void runFrom(const std::string& program, const std::string& directory,
                 const std::string& arguments = "") {
        stub.startCopy(program);
        ASSERT_TRUE(stub.start(directory, arguments));
        dismissBox(childProcess(stub.id(), "pndlaunch.exe"), "Pindora Installer: Error", 60);
        ASSERT_TRUE(stub.waitForEnd(120));
    }

    ScratchDirectory scratch;
    TestRegistry registry;  // no runtime, unless a case registers one
    std::string downloads, system32, temporary;
    ScopedVariable tmp, temp;
    LauncherProcess stub;
};

TEST_F(StubStartDirectory, TheLogsGoBesideSetupExeWhateverTheCurrentDirectory) {
    std::string program = downloads + "\\setup.exe";
    pack(program);
    runFrom(program, system32);
    EXPECT_EQ(1u, stub.exitCode());
    std::set<std::string> expected = Logs;
    expected.insert("setup.exe");
    EXPECT_EQ(expected, directoryEntries(downloads));
    EXPECT_EQ(std::set<std::string>{}, directoryEntries(system32));
}

// A medium nothing can be written to: a read-only file system of the host.
class ReadOnlyMedium {
public:
    ReadOnlyMedium(const ScratchDirectory& scratch, const std::string& program)
        : path_(scratch.file("cdrom")), status_(scratch.file("mount-status.txt")) {
        makeDirectories(path_);
        std::string where = hostPathOf(path_);
        mounted_ = runOnHostShell("mount -t tmpfs -o size=4m tmpfs '" + where + "' && cp '" +
                                      hostPathOf(program) + "' '" + where +
                                      "/setup.exe' && mount -o remount,ro '" + where + "'",
                                  status_) == 0;
    }
    ~ReadOnlyMedium() {
        if (mounted_) runOnHostShell("umount '" + hostPathOf(path_) + "'", status_);
    }
    bool mounted() const { return mounted_; }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }
    std::string path() const { return path_; }

private:
    std::string path_, status_;
    bool mounted_;
};

TEST_F(StubStartDirectory, FromAReadOnlyMediumTheLogsGoToTheCurrentDirectory) {
    std::string packed = scratch.file("setup.exe");
    pack(packed);
    ReadOnlyMedium medium(scratch, packed);
    if (!medium.mounted()) GTEST_SKIP() << "no read-only file system can be mounted here";
    runFrom(medium.file("setup.exe"), downloads);
    EXPECT_EQ(1u, stub.exitCode());
    EXPECT_EQ(Logs, directoryEntries(downloads));
    EXPECT_EQ(std::set<std::string>{"setup.exe"}, directoryEntries(medium.path()));
}

TEST_F(StubStartDirectory, WithNowhereWritableTheLogsGoToTheTemporaryDirectory) {
    std::string packed = scratch.file("setup.exe");
    pack(packed);
    ReadOnlyMedium medium(scratch, packed);
    if (!medium.mounted()) GTEST_SKIP() << "no read-only file system can be mounted here";
    std::set<std::string> before = directoryEntries(temporary);
    runFrom(medium.file("setup.exe"), medium.path());
    EXPECT_EQ(1u, stub.exitCode());
    for (const std::string& log : Logs)
        EXPECT_TRUE(fileExistsOnDisk(temporary + "\\" + log)) << log;
    EXPECT_EQ(std::set<std::string>{"setup.exe"}, directoryEntries(medium.path()));
}

// -q Acme means Acme in the directory the user started setup.exe from, not
// in the unpacked set that goes after the run.
struct RelativeCase {
    const char* name;
    const char* arguments;
    const char* destination;  // below the current directory
};

class StubRelativeDestination : public StubStartDirectory,
                                public ::testing::WithParamInterface<RelativeCase> {};

TEST_P(StubRelativeDestination, IsMadeAbsoluteAgainstTheCurrentDirectory) {
    const RelativeCase& c = GetParam();
    std::string program = downloads + "\\setup.exe";
    pack(program);
    std::string home = scratch.file("jre11");
    layJvmHome(home, "1.1.8");
    registerCurrent(registry, RuntimeKey, "1.1", home, "8");
    std::string current = scratch.file("Documents and Settings\\Jo\\Desktop");
    makeDirectories(current);
    stub.startCopy(program);
    ASSERT_TRUE(stub.start(current, c.arguments));
    ASSERT_TRUE(stub.waitForEnd(180));
    EXPECT_EQ(0u, stub.exitCode());
    std::vector<FakeJvmStart> starts = readFakeJvmStarts(home + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ(current + "\\" + c.destination, starts[0].arguments.back());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StubRelativeDestination,
    ::testing::Values(RelativeCase{"AName", "-q Acme", "Acme"},
                      RelativeCase{"ANameWithBlanks", "-q \"Acme Tools\"", "Acme Tools"},
                      RelativeCase{"BelowAName", "-q Apps\\Acme", "Apps\\Acme"}),
    [](const ::testing::TestParamInfo<RelativeCase>& info) { return std::string(info.param.name); });

}  // namespace
