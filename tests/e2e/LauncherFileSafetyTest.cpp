// The real launcher under Wine where its rules could lose the user's files or
// work in the wrong directory: a start directory that names the working
// directory in another spelling, a set unpacked into a drive root that
// installs its own runtime, and an installed runtime that fails its proof.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "support/Environment.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

using namespace pnd::e2e;
using namespace pnd::testing;

namespace fs = std::filesystem;

namespace {

const std::string NotFound = "The correct version of the JRE was not found on your system.";

// An environment variable of this process, inherited by the launcher and
// what it starts, put back at the end.
using Variable = ScopedVariable;

std::string windowsDirectory() {
    char windows[MAX_PATH];
    UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    return length > 0 && length < sizeof windows ? std::string(windows, length) : "C:\\windows";
}

// The names in a directory, to tell afterwards what a case added to it.
std::set<std::string> entriesOf(const std::string& directory) {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(directory, ignored))
        names.insert(entry.path().filename().string());
    return names;
}

// Removes, at the end of a case, what it added to a directory it shares with
// the rest of the prefix.
class AddedEntries {
public:
    explicit AddedEntries(const std::string& directory)
        : directory_(directory), before_(entriesOf(directory)) {}
    ~AddedEntries() {
        std::error_code ignored;
        for (const std::string& name : entriesOf(directory_))
            if (!before_.count(name)) fs::remove_all(fs::path(directory_) / name, ignored);
    }

private:
    std::string directory_;
    std::set<std::string> before_;
};

class LauncherFileSafety : public ::testing::Test {
protected:
    // The sample set with the test class, the installer archive and, when
    // `extractor` is set, the stand-in self-extractor as jresetup.exe.
    void layOutSet(const std::string& set, const std::string& extraControlLines,
                   bool extractor) {
        ASSERT_TRUE(laySampleSet(set, extraControlLines));
        if (extractor)
            copyFileBytes(pnd::testing::standinPath("fakeextractor"), set + "\\jresetup.exe");
    }

    ScratchDirectory scratch;
    TestRegistry registry;
};

// startdir.txt names the working directory in another spelling. The logs are
// "copied" onto themselves: they must come through the run whole.
TEST_F(LauncherFileSafety, AStartDirectoryInAnotherSpellingKeepsTheLogs) {
    const std::string set = scratch.file("Set Directory");
    char shortForm[MAX_PATH];
    ASSERT_TRUE(makeDirectories(set));
    DWORD length = GetShortPathNameA(set.c_str(), shortForm, sizeof shortForm);
    ASSERT_TRUE(length > 0 && length < sizeof shortForm);
    std::string slashes = set;
    for (char& c : slashes)
        if (c == '\\') c = '/';
    const struct {
        const char* title;
        std::string spelling;
    } cases[] = {
        {"short form", shortForm},
        {"forward slashes", slashes},
        {"a '.' element", set + "\\."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::error_code ignored;
        fs::remove_all(set, ignored);
        layOutSet(set, "", false);
        writeFile(set + "\\startdir.txt", c.spelling + "\r\n");

        LauncherProcess launcher;
        std::vector<std::string> boxes = runToEnd(launcher, set, "");
        EXPECT_EQ(std::vector<std::string>{errorBoxText(NotFound)}, boxes);

        std::string errors = readFile(set + "\\errors.log");
        EXPECT_NE(std::string::npos, errors.find(NotFound + "\r\n")) << errors;
        std::string trace = readFile(set + "\\jinstall.log");
        EXPECT_NE(std::string::npos, trace.find("install ok: false\r\n")) << trace;
    }
}

// A set unpacked into the root of a drive, without a runtime on the machine:
// after the self-extractor the launcher must come back to the root, not to
// "C:", which by then means the installation directory. The proof, the
// installer and the clean-up all happen in the set.
TEST_F(LauncherFileSafety, ASetInADriveRootComesBackToTheRootAfterTheSelfExtractor) {
    const std::string root = "C:\\";
    const std::string drive = "C:";  // the root for joining names: "C:" + "\\name"
    const std::string dir = "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.2";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    const std::string windows = windowsDirectory();
    AddedEntries rootEntries(root);
    AddedEntries windowsEntries(windows);
    layOutSet(drive, "jvmSelfExtractor=jresetup.exe\njvmVersion=1.1.2\n", true);
    Variable jvm("PND_FAKEJVM", pnd::testing::standinPath("fakejvm"));
    Variable version("PND_FAKEJVM_VERSION", "1.1.2");

    LauncherProcess launcher;
    std::vector<std::string> boxes = runToEnd(launcher, root, "");
    EXPECT_TRUE(boxes.empty()) << boxes[0];

    // The installed runtime ran the test class from the set, and the
    // installer in the set.
    EXPECT_FALSE(pnd::testing::readFakeJvmTestRuns(dir + "\\bin").empty());
    std::vector<FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(dir + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_TRUE(fs::equivalent(fs::path(root), fs::path(starts[0].currentDirectory)))
        << starts[0].currentDirectory;
    EXPECT_NE(std::string::npos, starts[0].nativeProperties.find("nativeJvmInstalled=true"))
        << starts[0].nativeProperties;
    // The clean-up ran in the set, not in the runtime's directory.
    for (const char* gone : {"install.jar", "readme.txt", "native.properties", "__pndinstall.sem",
                             "jinstall.sem", "errors.log"})
        EXPECT_FALSE(fileExistsOnDisk(drive + "\\" + gone)) << gone;
    EXPECT_TRUE(fileExistsOnDisk(dir + "\\bin\\jrew.exe"));
    std::string value;
    EXPECT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey + "\\1.1", "JavaHome", &value));
    EXPECT_EQ(pnd::testing::lower(dir), value);
    fs::remove_all(dir, ignored);
}

// The set's runtime is installed but fails the test class: the machine's
// registry and Windows directory stay as they were, and the user sees the
// installation's box and then the run's.
TEST_F(LauncherFileSafety, ARuntimeThatFailsItsProofIsNotRegistered) {
    const std::string dir = "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.1";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    const std::string windows = windowsDirectory();
    for (const char* program : {"jrew.exe", "jre.exe"}) fs::remove(windows + "\\" + program, ignored);
    AddedEntries windowsEntries(windows);
    const std::string set = scratch.file("set");
    layOutSet(set, "jvmSelfExtractor=jresetup.exe\njvmVersion=1.1.1\n", true);
    Variable jvm("PND_FAKEJVM", pnd::testing::standinPath("fakejvm"));
    Variable version("PND_FAKEJVM_VERSION", "1.0.2");

    LauncherProcess launcher;
    std::vector<std::string> boxes = runToEnd(launcher, set, "");
    EXPECT_EQ((std::vector<std::string>{errorBoxText("Unable to install JVM."),
                                        errorBoxText(NotFound)}),
              boxes);

    EXPECT_FALSE(pnd::testing::readFakeJvmTestRuns(dir + "\\bin").empty());
    EXPECT_FALSE(registry.keyExists(Hive::LocalMachine, RuntimeKey));
    for (const char* program : {"jrew.exe", "jre.exe"})
        EXPECT_FALSE(fileExistsOnDisk(windows + "\\" + program)) << program;
    EXPECT_TRUE(pnd::testing::readFakeJvmStarts(dir + "\\bin").empty());
    fs::remove_all(dir, ignored);
}

}  // namespace
