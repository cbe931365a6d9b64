// The probe with the machine's own JVM and the compiled test class: the real
// class must write what the probe reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "jvm/JvmProbe.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "util/FileHelpers.h"

namespace fs = std::filesystem;
using pnd::PathText;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::testJvmClassPath;
using pnd::testing::writeFile;

TEST(JvmProbeRealJava, TestClassReportsTheRuntimeVersion) {
    std::string testClass = testJvmClassPath();
    std::error_code error;
    fs::path java = fs::canonical("/usr/bin/java", error);
    if (testClass.empty() || error) GTEST_SKIP() << "no javac or no java on this machine";

    ScratchDirectory scratch;
    writeFile(scratch.file("jinstall.log"), "");
    writeFile(scratch.file("TestJvm.class"), readFile(testClass));
    // The launcher looks for java.exe; the JVM finds its home from its real path.
    fs::create_directories(scratch.file("jvm/bin"));
    fs::create_symlink(java, scratch.file("jvm/bin/java.exe"));

    PathText command("jre.exe");
    PathText found;
    pnd::JvmProbe probe;
    // Any runtime of this machine is 1.8 or later; "9" sorts after "1.".
    ASSERT_TRUE(probe.locateJvmCommand(pnd::VersionRange("", "1.8", ""),
                                       scratch.file("jvm").c_str(), command, found));
    EXPECT_STREQ("java.exe", command.c_str());
    std::string log = readFile(scratch.file("jinstall.log"));
    EXPECT_NE(std::string::npos, log.find("test jvm ok: true"));
    EXPECT_FALSE(pnd::testing::fileExistsOnDisk(scratch.file("jvmGood.txt")));

    // A range below the machine's runtime rejects it on the reported version.
    PathText again("java.exe");
    EXPECT_FALSE(probe.locateJvmCommand(pnd::VersionRange("", "1.1", "1.2"),
                                        scratch.file("jvm").c_str(), again, found));
    log = readFile(scratch.file("jinstall.log"));
    EXPECT_NE(std::string::npos, log.find("found version "));
}

// A set unpacked below a directory with blanks, as the usual temporary
// directory of older Windows is: the real class must still be told the whole
// directory, or it cannot write its result and every runtime fails.
TEST(JvmProbeRealJava, SetBelowADirectoryWithBlanksProvesTheRuntime) {
    std::string testClass = testJvmClassPath();
    std::error_code error;
    fs::path java = fs::canonical("/usr/bin/java", error);
    if (testClass.empty() || error) GTEST_SKIP() << "no javac or no java on this machine";

    ScratchDirectory scratch;
    fs::path set = fs::path(scratch.path()) / "Documents and Settings" / "User" / "Temp" / "set";
    fs::create_directories(set);
    fs::current_path(set);
    pnd::rememberWorkingDirectory();
    writeFile((set / "jinstall.log").string(), "");
    writeFile((set / "TestJvm.class").string(), readFile(testClass));
    fs::create_directories(scratch.file("jvm/bin"));
    fs::create_symlink(java, scratch.file("jvm/bin/java.exe"));

    PathText command("java.exe");
    PathText found;
    pnd::JvmProbe probe;
    EXPECT_TRUE(probe.locateJvmCommand(pnd::VersionRange("", "1.8", ""),
                                       scratch.file("jvm").c_str(), command, found));
    std::string log = readFile((set / "jinstall.log").string());
    EXPECT_NE(std::string::npos, log.find("test jvm ok: true")) << log;
    EXPECT_FALSE(pnd::testing::fileExistsOnDisk((set / "jvmGood.txt").string()));
}
