// The JVM installation from the set's self-extractor, end to end with the
// stand-in self-extractor and the stand-in JVM: where the extractor runs,
// what it leaves, the registration, the proof, native.properties and the note
// in changes.txt; and an existing directory reused without the extractor.
//
// Program Files is "C:\Program Files" on both builds: under Wine the prefix's
// own, on the host a directory of that relative name in the scratch
// directory. Each case uses a version of its own, so that its directories
// under C:\ do not meet another case's.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Component.h"
#include "platform/platform.h"
#include "jvm/JvmInstallation.h"
#include "run/Installation.h"
#include "support/BoxRecorder.h"
#include "support/Environment.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"
#include "util/FileHelpers.h"
#include "util/RunStamp.h"
#include "base/Text.h"

namespace fs = std::filesystem;
using pnd::testing::BoxRecorder;
using pnd::testing::Hive;
using pnd::testing::lower;
using pnd::testing::logText;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::standinPath;
using pnd::testing::TestRegistry;
using pnd::testing::withoutTimestamps;
using pnd::testing::writeFile;
using pnd::testing::RuntimeKey;

namespace {

std::string onDisk(const std::string& launcherPath) {
#ifdef _WIN32
    return launcherPath;
#else
    std::string out = launcherPath;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
#endif
}

// Environment for the stand-in self-extractor, put back at the end.
using Variable = pnd::testing::ScopedVariable;

// One case's world: the working directory holding the set (test class and
// self-extractor), the registry, Program Files, a Windows directory of its
// own, and the directories under C:\ that the case touches, removed before
// and after.
class InstallWorld {
public:
    // `setDirectory`: a subdirectory of the scratch directory that holds the
    // set and is the working directory, "" for the scratch directory itself.
    explicit InstallWorld(std::vector<std::string> touched, const std::string& setDirectory = "")
        : touched_(std::move(touched)) {
        set = scratch.path();
        if (!setDirectory.empty()) {
            set = scratch.file(setDirectory);
            fs::create_directories(set);
            fs::current_path(set);
            pnd::rememberWorkingDirectory();
        }
#ifndef _WIN32
        registry.set(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                     "ProgramFilesDir", "C:\\Program Files");
#endif
        fs::create_directories(onDisk("C:\\Program Files"));
        clean();
        std::string compiled = pnd::testing::testJvmClassPath();
        writeFile(file("TestJvm.class"),
                  compiled.empty() ? std::string("placeholder class") : readFile(compiled));
        writeFile(file("jinstall.log"), "");
        writeFile(file("jdebug.log"), "");
        fs::copy_file(standinPath("fakeextractor"), file("jresetup.exe"));
        fs::create_directories(file("windows"));
        windows = file("windows");
        record = file("extractor.record");
    }

    std::string file(const std::string& name) const { return pnd::testing::joinNative(set, name); }
    ~InstallWorld() { clean(); }

    std::vector<std::string> extractorRuns() const {
        std::vector<std::string> runs;
        std::string text = readFile(record);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            runs.push_back(text.substr(start + 4, end - start - 4));
            start = end + 1;
        }
        return runs;
    }

    ScratchDirectory scratch;
    TestRegistry registry;
    std::string set;  // the working directory
    std::string windows;
    std::string record;

private:
    void clean() {
        std::error_code ignored;
        for (const std::string& d : touched_) fs::remove_all(onDisk(d), ignored);
    }
    std::vector<std::string> touched_;
};

// A failed installation: `lastLine` ends errors.log, one box tells the user,
// and nothing was recorded for the installer.
void expectFailedInstall(const InstallWorld& world, pnd::testing::BoxRecorder& boxes,
                         const std::string& lastLine) {
    std::string errors = logText(world.file("errors.log"));
    ASSERT_GE(errors.size(), lastLine.size()) << errors;
    EXPECT_EQ(lastLine, errors.substr(errors.size() - lastLine.size())) << errors;
    std::vector<pnd::testing::RecordedBox> shown = boxes.boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(0u, shown[0].text.find("Unable to install JVM.\n\n")) << shown[0].text;
    EXPECT_FALSE(fs::exists(world.file("native.properties")));
}

