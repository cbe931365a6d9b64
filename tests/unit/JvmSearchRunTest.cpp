// The JVM search inside a whole run: with a registered stand-in JVM in range
// the Java installer is started on it and finds native.properties pointing
// at it; with none in range the run ends on the "not found" path.
#include <gtest/gtest.h>

#include <string>

#include "core/Component.h"
#include "run/Installation.h"
#include "support/BoxRecorder.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

using pnd::testing::BoxRecorder;
using pnd::testing::fileExistsOnDisk;
using pnd::testing::Hive;
using pnd::testing::joinNative;
using pnd::testing::layFakeJvm;
using pnd::testing::readFakeJvmStarts;
using pnd::testing::readFile;
using pnd::testing::registerCurrent;
using pnd::testing::ScratchDirectory;
using pnd::testing::TestRegistry;
using pnd::testing::withoutTimestamps;
using pnd::testing::writeFile;
using pnd::testing::RuntimeKey;

namespace {

const char* const Control =
    "jvmName=JRE\n"
    "jvmCommandName=java.exe\n"
    "jvmMinVersion=1.2\n"
    "jvmMaxVersion=1.3\n"
    "jvmVersion=1.2.2\n"
    "jvmClasspathSwitch=-cp\n"
    "loaderClasspath=install.jar\n"
    "loaderJavaCommand=SampleInstaller\n";

std::string withSlashes(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

class JvmSearchRunInstallation : public ::testing::Test {
protected:
    // A stand-in JVM reporting `version`, registered as the current runtime.
    void registerRuntime(const std::string& version) {
        home = scratch.file("jre");
        bin = joinNative(home, "bin");
        // Both programs: the control file's choice between them is not this test's.
        layFakeJvm(bin, "java.exe", version);
        layFakeJvm(bin, "javaw.exe", version);
        registerCurrent(registry, RuntimeKey, "1.2", home, "2");
    }
    void SetUp() override {
        writeFile(scratch.file("pnd.control"), Control);
        writeFile(scratch.file("TestJvm.class"), "placeholder class");
        // The user's own trace: it outlives the run.
        writeFile(scratch.file("jinstall.log"), "");
    }

    ScratchDirectory scratch;
    TestRegistry registry;
    BoxRecorder boxes;
    std::string home;
    std::string bin;
};

}  // namespace

TEST_F(JvmSearchRunInstallation, InstallerSeesNativePropertiesOfTheFoundJvm) {
    registerRuntime("1.2.2");

    pnd::Installation installation;
    EXPECT_TRUE(installation.runInstallation(false, ""));

    auto starts = readFakeJvmStarts(bin);
    ASSERT_EQ(1u, starts.size());
    ASSERT_TRUE(starts[0].hasNativeProperties);
    EXPECT_EQ("nativeJvmHomeDir=" + withSlashes(home) + "\r\nnativeJvmInstalled=false\r\n",
              starts[0].nativeProperties);
    EXPECT_FALSE(starts[0].classpathSet);
    // The completion step removes it once the installer has ended.
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("native.properties")));

    std::string log = logText(scratch, "jinstall.log");
    std::string program = installation.foundJvm.c_str();
    EXPECT_EQ(0u, program.find(home + "\\bin\\java"));
    EXPECT_NE(std::string::npos, log.find("Found correct version of JVM: " + program + "\n"
                                          "jvm home dir " + home + "\n"))
        << log;
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(JvmSearchRunInstallation, NoJvmInRangeEndsOnTheNotFoundPath) {
    registerRuntime("1.4.0");

    pnd::Installation installation;
    EXPECT_FALSE(installation.runInstallation(false, ""));

    EXPECT_TRUE(readFakeJvmStarts(bin).empty());
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("native.properties")));
    std::string log = logText(scratch, "jinstall.log");
    EXPECT_NE(std::string::npos, log.find("found version 1.4.0\n")) << log;
    EXPECT_NE(std::string::npos,
              log.find("Correct version of JVM was not found in common locations\n"));
    std::string notFound = "The correct version of the JRE was not found on your system.";
    std::string errors = logText(scratch, "errors.log");
    EXPECT_NE(std::string::npos, errors.find(notFound + "\n"));
    EXPECT_NE(std::string::npos,
              errors.find("Please install JRE 1.2.2 and then restart this installation program.\n"));
    auto shown = boxes.boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(notFound + pnd::errorBoxSuffix(installation.languageName()), shown[0].text);
}
