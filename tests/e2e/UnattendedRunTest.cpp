// Runs nobody watches, under Wine: the launcher and the stub started in a
// window station that no user can see, as a service or a deployment tool in
// the system account starts them. No box can be dismissed there, so none is
// shown: each run ends by itself, its text in errors.log or unpack.log, and
// the exit code tells the outcome.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "e2e/Harness.h"
#include "support/PackedFile.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

namespace {

using namespace pnd::e2e;
using namespace pnd::testing;

const char NotShown[] = "Not shown, no user can see this window station: ";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

enum Machine { WithJvm, WithoutJvm };

struct UnseenCase {
    const char* name;
    Machine machine;
    bool withControlFile;
    const char* arguments;
    const char* message;  // the box's message, or null for a run without a box
    DWORD exitCode;
};

class UnseenLauncher : public ::testing::TestWithParam<UnseenCase> {
protected:
    ScratchDirectory scratch;
    TestRegistry registry;
    LauncherProcess launcher;
};

TEST_P(UnseenLauncher, EndsWithItsLogsAndExitCodeInsteadOfABox) {
    const UnseenCase& c = GetParam();
    std::string set = scratch.file("set");
    ASSERT_TRUE(laySampleSet(set));
    if (!c.withControlFile) DeleteFileA((set + "\\pnd.control").c_str());
    if (c.machine == WithJvm) {
        std::string home = scratch.file("jre11");
        layJvmHome(home, "1.1.8");
        registerCurrent(registry, RuntimeKey, "1.1", home, "8");
        writeFile(home + "\\bin\\fakejvm.exitcode", "3010");
    }
    launcher.startUnseen();
    ASSERT_TRUE(launcher.start(set, c.arguments));
    // A box would hold the run until this bound.
    ASSERT_TRUE(launcher.waitForEnd(120)) << "the run waits for a box nobody can see";
    EXPECT_EQ(c.exitCode, launcher.exitCode());
    std::string errors = readFile(set + "\\errors.log");
    if (c.message)
        EXPECT_TRUE(contains(errors, std::string(NotShown) + c.message + "\r\n")) << errors;
    else
        EXPECT_EQ("", errors);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, UnseenLauncher,
    ::testing::Values(UnseenCase{"NoJvm", WithoutJvm, true, "", NoJvmMessage, 1},
                      UnseenCase{"NoJvmInQuietMode", WithoutJvm, true, "-q C:\\Target",
                                 NoJvmMessage, 1},
                      UnseenCase{"NoControlFile", WithJvm, false, "-q C:\\Target",
                                 "Unable to open pnd.control", 1},
                      // Nothing to show: the installer's own code comes back.
                      UnseenCase{"TheInstallerAsksForARestart", WithJvm, true, "-q C:\\Target",
                                 nullptr, 3010}),
    [](const ::testing::TestParamInfo<UnseenCase>& info) { return std::string(info.param.name); });

// The stub's own failure, a damaged download: its line in unpack.log and 1.
TEST(UnseenStub, ADamagedPackedFileEndsWithItsLogLine) {
    ScratchDirectory scratch;
    std::string program = scratch.file("setup.exe");
    std::string file = packedFile(readFile(windowsPath(PND_STUB)),
                                  containerOf(scratch.path(), {{"readme.txt", "readme"}}));
    writeFile(program, file.substr(0, file.size() - 10));
    LauncherProcess stub;
    stub.startCopy(program);
    stub.startUnseen();
    ASSERT_TRUE(stub.start(scratch.path(), "-q C:\\Target"));
    ASSERT_TRUE(stub.waitForEnd(120)) << "the stub waits for a box nobody can see";
    EXPECT_EQ(1u, stub.exitCode());
    std::string log = readFile(scratch.file("unpack.log"));
    EXPECT_TRUE(contains(log, "The installation program " + program + " is damaged")) << log;
}

}  // namespace