// Starts the set's extractor `extractor` for `version` in `range`, with the
// JVM's home `homeDirectory` below the installation ("" for itself), as a
// run of the launcher does with the world's Windows directory and jrew.exe.
bool install(const InstallWorld& world, pnd::Installation& installation,
             const pnd::VersionRange& range, const char* version,
             const char* extractor = "jresetup.exe", const char* homeDirectory = "") {
    installation.windowsDirectory.set(world.windows.c_str());
    installation.jvmCommandName.set("jrew.exe");
    return installation.installJvm(range, version, "JRE", installation.jvmCommandName, extractor,
                                   homeDirectory, installation.foundJvm);
}

// The registry names `home`, lowered, as the JavaHome of `family`.
void expectRegistered(const InstallWorld& world, const std::string& family,
                      const std::string& home) {
    std::string value;
    ASSERT_TRUE(world.registry.get(Hive::LocalMachine, RuntimeKey + "\\" + family, "JavaHome",
                                   &value));
    EXPECT_EQ(lower(home), value);
}

// The set's directory is the working directory again.
void expectBackInTheSet(const InstallWorld& world) {
    char current[512];
    ASSERT_TRUE(pnd::platform::currentDirectory(current, sizeof current));
    EXPECT_EQ(world.set, current);
}

}  // namespace

TEST(JvmInstallRun, InstallsRegistersProvesAndRecordsTheNewJvm) {
    const std::string dir = "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.8";
    InstallWorld world({dir});
    Variable jvm("PND_FAKEJVM", standinPath("fakejvm"));
    Variable version("PND_FAKEJVM_VERSION", "1.1.8");
    Variable record("PND_FAKEEXTRACTOR_RECORD", world.record);

    pnd::Installation installation;
    // The extractor named with a directory of the set is started there, as
    // the file the run found.
    fs::create_directories(world.file("jre"));
    fs::rename(world.file("jresetup.exe"),
               pnd::testing::joinNative(world.file("jre"), "jresetup.exe"));
    ASSERT_TRUE(install(world, installation, pnd::VersionRange("", "1.1", "1.1.9"),
                        "1.1.8", "jre/jresetup.exe"));

    // The extractor ran once, in the chosen directory; the working directory
    // is current again.
    std::vector<std::string> runs = world.extractorRuns();
    ASSERT_EQ(1u, runs.size());
    EXPECT_TRUE(fs::equivalent(runs[0], onDisk(dir))) << runs[0];
    expectBackInTheSet(world);
    EXPECT_FALSE(fs::exists(onDisk(dir + "\\__temp.log")));
    EXPECT_TRUE(fs::exists(onDisk(dir + "\\bin\\jrew.exe")));

    EXPECT_EQ(dir + "\\bin\\jrew.exe", installation.foundJvm.c_str());
    EXPECT_EQ(dir, installation.jvmHome.c_str());
    EXPECT_STREQ("jrew.exe", installation.jvmCommandName.c_str());

    // Registered, as the registry reads back.
    expectRegistered(world, "1.1", dir);
    std::string value;
    ASSERT_TRUE(world.registry.get(Hive::LocalMachine, RuntimeKey, "CurrentVersion", &value));
    EXPECT_EQ("1.1", value);

    // Proven: the installed JVM ran the test class.
    EXPECT_FALSE(pnd::testing::readFakeJvmTestRuns(onDisk(dir + "\\bin")).empty());

    std::string home = dir;
    for (char& c : home)
        if (c == '\\') c = '/';
    EXPECT_EQ("nativeJvmHomeDir=" + home + "\r\nnativeJvmInstalled=true\r\n",
              readFile(world.file("native.properties")));
    std::string note = "JRE 1.1.8 installed in " + dir;
    EXPECT_EQ(note + "\r\n", readFile(world.file("changes.txt")));

    std::string log = logText(world.file("jinstall.log"));
    EXPECT_NE(std::string::npos, log.find("found existing jvm directory: false\n")) << log;
    EXPECT_NE(std::string::npos, log.find("installing jvm in " + dir + "\n")) << log;
    EXPECT_NE(std::string::npos, log.find("\n" + note + " \n")) << log;
    EXPECT_FALSE(fs::exists(world.file("errors.log")));
    // The runner's line went to the working directory's jdebug.log although
    // the installation directory was current.
    EXPECT_EQ("formattedCommand " + world.set + "\\jre\\jresetup.exe\n",
              logText(world.file("jdebug.log")));
    for (const char* name : {"jdebug.log", "jinstall.log", "errors.log"})
        EXPECT_FALSE(fs::exists(onDisk(dir + "\\" + name))) << name;
}

