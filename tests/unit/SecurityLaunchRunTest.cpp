// A whole run that reaches the installer launch: the registered stand-in JVM
// is started with the command line that the control file and the quiet-mode
// destination make, without CLASSPATH, after the security files were placed.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "run/Installation.h"
#include "support/BoxRecorder.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

using pnd::testing::BoxRecorder;
using pnd::testing::Hive;
using pnd::testing::joinNative;
using pnd::testing::layFakeJvm;
using pnd::testing::readFakeJvmStarts;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::TestRegistry;
using pnd::testing::writeFile;

namespace {

const std::string RuntimeKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";

TEST(SecurityLaunchRun, RegisteredJvmStartsTheInstallerWithTheConfiguredCommandLine) {
    ScratchDirectory scratch;
    TestRegistry registry;
    BoxRecorder boxes;
    std::string home = scratch.file("jre");
    std::string bin = joinNative(home, "bin");
    layFakeJvm(bin, "java.exe", "1.2.2");
    layFakeJvm(bin, "javaw.exe", "1.2.2");
    registry.set(Hive::LocalMachine, RuntimeKey, "CurrentVersion", "1.2");
    registry.set(Hive::LocalMachine, RuntimeKey + "\\1.2", "JavaHome", home);
    registry.set(Hive::LocalMachine, RuntimeKey + "\\1.2", "MicroVersion", "2");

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

}  // namespace
