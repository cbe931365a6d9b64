// Faults of the file system and of programs on the host: a working directory
// without write access, a full file system under copyFile and under the
// rewrite of pnd.control, an errors.log that is a directory and a JVM program
// without execute permission. The tests run as root, whom
// chmod does not stop: write access is taken away with a read-only tmpfs, and
// a full disk is a small tmpfs. Where mounting is not allowed those cases are
// skipped and say so.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../unit/RunTestSupport.h"
#include "HostTestEnvironment.h"
#include "core/StatusDisplay.h"
#include "jvm/JvmProbe.h"
#include "launch/CommandRunner.h"
#include "shell/LauncherState.h"
#include "util/FileHelpers.h"

namespace fs = std::filesystem;

namespace pnd {
namespace testing {
namespace {

// A tmpfs of its own at `path`, gone at the end of the test.
class TmpfsMount {
public:
    TmpfsMount(const std::string& path, const std::string& options) : path_(path) {
        fs::create_directories(path);
        mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TmpfsMount() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    bool makeReadOnly() {
        return mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "") == 0;
    }

private:
    std::string path_;
    bool mounted_;
};

struct FaultFixture : HostRunEnvironment {
    FaultFixture()
        : HostRunEnvironment(
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows "
              "NT\\CurrentVersion]\n\"SystemRoot\"=\"C:\\\\WINDOWS\"\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n"
              "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n\n") {}
    ~FaultFixture() {
        showSemaphorePath().clear();
        std::error_code ignored;
        fs::current_path(dir.path(), ignored);
        rememberWorkingDirectory();
    }
};

std::map<std::string, std::string> snapshot(const std::string& directory) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), directory).string()] = readFile(entry.path().string());
    return files;
}

// ------------------------------------------------- working directory read-only