TEST(JvmInstallRun, AnExtractorUnderADirectoryWithABlankStarts) {
    const std::string dir = "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.4";
    InstallWorld world({dir}, "My Set");
    // The test class is told the set's directory whole, so it proves the
    // installed JVM from here too.
    Variable jvm("PND_FAKEJVM", standinPath("fakejvm"));
    Variable version("PND_FAKEJVM_VERSION", "1.1.4");
    Variable record("PND_FAKEEXTRACTOR_RECORD", world.record);

    pnd::Installation installation;
    ASSERT_TRUE(install(world, installation, pnd::VersionRange("1.1", "", ""), "1.1.4"));
    EXPECT_EQ(1u, world.extractorRuns().size());
    EXPECT_EQ("formattedCommand \"" + world.set + "\\jresetup.exe\"\n",
              logText(world.file("jdebug.log")));
    EXPECT_EQ(dir + "\\bin\\jrew.exe", installation.foundJvm.c_str());
    EXPECT_FALSE(pnd::testing::readFakeJvmTestRuns(onDisk(dir + "\\bin")).empty());
    EXPECT_NE(std::string::npos, readFile(world.file("changes.txt")).find(dir));
}

TEST(JvmInstallRun, AHomeDirectoryBelowTheInstallationIsFollowed) {
    const std::string dir = "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.7";
    InstallWorld world({dir});
    Variable jvm("PND_FAKEJVM", standinPath("fakejvm"));
    Variable version("PND_FAKEJVM_VERSION", "1.1.7");
    Variable home("PND_FAKEEXTRACTOR_HOME", "jre");

    pnd::Installation installation;
    ASSERT_TRUE(install(world, installation, pnd::VersionRange("1.1", "", ""),
                        "1.1.7", "jresetup.exe", "./jre"));
    EXPECT_EQ(dir + "\\jre\\bin\\jrew.exe", installation.foundJvm.c_str());
    EXPECT_EQ(dir + "\\jre", installation.jvmHome.c_str());
    expectRegistered(world, "1.1", dir + "\\jre");
    EXPECT_FALSE(fs::exists(onDisk(dir + "\\__temp.log")));
}

// A run killed while its extractor ran leaves the version directory it chose
// and its mark, __pndjvm.sem. The usual choice would pass that directory over
// (it may hold another installation) and install a second JVM elsewhere; the
// next start extracts into it again instead. A mark whose directory is gone
// leaves the usual choice. So does a mark that is not this run's to follow:
// one of another JVM (version, self-extractor), one left before another set
// was unpacked here (its pnd.control), one of an older launcher that named
// only the directory.
struct ExtractionMarkCase {
    const char* name;
    bool directoryThere;
    const char* markedVersion;
    const char* markedExtractor;
    bool setUnpackedAgain;
    bool directoryOnly;
    bool followed;
};

class JvmInstallMark : public ::testing::TestWithParam<ExtractionMarkCase> {};

