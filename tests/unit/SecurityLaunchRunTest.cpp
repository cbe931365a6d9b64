// A whole run that reaches the installer launch: the registered stand-in JVM
// is started with the command line that the control file and the quiet-mode
// destination make, without CLASSPATH, after the security files were placed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Component.h"
#include "platform/platform.h"
#include "run/Installation.h"
#include "support/BoxRecorder.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

namespace fs = std::filesystem;
using pnd::testing::BoxRecorder;
using pnd::testing::fileExistsOnDisk;
using pnd::testing::Hive;
using pnd::testing::joinNative;
using pnd::testing::layFakeJvm;
using pnd::testing::readFakeJvmStarts;
using pnd::testing::logText;
using pnd::testing::readFile;
using pnd::testing::registerCurrent;
using pnd::testing::ScratchDirectory;
using pnd::testing::TestRegistry;
using pnd::testing::withoutTimestamps;
using pnd::testing::writeFile;
using pnd::testing::RuntimeKey;

namespace {

// The scratch directory as the set, and the machine's current 1.2 runtime
// registered in its "jre", whose bin each test fills.
class SecurityLaunchRun : public ::testing::Test {
protected:
    void SetUp() override { registerCurrent(registry, RuntimeKey, "1.2", home, "2"); }

    ScratchDirectory scratch;
    TestRegistry registry;
    BoxRecorder boxes;
    const std::string home = scratch.file("jre");
    const std::string bin = joinNative(home, "bin");
};

TEST_F(SecurityLaunchRun, RegisteredJvmStartsTheInstallerWithTheConfiguredCommandLine) {
    layFakeJvm(bin, "java.exe", "1.2.2");
    layFakeJvm(bin, "javaw.exe", "1.2.2");

    writeFile(scratch.file("pnd.control"),
              "jvmName=JRE\n"
              "jvmCommandName=java.exe\n"
              "jvmMinVersion=1.2\n"
              "jvmMaxVersion=1.3\n"
              "jvmExtraParameters=-Xmx64m -Dpnd=1\n"
              "jvmClasspathSwitch=-cp\n"
              "loaderClasspath=.;install.jar;swingall.jar\n"
              "loaderJavaCommand=SampleInstaller go\n"
              "userSecurityPolicyFilename=${java.home}/lib/security/java.policy\n");
    writeFile(scratch.file("TestJvm.class"), "placeholder class");
    writeFile(scratch.file("install.jar"), "jar");
    writeFile(scratch.file("swingall.jar"), "jar");
    writeFile(scratch.file("java.policy"), "grant {};");
    writeFile(scratch.file("jinstall.log"), "");
    ASSERT_TRUE(pnd::platform::putEnvironment("CLASSPATH=C:\\from\\the\\launcher"));

    pnd::Installation installation;
    EXPECT_TRUE(installation.runInstallation(true, "D:\\Target"));

    std::string program = installation.foundJvm.c_str();
    std::string name = program.substr(program.rfind('\\') + 1);
    auto starts = readFakeJvmStarts(bin);
    ASSERT_EQ(1u, starts.size());
    // A JVM named java* carries Swing itself: the set's swing archive stays out.
    EXPECT_EQ(name + " -Xmx64m -Dpnd=1 -cp .;install.jar SampleInstaller go -q D:\\Target",
              starts[0].commandLine);
    EXPECT_FALSE(starts[0].classpathSet);
    EXPECT_EQ("grant {};", readFile(joinNative(joinNative(joinNative(home, "lib"), "security"),
                                               "java.policy")));
    EXPECT_TRUE(boxes.boxes().empty());
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The security files never stop a run: a keystore whose directory cannot be
// made (the runtime's lib is a file) leaves its line, and the installer is
// started all the same.
TEST_F(SecurityLaunchRun, ASecurityFileThatCannotBePlacedDoesNotStopTheLaunch) {
    layFakeJvm(bin, "javaw.exe", "1.2.2");
    writeFile(joinNative(home, "lib"), "a file where the directory would go");
    writeFile(scratch.file("pnd.control"),
              "jvmCommandName=javaw.exe\njvmRequiredVersion=1.2\njvmClasspathSwitch=-cp\n"
              "loaderClasspath=install.jar\nloaderJavaCommand=SampleInstaller\n"
              "keystoreFilename=${java.home}/lib/security/identitydb.obj\n");
    writeFile(scratch.file("TestJvm.class"), "placeholder class");
    writeFile(scratch.file("identitydb.obj"), "keys");
    writeFile(scratch.file("jinstall.log"), "");

    pnd::Installation installation;
    EXPECT_TRUE(installation.runInstallation(false, ""));

    EXPECT_EQ(1u, readFakeJvmStarts(bin).size());
    std::string trace = logText(scratch.file("jinstall.log"));
    EXPECT_TRUE(contains(trace, "unable to create security directory " +
                                    home + "\\lib\\security\n"))
        << trace;
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("errors.log")));
}

// A runtime whose program cannot be started (a file that is no program; the
// set has no test class, so the search takes it unproven): the launch fails
// with its lines and its box, and the trace that the run created keeps
// "install ok: false".
TEST_F(SecurityLaunchRun, AFailedLaunchFailsTheRunAndKeepsTheTrace) {
    fs::create_directories(bin);
    writeFile(joinNative(bin, "javaw.exe"), "no program");
    writeFile(scratch.file("pnd.control"),
              "jvmCommandName=javaw.exe\njvmRequiredVersion=1.2\njvmClasspathSwitch=-cp\n"
              "loaderClasspath=install.jar\nloaderJavaCommand=SampleInstaller\n");
    writeFile(scratch.file("install.jar"), "jar");

    pnd::Installation installation;
    EXPECT_FALSE(installation.runInstallation(false, ""));

    std::string errors = logText(scratch.file("errors.log"));
    EXPECT_EQ(0u, errors.find("Error running JVM: ")) << errors;
    EXPECT_TRUE(contains(errors, "\nUnable to start  \"" + home + "\\bin\\javaw.exe\" "))
        << errors;
    EXPECT_EQ(errors.size() - strlen("Unable to start installer\n"),
              errors.rfind("Unable to start installer\n"))
        << errors;
    std::vector<pnd::testing::RecordedBox> shown = boxes.boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Unable to start installer.\n\nPlease review the errors.log and jinstall.log files "
              "for more details about the error.",
              shown[0].text);
    std::string trace = logText(scratch.file("jinstall.log"));
    EXPECT_EQ(trace.size() - strlen("install ok: false\n"), trace.rfind("install ok: false\n"))
        << trace;
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("jinstall.sem")));
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("install.jar")));
}

}  // namespace