TEST(HardeningFault, ReadOnlyWorkingDirectoryEndsReportsAndLosesNothing) {
    FaultFixture f;
    std::string set = f.dir.file("set");
    TmpfsMount mount(set, "size=1m");
    if (!mount.mounted()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    writeFile(set + "/pnd.control", "searchForJvm=no\r\njvmVersion=1.3\n");
    writeFile(set + "/install.jar", "jar bytes");
    writeFile(set + "/jinstall.log", "earlier trace\r\n");
    writeFile(set + "/jinstall.sem", "");
    writeFile(set + "/startdir.txt", f.dir.path() + "\n");
    fs::create_directories(set + "/META-INF");
    writeFile(set + "/META-INF/MANIFEST.MF", "Name: install.jar\n");
    std::map<std::string, std::string> before = snapshot(set);
    ASSERT_TRUE(mount.makeReadOnly());

    fs::current_path(set);
    rememberWorkingDirectory();
    {
        Installation run;
        EXPECT_FALSE(run.runInstallation(false, ""));
    }
    fs::current_path(f.dir.path());

    EXPECT_EQ(before, snapshot(set));
    // The failure reached the user although no log could be written.
    std::vector<BoxRecord> shown = f.shownBoxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(0u, shown[0].text.find("Unable to convert line endings for pnd.control"))
        << shown[0].text;
    // The start directory got the logs as they were; no error file was made
    // up elsewhere.
    EXPECT_EQ(before["jinstall.log"], readFile(f.dir.file("jinstall.log")));
    EXPECT_FALSE(fileExistsOnDisk(f.dir.file("errors.log")));
}

// ------------------------------------------------------ full file system

TEST(HardeningFault, CopyOntoAFullFileSystemLeavesNoPartialFile) {
    FaultFixture f;
    std::string disk = f.dir.file("disk");
    TmpfsMount mount(disk, "size=64k");
    if (!mount.mounted()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";

    struct Case {
        const char* name;
        size_t bytes;
        bool fits;
    } cases[] = {
        {"small.bin", 4096, true},
        {"large.bin", 256 * 1024, false},  // larger than the whole disk
        {"huge.bin", 3 * 1024 * 1024, false},  // more than one batch of chunks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes(c.bytes, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        writeFile(f.dir.file(c.name), bytes);
        std::string destination = disk + "/" + c.name;
        EXPECT_EQ(c.fits, copyFile(c.name, destination.c_str()));
        if (c.fits)
            EXPECT_EQ(bytes, readFile(destination));
        else
            EXPECT_FALSE(fileExistsOnDisk(destination));
    }
    // A copy that fails after filling the disk also frees what it wrote: a
    // file that fitted before fits again.
    EXPECT_TRUE(copyFile("small.bin", (disk + "/again.bin").c_str()));
}

TEST(HardeningFault, ControlFileOnAFullDiskStaysAsItWas) {
    FaultFixture f;
    std::string set = f.dir.file("set");
    TmpfsMount mount(set, "size=64k");
    if (!mount.mounted()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    // Comment lines make the file too large for a second, converted copy.
    std::string control = "searchForJvm=no\njvmVersion=1.3\n";
    while (control.size() < 40 * 1024) control += "# installation set of the sample\n";
    writeFile(set + "/pnd.control", control);

    fs::current_path(set);
    rememberWorkingDirectory();
    {
        Installation run;
        EXPECT_FALSE(run.runInstallation(false, ""));
    }
    fs::current_path(f.dir.path());

    std::string after = readFile(set + "/pnd.control");
    EXPECT_TRUE(after == control) << "pnd.control now has " << after.size() << " of "
                                  << control.size() << " bytes";
    EXPECT_FALSE(fileExistsOnDisk(set + "/__pnd.control"));
    std::vector<BoxRecord> shown = f.shownBoxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(0u, shown[0].text.find("Unable to convert line endings for pnd.control"))
        << shown[0].text;
}

TEST(HardeningFault, CopyIntoAReadOnlyDirectoryFailsAndKeepsTheOldFile) {
    FaultFixture f;
    std::string disk = f.dir.file("ro");
    TmpfsMount mount(disk, "size=64k");
    if (!mount.mounted()) GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    writeFile(disk + "/old.txt", "old");
    ASSERT_TRUE(mount.makeReadOnly());
    writeFile(f.dir.file("new.txt"), "new");
    EXPECT_FALSE(copyFile("new.txt", (disk + "/old.txt").c_str()));
    EXPECT_EQ("old", readFile(disk + "/old.txt"));
    EXPECT_FALSE(copyFile("new.txt", (disk + "/fresh.txt").c_str()));
    EXPECT_FALSE(fileExistsOnDisk(disk + "/fresh.txt"));
}

// ------------------------------------------------- errors.log unwritable

TEST(HardeningFault, ErrorsLogThatIsADirectoryStillEndsTheRunWithItsBox) {
    FaultFixture f;
    fs::create_directory(f.dir.file("errors.log"));
    writeFile(f.dir.file("pnd.control"), "searchForJvm=no\n");
    writeFile(f.dir.file("jinstall.log"), "");
    {
        Installation run;
        EXPECT_FALSE(run.runInstallation(false, ""));
    }
    std::string notFound = "The correct version of the JRE was not found on your system.";
    std::vector<BoxRecord> shown = f.shownBoxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(0u, shown[0].text.find(notFound)) << shown[0].text;
    // The trace still has the lines the error file could not take.
    std::string trace = logLines(f.dir.file("jinstall.log"));
    EXPECT_NE(std::string::npos, trace.find(notFound + "\r\n")) << trace;
    EXPECT_TRUE(fs::is_directory(f.dir.file("errors.log")));
}

// ------------------------------------------------------------ programs

TEST(HardeningFault, JvmProgramWithoutExecutePermissionFailsItsStart) {
    FaultFixture f;
    writeFile(f.dir.file("jinstall.log"), "");
    // Without the test class every candidate would pass unrun.
    writeFile(f.dir.file("TestJvm.class"), "placeholder class");
    fs::create_directories(f.dir.file("jvm/bin"));
    std::string program = f.dir.file("jvm/bin/java.exe");
    fs::copy_file(standinPath("fakejvm"), program);
    ASSERT_EQ(0, chmod(program.c_str(), 0644));
    JvmProbe probe;
    EXPECT_FALSE(probe.testCandidate(pnd::VersionRange("", "1.1", ""), program.c_str()));
    std::string errors = logLines(f.dir.file("errors.log"));
    EXPECT_NE(std::string::npos, errors.find(startFailureReason(8))) << errors;
    EXPECT_FALSE(fileExistsOnDisk(f.dir.file("jvmGood.txt")));
}

}  // namespace
}  // namespace testing
}  // namespace pnd