TEST_P(JvmInstallMark, OnlyThisSetsMarkForThisJvmIsFollowed) {
    const ExtractionMarkCase& c = GetParam();
    const std::string dir = "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.3";
    const std::string elsewhere = "C:\\java\\jre\\1.1";
    InstallWorld world({dir, elsewhere});
    if (c.directoryThere) fs::create_directories(onDisk(dir + "\\bin"));
    writeFile(world.file("pnd.control"), "jvmVersion=1.1.3\r\n");
    {
        pnd::JvmInstallation killed;
        killed.markExtraction(dir.c_str(), c.markedVersion, c.markedExtractor);
    }
    if (c.directoryOnly) writeFile(world.file("__pndjvm.sem"), dir + "\r\n");
    if (c.setUnpackedAgain) {
        // Later, as an unpacker would: a new file of the same text.
        pnd::platform::sleepMilliseconds(50);
        fs::remove(world.file("pnd.control"));
        writeFile(world.file("pnd.control"), "jvmVersion=1.1.3\r\n");
    }
    Variable jvm("PND_FAKEJVM", standinPath("fakejvm"));
    Variable version("PND_FAKEJVM_VERSION", "1.1.3");
    Variable record("PND_FAKEEXTRACTOR_RECORD", world.record);

    pnd::Installation installation;
    ASSERT_TRUE(install(world, installation, pnd::VersionRange("1.1", "", ""), "1.1.3"));
    std::vector<std::string> runs = world.extractorRuns();
    ASSERT_EQ(1u, runs.size());
    // Gone, the directory is the usual first choice again; there, the usual
    // choice passes it over.
    const std::string& expected = c.followed || !c.directoryThere ? dir : elsewhere;
    EXPECT_TRUE(fs::equivalent(runs[0], onDisk(expected))) << runs[0];
    EXPECT_EQ(expected, installation.jvmHome.c_str());
    expectRegistered(world, "1.1", installation.jvmHome.c_str());
    EXPECT_NE(std::string::npos, readFile(world.file("native.properties")).find("=true"));
    EXPECT_FALSE(fs::exists(world.file("__pndjvm.sem")));
    std::string log = logText(world.file("jinstall.log"));
    EXPECT_EQ(c.followed && c.directoryThere,
              log.find("extracting again into the directory of an interrupted installation: " +
                       dir + "\n") != std::string::npos)
        << log;
    bool ignored = !c.followed && !c.directoryOnly;
    EXPECT_EQ(ignored, log.find("ignoring the mark of another JVM installation into " + dir +
                                "\n") != std::string::npos)
        << log;
}

INSTANTIATE_TEST_SUITE_P(
    Marks, JvmInstallMark,
    ::testing::Values(
        ExtractionMarkCase{"ThisSetsMark", true, "1.1.3", "jresetup.exe", false, false, true},
        ExtractionMarkCase{"ItsDirectoryGone", false, "1.1.3", "jresetup.exe", false, false, true},
        ExtractionMarkCase{"AnotherVersion", true, "1.1.2", "jresetup.exe", false, false, false},
        ExtractionMarkCase{"AnotherSelfExtractor", true, "1.1.3", "jre113.exe", false, false,
                           false},
        ExtractionMarkCase{"BeforeANewSetWasUnpacked", true, "1.1.3", "jresetup.exe", true, false,
                           false},
        ExtractionMarkCase{"OfAnOlderLauncher", true, "1.1.3", "jresetup.exe", false, true,
                           false}),
    [](const ::testing::TestParamInfo<ExtractionMarkCase>& info) {
        return std::string(info.param.name);
    });

