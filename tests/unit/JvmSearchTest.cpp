// The run's JVM search step: the searchForJvm switch, the home directory
// derived from the program's path, and native.properties byte for byte.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "jvm/JvmHome.h"
#include "jvm/JvmRegistryLookup.h"
#include "jvm/NativeProperties.h"
#include "run/Installation.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

using pnd::PathText;
using pnd::testing::fileExistsOnDisk;
using pnd::testing::Hive;
using pnd::testing::joinNative;
using pnd::testing::layFakeJvm;
using pnd::testing::readFile;
using pnd::testing::registerCurrent;
using pnd::testing::ScratchDirectory;
using pnd::testing::TestRegistry;
using pnd::testing::withoutTimestamps;
using pnd::testing::writeFile;
using pnd::testing::RuntimeKey;

namespace {

std::string withSlashes(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

}  // namespace

// ------------------------------------------------------------ deriveJvmHome

struct HomeCase {
    const char* program;
    const char* home;
};

// Slashes in the printed name: test names must not carry backslashes.
void PrintTo(const HomeCase& c, std::ostream* os) { *os << withSlashes(c.program); }

class JvmSearchHome : public ::testing::TestWithParam<HomeCase> {};

TEST_P(JvmSearchHome, DropsProgramAndBinDirectory) {
    const HomeCase& c = GetParam();
    ScratchDirectory scratch;
    writeFile(scratch.file("jinstall.log"), "");
    pnd::Installation installation;
    PathText home("stale");
    pnd::deriveJvmHome(installation, c.program, home);
    EXPECT_STREQ(c.home, home.c_str()) << c.program;
    EXPECT_EQ(std::string("jvm home dir ") + c.home + "\n", logText(scratch, "jinstall.log"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JvmSearchHome,
    ::testing::Values(
        HomeCase{"C:\\Program Files\\JavaSoft\\JRE\\1.2\\bin\\java.exe",
                 "C:\\Program Files\\JavaSoft\\JRE\\1.2"},
        HomeCase{"C:\\jdk1.1.8\\bin\\jre.exe", "C:\\jdk1.1.8"},
        HomeCase{"C:\\JRE\\java.exe", "C:\\JRE"}, HomeCase{"java.exe", "java.exe"},
        HomeCase{"bin\\java.exe", ""},
        // Only the program's own directory is cut when it is "bin": an earlier
        // "bin" belongs to the home's path.
        HomeCase{"C:\\bin\\jre\\java.exe", "C:\\bin\\jre"},
        HomeCase{"C:\\bin\\jre\\bin\\java.exe", "C:\\bin\\jre"},
        HomeCase{"C:\\jdk\\bin\\green\\java.exe", "C:\\jdk\\bin\\green"},
        // "bin" counts only as a directory of its own: these homes keep their names.
        HomeCase{"C:\\Robin\\jre\\java.exe", "C:\\Robin\\jre"},
        HomeCase{"D:\\cabinet\\java.exe", "D:\\cabinet"},
        HomeCase{"C:\\binaries\\jre\\bin\\java.exe", "C:\\binaries\\jre"},
        // The test is case-sensitive, as the launcher composes "bin" itself.
        HomeCase{"C:\\JDK\\BIN\\java.exe", "C:\\JDK\\BIN"}));

// ------------------------------------------------------------ native.properties

TEST(JvmSearchNativeProperties, ExactBytesAndReplacement) {
    ScratchDirectory scratch;
    pnd::Installation installation;
    pnd::writeNativeProperties(false, "C:\\Program Files\\JavaSoft\\JRE\\1.2");
    EXPECT_EQ(
        "nativeJvmHomeDir=C:/Program Files/JavaSoft/JRE/1.2\r\nnativeJvmInstalled=false\r\n",
        readFile(scratch.file("native.properties")));

    // A second write replaces the first entirely.
    pnd::writeNativeProperties(true, "D:\\j");
    EXPECT_EQ("nativeJvmHomeDir=D:/j\r\nnativeJvmInstalled=true\r\n",
              readFile(scratch.file("native.properties")));
}

#ifndef _WIN32
// Java reads the file as Latin-1: characters beyond ASCII go in as \uXXXX of
// their Unicode value, here from Windows-1252, the host's ANSI code page
// (the Windows build converts with the system's own; see WineFileTest).
TEST(JvmSearchNativeProperties, CharactersBeyondAsciiAreUnicodeEscapes) {
    ScratchDirectory scratch;
    pnd::Installation installation;
    pnd::writeNativeProperties(false, "C:\\J\xFC" "rgen\\\x80\x9F\xA0\xFF\x81\\jre");
    EXPECT_EQ("nativeJvmHomeDir=C:/J\\u00FCrgen/\\u20AC\\u0178\\u00A0\\u00FF\\u0081/jre\r\n"
              "nativeJvmInstalled=false\r\n",
              readFile(scratch.file("native.properties")));
}
#endif

// ------------------------------------------------------------ searchJvm

struct SwitchCase {
    const char* value;
    bool searches;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << "switch=" << c.value; }

class JvmSearchSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(JvmSearchSwitch, OnlyNoAndNoneTurnTheSearchOff) {
    const SwitchCase& c = GetParam();
    ScratchDirectory scratch;
    TestRegistry registry;
    writeFile(scratch.file("jinstall.log"), "");
    pnd::Installation installation;
    installation.windowsDirectory.set(scratch.file("windows").c_str());
    PathText command("java.exe");
    PathText found;
    EXPECT_FALSE(
        installation.searchJvm(pnd::VersionRange("1.2", "", ""), "JRE", command, found, c.value));
    std::string log = logText(scratch, "jinstall.log");
    if (c.searches) {
        EXPECT_NE(std::string::npos, log.find("JRE registry entry had correct jvm info: false\n"));
        EXPECT_NE(std::string::npos,
                  log.find("Correct version of JVM was not found in common locations\n"));
    } else {
        EXPECT_EQ(std::string("Search for JVM: ") + c.value + "\n", log);
    }
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("native.properties")));
    EXPECT_STREQ("", installation.jvmHome.c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, JvmSearchSwitch,
                         ::testing::Values(SwitchCase{"no", false}, SwitchCase{"NO", false},
                                           SwitchCase{"None", false}, SwitchCase{"nONe", false},
                                           SwitchCase{"yes", true}, SwitchCase{"no ", true},
                                           SwitchCase{"", true}, SwitchCase{"nonexistent", true}));

TEST(JvmSearchRun, FoundJvmIsRecordedInNativeProperties) {
    ScratchDirectory scratch;
    TestRegistry registry;
    writeFile(scratch.file("jinstall.log"), "");
    writeFile(scratch.file("TestJvm.class"), "placeholder class");
    // Lower case throughout: the registration records the home in lower case.
    std::string home = scratch.file("jre12");
    layFakeJvm(joinNative(home, "bin"), "java.exe", "1.2.2");
    registerCurrent(registry, RuntimeKey, "1.2", home, "2");

    pnd::Installation installation;
    installation.windowsDirectory.set(scratch.file("windows").c_str());
    PathText command("jre.exe");
    PathText found;
    ASSERT_TRUE(
        installation.searchJvm(pnd::VersionRange("", "1.2", "1.3"), "JRE", command, found, "yes"));
    std::string program = home + "\\bin\\java.exe";
    EXPECT_EQ(program, found.c_str());
    EXPECT_STREQ("java.exe", command.c_str());
    EXPECT_EQ(home, installation.jvmHome.c_str());
    EXPECT_EQ("nativeJvmHomeDir=" + withSlashes(home) + "\r\nnativeJvmInstalled=false\r\n",
              readFile(scratch.file("native.properties")));
    std::string log = logText(scratch, "jinstall.log");
    EXPECT_NE(std::string::npos, log.find("JRE registry entry had correct jvm info: true\n"
                                          "Found correct version of JVM: " +
                                          program + "\njvm home dir " + home + "\n"));
}

TEST(JvmSearchRun, NothingFoundRestoresTheCommandName) {
    ScratchDirectory scratch;
    TestRegistry registry;
    writeFile(scratch.file("TestJvm.class"), "placeholder class");
    // In range for the program's own run, out of range by the registry's text.
    std::string home = scratch.file("jre13");
    layFakeJvm(joinNative(home, "bin"), "java.exe", "1.3.0");
    registerCurrent(registry, RuntimeKey, "1.3", home, "9");

    PathText command("jre.exe");
    PathText found;
    pnd::JvmRegistryLookup search;
    std::string windows = scratch.file("windows");
    EXPECT_FALSE(search.search(windows.c_str(), pnd::VersionRange("", "1.3", "1.3.0"), "JRE",
                               command, found));
    EXPECT_STREQ("jre.exe", command.c_str());
}
