// The set template that the release ships (template/pindora-set-template)
// under Wine: its control file, with all its comments and commented-out keys,
// is read as its comments say, and its manifest cleans the set up. The set's
// files are the template's own bytes; the launcher and the runtimes are the
// Windows build's and the stand-ins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/Harness.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

using namespace pnd::e2e;
using pnd::testing::fileExistsOnDisk;
using pnd::testing::FakeJvmStart;
using pnd::testing::Hive;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::TestRegistry;
using pnd::testing::writeFile;

namespace {

const std::string Template = "template/pindora-set-template/";

// JAVA_HOME of this process, inherited by the launcher, emptied for the case.
class NoJavaHome {
public:
    NoJavaHome() { SetEnvironmentVariableA("JAVA_HOME", ""); }
    ~NoJavaHome() { SetEnvironmentVariableA("JAVA_HOME", nullptr); }
};

class LauncherTemplateSet : public ::testing::Test {
protected:
    // The template's files as the release lays them out, with a stand-in for
    // the author's installer.
    std::string layOutTemplateSet() {
        std::string set = scratch.file("set");
        EXPECT_TRUE(makeDirectories(set + "\\META-INF"));
        for (const char* name : {"pnd.control", "README.txt"})
            copyFileBytes(sourceFile(Template + name), set + "\\" + name);
        copyFileBytes(sourceFile(Template + "META-INF/MANIFEST.MF"),
                      set + "\\META-INF\\MANIFEST.MF");
        copyFileBytes(sourceFile("sample/java/TestJvm.java"), set + "\\TestJvm.java");
        std::string compiled = pnd::testing::testJvmClassPath();
        writeFile(set + "\\TestJvm.class",
                  compiled.empty() ? std::string("placeholder class") : readFile(compiled));
        writeFile(set + "\\install.jar", "the author's installer");
        return set;
    }
    // A runtime of the stand-in answering `version` under every program name.
    std::string layRuntime(const std::string& directory, const std::string& version) {
        std::string home = scratch.file(directory);
        for (const char* name : {"java.exe", "javaw.exe", "jre.exe", "jrew.exe"})
            pnd::testing::layFakeJvm(home + "\\bin", name, version);
        return home;
    }

    ScratchDirectory scratch;
    TestRegistry registry;
    LauncherProcess launcher;
};

// The machine has an old runtime in the JavaSoft keys, below the template's
// range, and a Java 17 registered as today's installers do. The template's
// range (jvmMinVersion, its third key line) leaves the old one alone; its
// last key line (loaderJavaCommand), past all the comments, names the class
// started on Java 17; every file the manifest lists is gone afterwards.
TEST_F(LauncherTemplateSet, RunsTheInstallerOnARuntimeInItsRangeAndCleansUp) {
    std::string set = layOutTemplateSet();
    NoJavaHome noJavaHome;
    std::string oldHome = layRuntime("jre11", "1.1.8");
    const std::string oldKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
    registry.set(Hive::LocalMachine, oldKey, "CurrentVersion", "1.1");
    registry.set(Hive::LocalMachine, oldKey + "\\1.1", "JavaHome", oldHome);
    registry.set(Hive::LocalMachine, oldKey + "\\1.1", "MicroVersion", "8");
    std::string home = layRuntime("jdk-17.0.2", "17.0.2");
    writeFile(home + "\\release", "JAVA_VERSION=\"17.0.2\"\r\n");
    registry.set(Hive::LocalMachine, "SOFTWARE\\JavaSoft\\JDK\\17.0.2", "JavaHome", home);

    ASSERT_EQ(std::vector<std::string>{}, runToEnd(launcher, set, ""))
        << "errors.log: " << readFile(set + "\\errors.log");
    EXPECT_EQ(0u, launcher.exitCode());

    std::vector<FakeJvmStart> starts = pnd::testing::readFakeJvmStarts(home + "\\bin");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ("javaw.exe -cp .;install.jar com.example.setup.Main", starts[0].commandLine);
    // The old runtime was proven, and left for its version.
    EXPECT_FALSE(pnd::testing::readFakeJvmTestRuns(oldHome + "\\bin").empty());
    EXPECT_TRUE(pnd::testing::readFakeJvmStarts(oldHome + "\\bin").empty());

    for (const char* name : {"pnd.control", "TestJvm.class", "TestJvm.java", "README.txt",
                             "META-INF", "install.jar", "jinstall.log"})
        EXPECT_FALSE(fileExistsOnDisk(set + "\\" + name)) << name << ": " << readFile(set + "\\" + name);
}

}  // namespace