// A run that rewrites pnd.control carries the mark of its own set over to the
// rewritten file, so that a start after a second kill still follows it; a
// mark of another set is left as it is.
TEST(JvmInstallMarkCarry, ThisSetsMarkFollowsTheRewrittenControlFile) {
    for (bool ours : {true, false}) {
        SCOPED_TRACE(ours ? "this set's mark" : "another set's mark");
        ScratchDirectory scratch;
        writeFile(scratch.file("pnd.control"), "jvmVersion=1.1.3\r\n");
        pnd::StampText before;
        ASSERT_TRUE(pnd::controlFileStamp(before));
        pnd::JvmInstallation().markExtraction("C:\\jvm", "1.1.3", "jresetup.exe");
        std::string mark = readFile(scratch.file("__pndjvm.sem"));
        if (!ours) before.set("another stamp");

        pnd::platform::sleepMilliseconds(50);
        fs::remove(scratch.file("pnd.control"));
        writeFile(scratch.file("pnd.control"), "jvmVersion=1.1.3\r\n");
        pnd::StampText after;
        ASSERT_TRUE(pnd::controlFileStamp(after));
        pnd::carryExtractionMark(before.c_str());

        std::string carried = readFile(scratch.file("__pndjvm.sem"));
        if (ours)
            EXPECT_EQ("C:\\jvm\r\n" + std::string(after.c_str()) + "\r\n1.1.3\r\njresetup.exe\r\n",
                      carried);
        else
            EXPECT_EQ(mark, carried);
    }
}

