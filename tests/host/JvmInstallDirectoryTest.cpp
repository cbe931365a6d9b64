// Where a new JVM goes: Program Files from the registry, its fall-backs, the
// PATH elements, the working directory, and the failure. On the host a path
// such as C:\Program Files is relative (C:/Program Files under the scratch
// directory), so the cases read as they would on Windows. A dangling symbolic
// link stands for a directory that cannot be made: even root cannot create
// over it, and it does not exist.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "jvm/JvmInstallation.h"
#include "support/BoxRecorder.h"
#include "support/Environment.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"
#include "util/FileHelpers.h"

namespace fs = std::filesystem;
using pnd::PathText;
using pnd::testing::BoxRecorder;
using pnd::testing::Hive;
using pnd::testing::readFile;
using pnd::testing::ScopedVariable;
using pnd::testing::ScratchDirectory;
using pnd::testing::TestRegistry;
using pnd::testing::withoutTimestamps;
using pnd::testing::writeFile;

namespace {

// The two keys are alternatives in a fixed order: the tests below show the NT key serving when the
// other is absent. What counts is whether the key exists. A CurrentVersion key without a
// ProgramFilesDir value leads to the empty base, while neither key at all lets an existing
// C:\Program Files serve.
const char* const CurrentVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char* const NtCurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// The launcher's backslashes as the host's slashes.
std::string onDisk(const std::string& launcherPath) {
    // Just the separators change. A drive such as C: stays in the name and the case of letters is
    // kept, so on a case-sensitive file system C:\java and c:\java are two directories, which the
    // cases about existing JVMs rely on.
    std::string out = launcherPath;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// The path is relative to the current directory in most calls, so a ScratchDirectory must be alive
// before this is used.
void makeDirectories(const std::string& launcherPath) { fs::create_directories(onDisk(launcherPath)); }

// Makes the parents for real and blocks the last name alone, which also rules out everything below
// it: with java blocked, java\jre\1.1 cannot be made either. The name must still be free, since
// create_symlink throws when something is already there.
void block(const std::string& launcherPath) {
    fs::path path = onDisk(launcherPath);
    // A bare name such as java has no parent, and create_directories is not to be handed an empty
    // path.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    fs::create_symlink("/nonexistent/pnd-blocked", path);
}

// PATH as a case wants it (null: none), under that one spelling only;
// all three spellings put back afterwards.
struct PathVariable {
    // A null value passes a null pointer on, which unsets PATH. An empty string would instead set
    // PATH to nothing, which is a different case.
    explicit PathVariable(const char* value)
        : value_(value ? value : ""), upper_("PATH", value ? &value_ : nullptr) {}

    // Must stay declared ahead of upper_: members are initialised in declaration order, and upper_
    // is built from the address of this string.
    std::string value_;
    ScopedVariable lower_{"path", nullptr};
    ScopedVariable mixed_{"Path", nullptr};
    ScopedVariable upper_;
};

// The outputs of one choice, copied into plain strings so that they outlive the launcher's own
// objects. The flag existing speaks of a JVM that is reused, not of a directory that was already
// there, and the tests compare found just when it is set.
struct Choice {
    bool ok;
    std::string directory;
    bool existing;
    std::string found;
    std::string commandName;
};

// Runs the choice on a fresh JvmInstallation, so no state passes from one case to the next. The
// registry, PATH, the blocked names and the current directory are read from outside and must be
// set up before the call. A minVersion makes the probe of an existing JVM strict enough to fail an
// older one.
Choice choose(const char* name, const char* version, const char* windowsDirectory,
              const char* minVersion = "") {
    pnd::JvmInstallation installer;
    installer.windowsDirectory.set(windowsDirectory);
    PathText commandName("jrew.exe");
    PathText directory, found;
    bool existing = true;  // must be cleared by the choice
    Choice choice;
    choice.ok = installer.chooseInstallDirectory(pnd::VersionRange("", minVersion, ""), version,
                                                 name, commandName, directory, found, existing);
    choice.directory = directory.c_str();
    choice.existing = existing;
    choice.found = found.c_str();
    choice.commandName = commandName.c_str();
    return choice;
}

// One row of the table. C:\Program Files and windows are made for every row, so existing lists
// just what a row needs beyond them. Paths are written with the launcher's backslashes and turned
// into host names by the helpers.
struct DirectoryCase {
    const char* title;
    const char* name;
    const char* version;
    const char* programFiles;          // ProgramFilesDir; nullptr: no value at all
    std::vector<std::string> existing;  // directories already there
    std::vector<std::string> blocked;   // names that cannot be made
    const char* path;                   // PATH; nullptr: unset
    const char* expected;               // "@" stands for the working directory
    const char* logged;                 // a jinstall.log line that must be there, or ""
};

class JvmInstallDirectory : public ::testing::TestWithParam<DirectoryCase> {};

// Sets up registry, directories and PATH, then expects the first base that works. The bases come
// in this order: Program Files, its drive (or the empty base when there is no Program Files), the
// Windows directory, the PATH elements, the working directory.
TEST_P(JvmInstallDirectory, ChoosesTheFirstBaseThatYieldsADirectory) {
    const DirectoryCase& c = GetParam();
    ScratchDirectory scratch;
    TestRegistry registry;
    // Laid empty before the choice, so a logged line found in it afterwards can come from this
    // choice alone.
    writeFile(scratch.file("jinstall.log"), "");
    // Without a value the key itself is still made. If it were absent too, the C:\Program Files
    // made below would be taken as the base and the row for a missing value would not reach the
    // empty base.
    if (c.programFiles)
        registry.set(Hive::LocalMachine, CurrentVersionKey, "ProgramFilesDir", c.programFiles);
    else
        registry.makeKey(Hive::LocalMachine, CurrentVersionKey);
    makeDirectories("C:\\Program Files");
    makeDirectories("windows");
    // Existing directories come before the blocked names: a directory cannot be made below a
    // dangling link, and a link cannot replace a directory.
    for (const std::string& d : c.existing) makeDirectories(d);
    for (const std::string& b : c.blocked) block(b);
    PathVariable path(c.path);

    Choice choice = choose(c.name, c.version, "windows");
    std::string expected = c.expected;
    // The working directory is reported in full, so @\java\kaffe\1.1 becomes the scratch path
    // followed by \java\kaffe\1.1. The front part keeps the host's slashes and the rest has the
    // launcher's backslashes.
    if (expected[0] == '@') expected = scratch.path() + expected.substr(1);
    ASSERT_TRUE(choice.ok) << c.title;
    EXPECT_EQ(expected, choice.directory) << c.title;
    // The directory must have been made, not just named.
    EXPECT_TRUE(fs::is_directory(onDisk(choice.directory))) << c.title;
    // False even in the row that reuses a version directory, because no JVM was found in it.
    EXPECT_FALSE(choice.existing) << c.title;
    if (*c.logged)
        EXPECT_NE(std::string::npos, logText(scratch, "jinstall.log").find(c.logged)) << c.title;
    // A fall-back that ends well may leave a trace line, but it is no error.
    EXPECT_FALSE(fs::exists(scratch.file("errors.log"))) << c.title;
}

// The drive matters as well as the directory: when nothing below Program Files serves, C: is the
// next base and gives C:\java\jre\1.1.
const char* const PF = "C:\\Program Files";

// Each row shuts off the bases before the one it wants. In the last row JVM\1.1.8 already exists
// below Program Files, C:\java and windows\java are blocked and PATH is unset, so Kaffe 1.1.8 ends
// in java\kaffe\1.1 below the working directory. Below Program Files the full version names the
// last directory, while the other bases use the lower-case kind and the first two version parts.
INSTANTIATE_TEST_SUITE_P(
    Cases, JvmInstallDirectory,
    ::testing::Values(
        DirectoryCase{"JRE under JavaSoft", "JRE", "1.1.8", PF, {}, {}, nullptr,
                      "C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.8", ""},
        DirectoryCase{"Java Plug-in under JavaSoft", "Java Plug-in", "1.1.2", PF, {}, {}, nullptr,
                      "C:\\Program Files\\JavaSoft\\Java Plug-in1.1\\1.1.2", ""},
        DirectoryCase{"JDK under JavaSoft", "JDK", "1.2.2", PF, {}, {}, nullptr,
                      "C:\\Program Files\\JavaSoft\\JDK1.2\\1.2.2", ""},
        DirectoryCase{"another name under JVM", "Kaffe", "1.1.8", PF, {}, {}, nullptr,
                      "C:\\Program Files\\JVM\\1.1.8", ""},
        DirectoryCase{"the kind test is case-sensitive", "jre", "1.1.8", PF, {}, {}, nullptr,
                      "C:\\Program Files\\JVM\\1.1.8", ""},
        DirectoryCase{"a version without micro part reuses its directory", "JRE", "1.2", PF,
                      {"C:\\Program Files\\JavaSoft\\JRE1.2\\1.2"}, {}, nullptr,
                      "C:\\Program Files\\JavaSoft\\JRE1.2\\1.2", ""},
        DirectoryCase{"an existing micro 0 directory gives the Jvm prefix", "JRE", "1.2", PF,
                      {"C:\\Program Files\\JavaSoft\\JRE1.2\\1.2.0"}, {}, nullptr,
                      "C:\\Program Files\\JavaSoft\\JRE1.2\\Jvm1.2", ""},
        DirectoryCase{"an existing version directory moves on to the drive", "JRE", "1.1.8", PF,
                      {"C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.8"}, {}, nullptr,
                      "C:\\java\\jre\\1.1", ""},
        DirectoryCase{"no JavaSoft directory: Java instead", "JRE", "1.1.8", PF, {},
                      {"C:\\Program Files\\JavaSoft"}, nullptr,
                      "C:\\Program Files\\Java\\1.1.8", "Unable to create JavaSoft's \n"},
        DirectoryCase{"no kind directory: Java inside JavaSoft", "JRE", "1.1.8", PF, {},
                      {"C:\\Program Files\\JavaSoft\\JRE1.1"}, nullptr,
                      "C:\\Program Files\\JavaSoft\\Java\\1.1.8", "Unable to create JavaSoft's \n"},
        DirectoryCase{"no JVM directory: Java instead", "Kaffe", "1.1.8", PF, {},
                      {"C:\\Program Files\\JVM"}, nullptr, "C:\\Program Files\\Java\\1.1.8",
                      "Unable to create JavaSoft's \n"},
        DirectoryCase{"an empty ProgramFilesDir gives the empty base", "JRE", "1.1.8", "", {}, {},
                      nullptr, "java\\jre\\1.1",
                      "Unable to find Program Files directory in registry\n"},
        DirectoryCase{"a missing ProgramFilesDir gives the empty base", "JRE", "1.1.8", nullptr,
                      {}, {}, nullptr, "java\\jre\\1.1",
                      "Unable to find Program Files directory in registry\n"},
        DirectoryCase{"an empty base that fails gives the Windows directory", "JRE", "1.1.8", "",
                      {}, {"java"}, nullptr, "windows\\java\\jre\\1.1", ""},
        DirectoryCase{"the kind name is cut at its first dot", "Sun.JRE", "1.1.8", "", {}, {},
                      nullptr, "java\\sun\\1.1", ""},
        DirectoryCase{"a PATH element", "JRE", "1.1.8", "", {"elements\\two"}, {"java", "windows\\java"},
                      "/nonexistent/one;elements\\two;elements\\three", "elements\\two\\java\\jre\\1.1",
                      ""},
        DirectoryCase{"an empty PATH element is the current directory", "JRE", "1.1.8", "", {},
                      {"C:\\java", "windows\\java"}, "/nonexistent/one;;elements\\two",
                      "java\\jre\\1.1", ""},
        DirectoryCase{"the last PATH element without a closing separator", "JRE", "1.1.8", "",
                      {"elements\\last"}, {"java", "windows\\java"}, "/nonexistent/one;elements\\last",
                      "elements\\last\\java\\jre\\1.1", ""},
        DirectoryCase{"nothing after a final separator", "Kaffe", "1.1.8", PF,
                      {"C:\\Program Files\\JVM\\1.1.8"}, {"C:\\java", "windows\\java"},
                      "/nonexistent/one;", "@\\java\\kaffe\\1.1", ""},
        DirectoryCase{"the working directory", "Kaffe", "1.1.8", PF,
                      {"C:\\Program Files\\JVM\\1.1.8"}, {"C:\\java", "windows\\java"}, nullptr,
                      "@\\java\\kaffe\\1.1", ""}),
    [](const ::testing::TestParamInfo<DirectoryCase>& info) {
        // GoogleTest accepts just letters, digits and underscores in these names and wants them
        // distinct, so two titles must differ in more than spaces and punctuation. "JRE under
        // JavaSoft" becomes JREunderJavaSoft.
        std::string name;
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        for (const char* p = info.param.title; *p; ++p)
            if (isalnum((unsigned char)*p)) name += *p;
        return name;
    });

// The one usable element starts 8061 bytes into PATH, so it is found only if reading goes on past
// the first 5000 bytes and no element is split on the way.
TEST(JvmInstallDirectoryPath, APathLongerThan5000BytesIsCutIntoWholeElements) {
    ScratchDirectory scratch;
    TestRegistry registry;
    registry.set(Hive::LocalMachine, CurrentVersionKey, "ProgramFilesDir", "");
    // Blocking java and windows\java shuts off the empty base and the Windows directory, which
    // leaves PATH to decide.
    block("java");
    block("windows\\java");
    // Elements that cannot hold a directory, and one that exists but is too
    // long for a path, before the element that works.
    std::string deep;
    // Sixty times five characters give 300, more than a path of the launcher can hold.
    for (int i = 0; i < 60; ++i) deep += "abcd\\";
    // It has to exist on disk, so that its length is the reason for passing it over and not its
    // absence.
    makeDirectories(deep);
    std::string path;
    // Each element takes 13 + 180 + 1 = 194 bytes with its separator, so the forty of them fill
    // 7760 bytes. The deep element and its separator add 301.
    for (int i = 0; i < 40; ++i) path += "/nonexistent/" + std::string(180, 'a' + i % 26) + ";";
    path += deep + ";";
    ASSERT_GT(path.size(), 5000u);
    path += "far\\away";
    makeDirectories("far\\away");
    makeDirectories("windows");
    PathVariable variable(path.c_str());

    Choice choice = choose("JRE", "1.1.8", "windows");
    ASSERT_TRUE(choice.ok);
    EXPECT_EQ("far\\away\\java\\jre\\1.1", choice.directory);
    // The long element was skipped whole, not tried in a cut form.
    for (const auto& entry : fs::recursive_directory_iterator("abcd"))
        EXPECT_NE("java", entry.path().filename().string()) << entry.path();
}

// Puts the last byte of the usable element exactly on byte 5000 and then on byte 5001, the two
// sides of the limit, where an off-by-one would lose the element or its last letter.
TEST(JvmInstallDirectoryPath, AnElementEndingAtByte5000Or5001OfPathServes) {
    for (size_t total : {5000u, 5001u}) {
        SCOPED_TRACE(total);
        ScratchDirectory scratch;
        TestRegistry registry;
        registry.set(Hive::LocalMachine, CurrentVersionKey, "ProgramFilesDir", "");
        block("java");
        block("windows\\java");
        makeDirectories("far\\away");
        makeDirectories("windows");
        const std::string last = "far\\away";
        // The 14 are the 13 characters of /nonexistent/ and the separator. For 5000 the filler is
        // 5000 - 8 - 14 = 4978 letters, and 13 + 4978 + 1 + 8 gives 5000 again.
        std::string path = "/nonexistent/" + std::string(total - last.size() - 14, 'e') + ";" + last;
        ASSERT_EQ(total, path.size());
        PathVariable variable(path.c_str());
        Choice choice = choose("JRE", "1.1.8", "windows");
        ASSERT_TRUE(choice.ok);
        EXPECT_EQ("far\\away\\java\\jre\\1.1", choice.directory);
    }
}

// The base has 241 characters and \JavaSoft\JRE1.1\1.1.8 adds 22, which makes 263 and is too long.
// The candidate must fail as a whole instead of being shortened to a name that fits.
TEST(JvmInstallDirectoryPath, AComposedPathThatDoesNotFitFailsThatCandidate) {
    ScratchDirectory scratch;
    TestRegistry registry;
    // Program Files itself fits, its version directory would not.
    std::string longProgramFiles = "P" + std::string(240, 'f');
    makeDirectories(longProgramFiles);
    registry.set(Hive::LocalMachine, CurrentVersionKey, "ProgramFilesDir", longProgramFiles);
    PathVariable variable(nullptr);
    Choice choice = choose("JRE", "1.1.8", "windows");
    ASSERT_TRUE(choice.ok);
    // Without a drive in Program Files the empty base follows.
    EXPECT_EQ("java\\jre\\1.1", choice.directory);
    // Nothing was made under a cut name.
    for (const auto& entry : fs::recursive_directory_iterator(onDisk(longProgramFiles)))
        EXPECT_LE(entry.path().string().size() - scratch.path().size() - 1, 259u)
            << entry.path();
}

// Pins the limit to the character, with the terminator not counted.
TEST(JvmInstallDirectoryPath, AVersionDirectoryOf260CharactersIsUsedAndOf261Not) {
    const std::string tail = "\\JavaSoft\\JRE1.1\\1.1.8";
    for (size_t length : {260u, 261u}) {
        SCOPED_TRACE(length);
        ScratchDirectory scratch;
        TestRegistry registry;
        // The tail has 22 characters and the P is one more. For 260 that leaves 237 letters, so
        // the base has 238 characters and 238 + 22 = 260. For 261 there is one letter more, and
        // the choice moves on to the empty base.
        std::string programFiles = "P" + std::string(length - tail.size() - 1, 'f');
        makeDirectories(programFiles);
        registry.set(Hive::LocalMachine, CurrentVersionKey, "ProgramFilesDir", programFiles);
        PathVariable variable(nullptr);
        Choice choice = choose("JRE", "1.1.8", "windows");
        ASSERT_TRUE(choice.ok);
        EXPECT_EQ(length == 260 ? programFiles + tail : "java\\jre\\1.1", choice.directory);
    }
}

// CurrentVersionKey is not made here at all; an existing key without the value would be another
// case.
TEST(JvmInstallDirectoryRegistry, TheNtKeyServesWhenTheOtherIsMissing) {
    ScratchDirectory scratch;
    TestRegistry registry;
    makeDirectories("NT Programs");
    registry.set(Hive::LocalMachine, NtCurrentVersionKey, "ProgramFilesDir", "NT Programs");
    Choice choice = choose("JRE", "1.1.8", "windows");
    ASSERT_TRUE(choice.ok);
    EXPECT_EQ("NT Programs\\JavaSoft\\JRE1.1\\1.1.8", choice.directory);
}

// Nothing is written to the registry, and the directory has to be there beforehand to be taken.
TEST(JvmInstallDirectoryRegistry, WithoutEitherKeyAnExistingCProgramFilesServes) {
    ScratchDirectory scratch;
    TestRegistry registry;
    makeDirectories("C:\\Program Files");
    Choice choice = choose("JRE", "1.1.8", "windows");
    ASSERT_TRUE(choice.ok);
    EXPECT_EQ("C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.8", choice.directory);
}

// ------------------------------------------------------------ existing JVMs

void placeTestClass(const ScratchDirectory& scratch) {
    // The path is empty when there is no compiled class. A fixed text is written then, so
    // TestJvm.class exists in either case.
    std::string compiled = pnd::testing::testJvmClassPath();
    writeFile(scratch.file("TestJvm.class"),
              compiled.empty() ? std::string("placeholder class") : readFile(compiled));
}

// An empty firstVersion still leaves the directory C:\java\jre\1.1 in place, without a JVM; an
// empty secondVersion leaves no c:\java\jre\jre1.1 at all.
struct ExistingCase {
    const char* title;
    const char* firstVersion;   // JVM in C:\java\jre\1.1, "" for none laid
    const char* secondVersion;  // JVM in c:\java\jre\jre1.1, "" for none laid
    const char* expected;
    bool existing;
    const char* found;
};

class JvmInstallDirectoryExisting : public ::testing::TestWithParam<ExistingCase> {};

TEST_P(JvmInstallDirectoryExisting, ProvesWhatIsAlreadyThere) {
    const ExistingCase& c = GetParam();
    ScratchDirectory scratch;
    TestRegistry registry;
    placeTestClass(scratch);
    registry.set(Hive::LocalMachine, CurrentVersionKey, "ProgramFilesDir", PF);
    // With the version directory taken, Program Files is passed over and the choice comes to
    // C:\java\jre\1.1, which also exists and so has to be probed.
    makeDirectories("C:\\Program Files\\JavaSoft\\JRE1.1\\1.1.8");
    makeDirectories("C:\\java\\jre\\1.1");
    if (*c.firstVersion)
        pnd::testing::layFakeJvm(scratch.file("C:/java/jre/1.1/bin"), "jrew.exe", c.firstVersion);
    // Laid below a lower-case c:, the spelling under which the launcher looks for this second JVM.
    // A reused directory is reported in that spelling, a newly made one as C:\java\jre\jre1.1.
    if (*c.secondVersion)
        pnd::testing::layFakeJvm(scratch.file("c:/java/jre/jre1.1/bin"), "jrew.exe",
                                 c.secondVersion);

    Choice choice = choose("JRE", "1.1.8", "windows", "1.1.8");
    EXPECT_TRUE(choice.ok) << c.title;
    EXPECT_EQ(c.expected, choice.directory) << c.title;
    EXPECT_EQ(c.existing, choice.existing) << c.title;
    if (c.existing) EXPECT_EQ(c.found, choice.found) << c.title;
    EXPECT_TRUE(fs::is_directory(onDisk(choice.directory))) << c.title;
}

// In the last row the 1.0.2 JVM in 1.1 fails the probe, the 1.1.8 one in jre1.1 passes, and so
// that directory is returned with existing set. With no second JVM, jre1.1 is made new and
// existing is false.
INSTANTIATE_TEST_SUITE_P(
    Cases, JvmInstallDirectoryExisting,
    ::testing::Values(
        ExistingCase{"a good JVM is reused", "1.1.8", "", "C:\\java\\jre\\1.1", true,
                     "C:\\java\\jre\\1.1\\bin\\jrew.exe"},
        ExistingCase{"a JVM that fails the probe leads to the kind directory", "1.0.2", "",
                     "C:\\java\\jre\\jre1.1", false, ""},
        ExistingCase{"a directory without a JVM leads to the kind directory", "", "",
                     "C:\\java\\jre\\jre1.1", false, ""},
        ExistingCase{"a good JVM in the lower-case kind directory is reused", "1.0.2", "1.1.8",
                     "c:\\java\\jre\\jre1.1", true, "c:\\java\\jre\\jre1.1\\bin\\jrew.exe"}),
    [](const ::testing::TestParamInfo<ExistingCase>& info) {
        std::string name;
        for (const char* p = info.param.title; *p; ++p)
            if (isalnum((unsigned char)*p)) name += *p;
        return name;
    });

// The empty base has two candidates, java\jre\1.1 and java\jre\jre1.1. Both hold a 1.0.2 JVM below
// the minimum, so the base as a whole fails and the next one is tried.
TEST(JvmInstallDirectoryExistingBad, ASecondCandidateThatFailsTheProbeFailsTheBase) {
    ScratchDirectory scratch;
    TestRegistry registry;
    placeTestClass(scratch);
    registry.set(Hive::LocalMachine, CurrentVersionKey, "ProgramFilesDir", "");
    makeDirectories("windows");
    pnd::testing::layFakeJvm(scratch.file("java/jre/1.1/bin"), "jrew.exe", "1.0.2");
    pnd::testing::layFakeJvm(scratch.file("java/jre/jre1.1/bin"), "jrew.exe", "1.0.2");
    PathVariable variable(nullptr);
    Choice choice = choose("JRE", "1.1.8", "windows", "1.1.8");
    // The empty base and the working directory are the same directory here;
    // the Windows directory takes the JVM.
    EXPECT_TRUE(choice.ok);
    EXPECT_EQ("windows\\java\\jre\\1.1", choice.directory);
    EXPECT_FALSE(choice.existing);
}

// ------------------------------------------------------------ failure

// Without Program Files the empty base gives the relative java\jre\1.1. Joined
// to a working directory of 249 characters (errors.log still fits beside it)
// it no longer fits a path: it is
// not used, so no relative home can reach the registry, and the
// self-extractor does not run.
TEST(JvmInstallDirectoryFailure, ARelativeDirectoryThatDoesNotFitTheWorkingDirectoryFails) {
    ScratchDirectory scratch;
    TestRegistry registry;
    BoxRecorder boxes;
    registry.set(Hive::LocalMachine, CurrentVersionKey, "ProgramFilesDir", "");
    // The subtracted 1 is the slash between the two parts. The scratch path must have at most 247
    // characters, or no name is left to fill up to 249.
    std::string set = scratch.file(std::string(249 - scratch.path().size() - 1, 's'));
    ASSERT_EQ(249u, set.size());
    fs::create_directory(set);
    // The directory is changed before it is remembered, so that the remembered one is the long
    // one.
    fs::current_path(set);
    pnd::rememberWorkingDirectory();
    writeFile(set + "/jinstall.log", "");
    // The extractor is really there, so the failure cannot come from a missing program.
    fs::copy_file(pnd::testing::standinPath("fakeextractor"), set + "/x.exe");
    PathVariable variable(nullptr);

    pnd::JvmInstallation installer;
    PathText commandName("jrew.exe");
    PathText found;
    // Calls install and not just the choice, because the choice still succeeds with the relative
    // directory; the error line names it. Joining it fails: 249 characters, a separator and the 12
    // of java\jre\1.1 make 262, over the limit of 260. The 11 of /errors.log just fit.
    EXPECT_FALSE(installer.install(pnd::VersionRange("1.1", "", ""), "1.1.8", "JRE", commandName,
                                   "x.exe", "", found, "windows"));
    fs::current_path(scratch.path());
    // The missing bin directory shows that the extractor did not run, and the missing key that
    // nothing was registered.
    EXPECT_FALSE(fs::exists(set + "/java/jre/1.1/bin"));
    EXPECT_FALSE(registry.keyExists(Hive::LocalMachine, "SOFTWARE\\JavaSoft"));
    EXPECT_EQ("Unable to install JVM in java\\jre\\1.1\n", pnd::testing::logText(set + "/errors.log"));
    std::vector<pnd::testing::RecordedBox> shown = boxes.boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(0u, shown[0].text.find("Unable to install JVM.\n\n")) << shown[0].text;
}

// Every base is shut off in turn. The two cases differ in PATH alone: its text is repeated in the
// error line, and an unset PATH has a wording of its own.
TEST(JvmInstallDirectoryFailure, NoBaseGivesTwoLinesAndTheBox) {
    struct Case {
        const char* path;
        const char* line;
    } cases[] = {
        {"/nonexistent/a;/nonexistent/b",
         "unable to create directory to install jvm /nonexistent/a;/nonexistent/b\n"},
        {nullptr, "unable to create directory to install jvm (path==NULL)\n"},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        TestRegistry registry;
        BoxRecorder boxes;
        writeFile(scratch.file("jinstall.log"), "");
        registry.set(Hive::LocalMachine, CurrentVersionKey, "ProgramFilesDir", "");
        // Shuts off two bases at once, since the empty base and the working directory are the same
        // place here.
        block("java");
        block("windows\\java");
        PathVariable variable(c.path);

        Choice choice = choose("JRE", "1.1.8", "windows");
        EXPECT_FALSE(choice.ok);
        EXPECT_EQ(c.line, logText(scratch, "errors.log"));
        // The trace holds both lines in the order they arose, while errors.log has just the final
        // failure; an absent Program Files value is not an error by itself.
        EXPECT_EQ(std::string("Unable to find Program Files directory in registry\n") + c.line,
                  logText(scratch, "jinstall.log"));
        std::vector<pnd::testing::RecordedBox> shown = boxes.boxes();
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ("Pindora Installer: Error", shown[0].caption);
        // Compares the beginning of the text alone, so whatever follows the blank line is left
        // open.
        EXPECT_EQ(0u, shown[0].text.find("Unable to create a new directory to install JVM.\n\n"))
            << shown[0].text;
    }
}

}  // namespace
