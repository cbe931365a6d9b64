// The launcher's exit code under Wine, as a deployment tool or a script sees
// it: the Java installer's own exit code when it was started and has ended
// (0, 3010 for a restart, 1641, a failure's), otherwise 0 when the run
// succeeded and 1 when it failed. A start that only finishes the clean-up of
// a killed run ends as that run would have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"
#include "util/RunStamp.h"

using namespace pnd::e2e;
using namespace pnd::testing;

namespace {

enum Machine { WithJvm, WithoutJvm };
enum SetState { Whole, WithoutControlFile, CleanUpLeftAfterSuccess, CleanUpLeftAfterFailure };

struct ExitCase {
    const char* name;
    Machine machine;
    SetState set;
    size_t boxes;
    DWORD exitCode;
    const char* installerExitCode = nullptr;  // fakejvm.exitcode, when the installer ends so
};

class LauncherExitCode : public ::testing::TestWithParam<ExitCase> {
protected:
    ScratchDirectory scratch;
    TestRegistry registry;
    LauncherProcess launcher;
};

TEST_P(LauncherExitCode, SaysWhetherTheRunSucceeded) {
    const ExitCase& c = GetParam();
    std::string set = scratch.file("set");
    ASSERT_TRUE(laySampleSet(set));
    if (c.machine == WithJvm) {
        std::string home = scratch.file("jre11");
        layJvmHome(home, "1.1.8");
        registerCurrent(registry, RuntimeKey, "1.1", home, "8");
        if (c.installerExitCode) writeFile(home + "\\bin\\fakejvm.exitcode", c.installerExitCode);
    }
    if (c.set == WithoutControlFile) DeleteFileA((set + "\\pnd.control").c_str());
    if (c.set == CleanUpLeftAfterSuccess || c.set == CleanUpLeftAfterFailure) {
        pnd::StampText stamp;
        ASSERT_TRUE(pnd::fileStampText((set + "\\pnd.control").c_str(), stamp));
        writeFile(set + "\\__pndcomplete.sem",
                  std::string(c.set == CleanUpLeftAfterSuccess ? "ok" : "failed") + "\r\n" +
                      stamp.c_str() + "\r\n");
    }

    std::vector<std::string> boxes = runToEnd(launcher, set, "");
    EXPECT_EQ(c.boxes, boxes.size());
    EXPECT_EQ(c.exitCode, launcher.exitCode());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LauncherExitCode,
    ::testing::Values(ExitCase{"TheInstallerRanAndEnded", WithJvm, Whole, 0, 0},
                      // The installer's own outcome reaches a deployment tool.
                      ExitCase{"TheInstallerAsksForARestart", WithJvm, Whole, 0, 3010, "3010"},
                      ExitCase{"TheInstallerRestartsTheMachine", WithJvm, Whole, 0, 1641, "1641"},
                      ExitCase{"TheInstallerFailed", WithJvm, Whole, 0, 1, "1"},
                      ExitCase{"TheInstallerFailedItsOwnWay", WithJvm, Whole, 0, 1603, "1603"},
                      ExitCase{"NoJvm", WithoutJvm, Whole, 1, 1},
                      ExitCase{"NoControlFile", WithJvm, WithoutControlFile, 1, 1},
                      ExitCase{"TheCleanUpOfASuccessfulRunFinished", WithoutJvm,
                               CleanUpLeftAfterSuccess, 0, 0},
                      ExitCase{"TheCleanUpOfAFailedRunFinished", WithoutJvm,
                               CleanUpLeftAfterFailure, 0, 1}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

}  // namespace