TEST(JvmInstallRun, AnExistingDirectoryWithAGoodJvmIsReusedWithoutTheExtractor) {
    const std::string taken = "C:\\Program Files\\JavaSoft\\JRE1.3\\1.3.1";
    const std::string existing = "C:\\java\\jre\\1.3";
    InstallWorld world({taken, existing});
    fs::create_directories(onDisk(taken));
    pnd::testing::layFakeJvm(onDisk(existing + "\\bin"), "jrew.exe", "1.3.1");
    Variable record("PND_FAKEEXTRACTOR_RECORD", world.record);

    pnd::Installation installation;
    ASSERT_TRUE(install(world, installation, pnd::VersionRange("1.3", "", ""), "1.3.1"));

    EXPECT_TRUE(world.extractorRuns().empty());
    EXPECT_EQ(existing + "\\bin\\jrew.exe", installation.foundJvm.c_str());
    EXPECT_EQ(existing, installation.jvmHome.c_str());
    expectRegistered(world, "1.3", existing);
    EXPECT_EQ("nativeJvmHomeDir=C:/java/jre/1.3\r\nnativeJvmInstalled=false\r\n",
              readFile(world.file("native.properties")));
    EXPECT_FALSE(fs::exists(world.file("changes.txt")));
    std::string log = logText(world.file("jinstall.log"));
    EXPECT_NE(std::string::npos, log.find("found existing jvm directory: true\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("installing jvm in")) << log;
}

TEST(JvmInstallRun, AnInstalledJvmThatFailsTheProbeFailsWithItsLineAndBox) {
    const std::string dir = "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.6";
    InstallWorld world({dir});
    BoxRecorder boxes;
    Variable jvm("PND_FAKEJVM", standinPath("fakejvm"));
    Variable version("PND_FAKEJVM_VERSION", "1.0.2");

    pnd::Installation installation;
    EXPECT_FALSE(install(world, installation, pnd::VersionRange("", "1.1", ""), "1.1.6"));
    expectFailedInstall(world, boxes, "Unable to install jvm " + dir + "\n");
    EXPECT_FALSE(fs::exists(world.file("changes.txt")));
    // The failed proof came before the registration: the registry and the
    // Windows directory are as they were, and no program is named.
    EXPECT_FALSE(world.registry.keyExists(Hive::LocalMachine, RuntimeKey));
    EXPECT_TRUE(fs::is_empty(world.windows));
    EXPECT_STREQ("", installation.foundJvm.c_str());
}

// The whole run: no runtime on the machine, the set's own installed but
// failing its proof. The installation's box comes first, then the run's own;
// both texts end in the hint to the logs.
TEST(JvmInstallRun, AFailedInstallationEndsTheRunWithBothBoxes) {
    const std::string dir = "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.3";
    InstallWorld world({dir});
    fs::remove(world.file("jinstall.log"));
    writeFile(world.file("pnd.control"),
              "searchForJvm=no\njvmVersion=1.1.3\njvmSelfExtractor=jresetup.exe\n");
    BoxRecorder boxes;
    Variable jvm("PND_FAKEJVM", standinPath("fakejvm"));
    Variable version("PND_FAKEJVM_VERSION", "1.0.2");

    pnd::Installation installation;
    EXPECT_FALSE(installation.runInstallation(false, ""));

    const std::string suffix =
        "\n\nPlease review the errors.log and jinstall.log files for more details about the error.";
    const std::string notFound = "The correct version of the JRE was not found on your system.";
    std::vector<pnd::testing::RecordedBox> shown = boxes.boxes();
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("Unable to install JVM." + suffix, shown[0].text);
    EXPECT_EQ(notFound + suffix, shown[1].text);
    for (const auto& box : shown) EXPECT_EQ("Pindora Installer: Error", box.caption);
    std::string errors = logText(world.file("errors.log"));
    const std::string tail = "Unable to install jvm " + dir + "\n" + notFound + "\n" +
                             "Please install JRE 1.1.3 and then restart this installation program.\n";
    ASSERT_GE(errors.size(), tail.size()) << errors;
    EXPECT_EQ(tail, errors.substr(errors.size() - tail.size())) << errors;
    std::string trace = logText(world.file("jinstall.log"));
    EXPECT_EQ(trace.size() - strlen("install ok: false\n"), trace.rfind("install ok: false\n"))
        << trace;
    EXPECT_FALSE(world.registry.keyExists(Hive::LocalMachine, RuntimeKey));
}

// A name of the installation directory that is taken by a file cannot be
// entered: the self-extractor would unpack into the working directory
// instead. The installation fails with its line and box, and the extractor
// does not run.
TEST(JvmInstallRun, AnInstallationDirectoryThatCannotBeEnteredFailsBeforeTheExtractor) {
    const std::string dir = "C:\\Program Files\\JavaSoft\\JRE1.2";
    InstallWorld world({dir});
    fs::create_directories(onDisk(dir));
    writeFile(onDisk(dir + "\\1.2"), "a file in the way");
    BoxRecorder boxes;
    Variable record("PND_FAKEEXTRACTOR_RECORD", world.record);

    pnd::Installation installation;
    EXPECT_FALSE(install(world, installation, pnd::VersionRange("1.2", "", ""), "1.2"));
    EXPECT_TRUE(world.extractorRuns().empty());
    EXPECT_FALSE(fs::exists(world.file("bin")));
    expectFailedInstall(world, boxes, "Unable to change directory to " + dir + "\\1.2\n");
    expectBackInTheSet(world);
    EXPECT_FALSE(world.registry.keyExists(Hive::LocalMachine, RuntimeKey));
}

TEST(JvmInstallRun, AnExtractorThatCrashesFailsWithItsLineAndBox) {
    const std::string dir = "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.5";
    InstallWorld world({dir});
    fs::copy_file(standinPath("crasher"), world.file("jresetup.exe"),
                  fs::copy_options::overwrite_existing);
    BoxRecorder boxes;
    Variable record("PND_CRASHER_RECORD", world.record);

    pnd::Installation installation;
    EXPECT_FALSE(install(world, installation, pnd::VersionRange("", "", ""), "1.1.5"));
    EXPECT_STREQ("", installation.foundJvm.c_str());
    EXPECT_EQ("ran\n", logText(world.record));
    expectFailedInstall(world, boxes, "Unable to install JVM in " + dir + "\n");
    expectBackInTheSet(world);
}

TEST(JvmInstallRun, AnExtractorThatCannotStartGivesTheRunnersLinesOnly) {
    const std::string dir = "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.5";
    InstallWorld world({dir});
    BoxRecorder boxes;

    pnd::Installation installation;
    EXPECT_FALSE(install(world, installation, pnd::VersionRange("", "", ""),
                        "1.1.5", "missing.exe"));
    std::string errors = logText(world.file("errors.log"));
    EXPECT_EQ(0u, errors.find("Unable to execute command " + world.set +
                              "\\missing.exe\n"))
        << errors;
    EXPECT_NE(std::string::npos, errors.find("errno 2\n")) << errors;
    EXPECT_TRUE(boxes.boxes().empty());
    expectBackInTheSet(world);
}
