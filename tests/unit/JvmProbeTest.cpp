// The JVM probe: where it looks for the JVM program and in
// which order, the test-class run with the stand-in JVM, the reading of
// jvmGood.txt, the start-failure line, and the CLASSPATH removal.
#include "jvm/JvmProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "launch/CommandRunner.h"
#include "platform/platform.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "util/FileHelpers.h"

using pnd::PathText;
using pnd::testing::joinNative;
using pnd::testing::layFakeJvm;
using pnd::testing::readFakeJvmTestRuns;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::testJvmClassPath;
using pnd::testing::withoutTimestamps;
using pnd::testing::writeFile;

namespace {

// A log's lines without their time stamps and CRs.
// The launcher joins with backslashes whatever the build.
std::string launcherJoin(const std::string& directory, const std::string& relative) {
    // The directory is copied as it stands; only the joint and the slashes inside relative become
    // backslashes. On a host with "/" paths, "/tmp/s/jvm" and "bin/java.exe" give
    // "/tmp/s/jvm\bin\java.exe", the mixed form that the log lines and the found path are compared
    // with.
    std::string out = directory + "\\";
    for (char c : relative) out += c == '/' ? '\\' : c;
    return out;
}

// What the stand-in needs of the test class is that it is there; the real
// compiled class serves when the build had javac.
void placeTestClass(const ScratchDirectory& scratch) {
    // An empty path means there is no compiled class to copy. Either content makes the probe start
    // the program; without the file runTestClass accepts at once and starts nothing.
    std::string compiled = testJvmClassPath();
    writeFile(scratch.file("TestJvm.class"),
              compiled.empty() ? std::string("placeholder class") : readFile(compiled));
}

}  // namespace

// The numbers 0, 13 and -1 have no text of their own and must give the fallback string, not null,
// because the text is put straight into the log line of a failed start.
TEST(JvmProbeStartFailure, ReasonTextForEachErrorNumber) {
    const struct {
        int number;
        const char* text;
    } cases[] = {
        {2, "File or path is not found"},
        {7, "Argument list exceeds 1024 bytes"},
        {8, "Specified file is not executable or has invalid executable-file format"},
        {12, "Not enough memory is available to execute new process"},
        {22, "Mode argument is invalid"},
        {0, "Unknown error"},
        {13, "Unknown error"},
        {-1, "Unknown error"},
    };
    // The number is streamed so that a failure names its row, as the reason text alone does not
    // tell 0, 13 and -1 apart.
    for (const auto& c : cases) EXPECT_STREQ(c.text, pnd::startFailureReason(c.number)) << c.number;
}

// ------------------------------------------------------------ locating the program

struct Program {
    const char* relative;  // below the home, "/" between parts
    const char* version;
};

// One search under a single home. expectedCommand is checked after a failed search too, since the
// caller's command may change only on success: JavawNotTakenWithoutSemaphore still holds "jre.exe"
// at the end.
struct LocateCase {
    const char* title;
    const char* command;
    std::vector<Program> programs;
    // Whether jinstall.sem exists. It decides which program may stand in for jre.exe: javaw.exe
    // with the file, java.exe without it.
    bool semaphore;
    const char* expectedFound;  // relative, or null when nothing passes
    const char* expectedCommand;
    // A candidate that is not on disk leaves no "testing" line. JreBecomesJavaInBin therefore
    // lists only bin/java.exe, although the names jre.exe and bin/jre.exe come before it in the
    // order.
    std::vector<const char*> expectedTested;  // candidates run, in order
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const LocateCase& c, std::ostream* os) { *os << c.title; }

class JvmProbeLocate : public ::testing::TestWithParam<LocateCase> {};

// Lays out the case's programs, runs one search and then checks three things: the result, the
// caller's command, and from the log which candidates were started and in which order.
TEST_P(JvmProbeLocate, TriesTheCandidatesInOrder) {
    const LocateCase& c = GetParam();
    ScratchDirectory scratch;
    writeFile(scratch.file("jinstall.log"), "");
    if (c.semaphore) writeFile(scratch.file("jinstall.sem"), "");
    // With the class in place each candidate has to prove its version by a run. Without it the
    // first existing program would be accepted whatever its version, and OutOfRangeHomeFallsToBin
    // would stop at the home.
    placeTestClass(scratch);
    std::string home = scratch.file("jvm");
    for (const Program& program : c.programs) {
        std::string relative = program.relative;
        // For a name without a slash rfind gives npos, and npos + 1 wraps round to 0, so the later
        // substr(slash + 1) yields the whole name. "java.exe" thus lands in the home itself, while
        // "bin/java.exe" has its slash at 3 and splits into "bin" and "java.exe".
        size_t slash = relative.rfind('/');
        std::string directory =
            slash == std::string::npos ? home : joinNative(home, relative.substr(0, slash));
        layFakeJvm(directory, relative.substr(slash + 1), program.version);
    }

    // command goes in as the wanted program name and may come back as its substitute; found only
    // carries a result out.
    PathText command(c.command);
    PathText found;
    pnd::JvmProbe probe;
    bool located =
        probe.locateJvmCommand(pnd::VersionRange("", "1.2", ""), home.c_str(), command, found);

    EXPECT_EQ(c.expectedFound != nullptr, located);
    // found is compared only after a success; what it holds after a failed search is not fixed
    // here.
    if (c.expectedFound) EXPECT_EQ(launcherJoin(home, c.expectedFound), found.c_str());
    EXPECT_STREQ(c.expectedCommand, command.c_str());

    // Built from the case with the two blanks the log has after "testing", so that the comparison
    // covers the full path of each candidate as well.
    std::string expectedLog;
    for (const char* tested : c.expectedTested)
        expectedLog += "testing  " + launcherJoin(home, tested) + "\n";
    std::string log = logText(scratch, "jinstall.log");
    std::string testedLines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        std::string line = log.substr(start, end - start + 1);
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        // Lines such as "test jvm ok: true" or "found version 1.1.8" are dropped, as only the
        // order of the starts matters here.
        if (line.rfind("testing  ", 0) == 0) testedLines += line;
        start = end + 1;
    }
    // Comparing the joined text catches a missing candidate, an extra one, a repeated one and a
    // wrong order alike.
    EXPECT_EQ(expectedLog, testedLines);
    // The result file of the last run must be gone after a failed search too, or a later run could
    // read it.
    EXPECT_FALSE(pnd::testing::fileExistsOnDisk(scratch.file("jvmGood.txt")));
}

// AllOutOfRange shows the full order: own name in the home, own name in bin, substitute in the
// home, substitute in bin. The other cases stop that walk early or show when there is no
// substitute. The titles become test names, so they must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, JvmProbeLocate,
    ::testing::Values(
        LocateCase{"HomeBeforeBin", "java.exe", {{"java.exe", "1.2.2"}, {"bin/java.exe", "1.2.2"}},
                   false, "java.exe", "java.exe", {"java.exe"}},
        LocateCase{"OutOfRangeHomeFallsToBin", "java.exe",
                   {{"java.exe", "1.1.8"}, {"bin/java.exe", "1.2.2"}}, false, "bin/java.exe",
                   "java.exe", {"java.exe", "bin/java.exe"}},
        LocateCase{"JreBecomesJavaInBin", "jre.exe", {{"bin/java.exe", "1.2.2"}}, false,
                   "bin/java.exe", "java.exe", {"bin/java.exe"}},
        LocateCase{"JreBecomesJavawWithSemaphore", "jre.exe",
                   {{"bin/java.exe", "1.2.2"}, {"bin/javaw.exe", "1.2.2"}}, true,
                   "bin/javaw.exe", "javaw.exe", {"bin/javaw.exe"}},
        LocateCase{"JavawNotTakenWithoutSemaphore", "jre.exe", {{"bin/javaw.exe", "1.2.2"}},
                   false, nullptr, "jre.exe", {}},
        LocateCase{"OwnNameBeforeSubstitute", "jre.exe",
                   {{"bin/jre.exe", "1.2.2"}, {"java.exe", "1.2.2"}}, false, "bin/jre.exe",
                   "jre.exe", {"bin/jre.exe"}},
        LocateCase{"SubstituteInHomeBeforeBin", "jre.exe",
                   {{"java.exe", "1.2.2"}, {"bin/java.exe", "1.2.2"}}, false, "java.exe",
                   "java.exe", {"java.exe"}},
        LocateCase{"OnlyJreIsSubstituted", "javaw.exe", {{"bin/java.exe", "1.2.2"}}, false,
                   nullptr, "javaw.exe", {}},
        LocateCase{"JrePrefixIsCaseSensitive", "JRE.EXE", {{"bin/java.exe", "1.2.2"}}, false,
                   nullptr, "JRE.EXE", {}},
        LocateCase{"AllOutOfRange", "jre.exe",
                   {{"jre.exe", "1.1"}, {"bin/jre.exe", "1.1"}, {"java.exe", "1.1"},
                    {"bin/java.exe", "1.1"}},
                   false, nullptr, "jre.exe",
                   {"jre.exe", "bin/jre.exe", "java.exe", "bin/java.exe"}}),
    [](const ::testing::TestParamInfo<LocateCase>& info) { return info.param.title; });

// ------------------------------------------------------------ checkJvm

TEST(JvmProbeCheck, WithoutTestClassOnlyTheRegistryVersionCounts) {
    // placeTestClass is left out on purpose: the program is then accepted unrun, and the verdict
    // rests on comparing "1.2.2" with the range.
    ScratchDirectory scratch;
    writeFile(scratch.file("jinstall.log"), "");
    std::string home = scratch.file("jvm");
    // No version file: the stand-in would fail a test run, so none may happen.
    layFakeJvm(joinNative(home, "bin"), "java.exe", "");

    PathText command("jre.exe");
    PathText found;
    pnd::JvmProbe probe;
    // The refusal leaves command at "jre.exe", yet found already names bin\java.exe. A caller has
    // to go by the return value and not by whether found is filled.
    EXPECT_FALSE(
        probe.checkJvm(pnd::VersionRange("1.3", "", ""), "1.2.2", home.c_str(), command, found));
    EXPECT_STREQ("jre.exe", command.c_str());
    EXPECT_EQ(launcherJoin(home, "bin/java.exe"), found.c_str());
    EXPECT_EQ("found version 1.2.2\nincorrect jvm version 1.2.2\n",
              logText(scratch, "jinstall.log"));

    // Uses the same command and found again, which works because the refused check did not alter
    // command. This time a required 1.2 is met by 1.2.2, and "jre.exe" becomes "java.exe".
    EXPECT_TRUE(
        probe.checkJvm(pnd::VersionRange("1.2", "", ""), "1.2.2", home.c_str(), command, found));
    EXPECT_STREQ("java.exe", command.c_str());
    // An empty record proves that neither of the two checks started the program.
    EXPECT_TRUE(readFakeJvmTestRuns(joinNative(home, "bin")).empty());
}

TEST(JvmProbeCheck, ProgramAndRegistryVersionMustBothPass) {
    ScratchDirectory scratch;
    writeFile(scratch.file("jinstall.log"), "");
    placeTestClass(scratch);
    std::string home = scratch.file("jvm");
    layFakeJvm(home, "java.exe", "1.2.2");

    PathText command("java.exe");
    PathText found;
    pnd::JvmProbe probe;
    // The program reports 1.2.2, the registry claims 1.1.
    EXPECT_FALSE(
        probe.checkJvm(pnd::VersionRange("", "1.2", ""), "1.1", home.c_str(), command, found));
    std::string candidate = launcherJoin(home, "java.exe");
    EXPECT_EQ("testing  " + candidate + "\ntest jvm launched ok: true\ntest jvm ok: true\n" +
                  "found version 1.1\nincorrect jvm version 1.1\n",
              logText(scratch, "jinstall.log"));
    // Only the registry version differs from the call before, so the earlier refusal cannot have
    // come from the program.
    EXPECT_TRUE(
        probe.checkJvm(pnd::VersionRange("", "1.2", ""), "1.2.2", home.c_str(), command, found));
    EXPECT_EQ(candidate, found.c_str());
}

// ------------------------------------------------------------ the test run

TEST(JvmProbeTestRun, AcceptedRunLogsAndRemovesJvmGood) {
    ScratchDirectory scratch;
    writeFile(scratch.file("jinstall.log"), "");
    placeTestClass(scratch);
    layFakeJvm(scratch.file("jvm"), "javaw.exe", "1.2.2");
    // Composed as the launcher composes it, so the name after the last
    // backslash is what the program sees as its own.
    std::string program = launcherJoin(scratch.file("jvm"), "javaw.exe");

    pnd::JvmProbe probe;
    EXPECT_TRUE(probe.runTestClass(pnd::VersionRange("1.2.2", "", ""), program.c_str()));
    EXPECT_EQ("testing  " + program + "\ntest jvm launched ok: true\ntest jvm ok: true\n",
              logText(scratch, "jinstall.log"));
    EXPECT_FALSE(pnd::testing::fileExistsOnDisk(scratch.file("jvmGood.txt")));
    EXPECT_FALSE(pnd::testing::fileExistsOnDisk(scratch.file("errors.log")));

    // The stand-in saw the launcher's vector: its own name, the class path,
    // the class and the current directory.
    auto runs = readFakeJvmTestRuns(scratch.file("jvm"));
    // ASSERT rather than EXPECT, because runs[0] below may not be touched when no run was
    // recorded.
    ASSERT_EQ(1u, runs.size());
    // The first word is the bare program name and not its path; the last is the directory where
    // the class has to leave its result.
    EXPECT_EQ("javaw.exe -cp . TestJvm " + scratch.path(), runs[0].commandLine);
}

// The usual temporary directory of older Windows holds blanks; the class is
// told the directory as one word, so it can write its result there.
TEST(JvmProbeTestRun, DirectoryWithBlanksReachesTheClassWhole) {
    ScratchDirectory scratch;
    std::string parent = joinNative(scratch.path(), "Documents and Settings");
    std::string set = joinNative(parent, "set");
    ASSERT_TRUE(pnd::platform::makeDirectory(parent.c_str()));
    ASSERT_TRUE(pnd::platform::makeDirectory(set.c_str()));
    // The change must come before rememberWorkingDirectory, so that the directory with blanks is
    // the one recorded and later passed to the class.
    ASSERT_TRUE(pnd::platform::changeDirectory(set.c_str()));
    pnd::rememberWorkingDirectory();
    writeFile(joinNative(set, "jinstall.log"), "");
    std::string compiled = testJvmClassPath();
    // Written by hand because placeTestClass puts the class in the scratch directory itself, while
    // this run looks for it in the nested one.
    writeFile(joinNative(set, "TestJvm.class"),
              compiled.empty() ? std::string("placeholder class") : readFile(compiled));
    // The program lies beside the directory with blanks and not in it, so that "Documents and
    // Settings" reaches the program only as an argument.
    layFakeJvm(scratch.file("jvm"), "java.exe", "1.2.2");
    std::string program = launcherJoin(scratch.file("jvm"), "java.exe");

    pnd::JvmProbe probe;
    EXPECT_TRUE(probe.runTestClass(pnd::VersionRange("1.2", "", ""), program.c_str()));
    EXPECT_EQ("", readFile(joinNative(set, "errors.log")));
    auto runs = readFakeJvmTestRuns(scratch.file("jvm"));
    ASSERT_EQ(1u, runs.size());
#ifdef _WIN32
    // The command line as the program received it.
    EXPECT_EQ("java.exe -cp . TestJvm \"" + set + "\"", runs[0].commandLine);
#else
    // The words as the program's runtime split them.
    EXPECT_EQ("java.exe -cp . TestJvm " + set, runs[0].commandLine);
#endif
}

// A run in which the program starts but must not be accepted, because it reports a wrong version
// or leaves no result at all.
struct FailedRunCase {
    const char* title;
    const char* version;     // of the stand-in; "" for a broken one
    const char* staleGood;   // a jvmGood.txt left from before, or null
    const char* expectedLog; // after "testing  <program>\ntest jvm launched ok: true\n"
};

void PrintTo(const FailedRunCase& c, std::ostream* os) { *os << c.title; }

class JvmProbeFailedRun : public ::testing::TestWithParam<FailedRunCase> {};

TEST_P(JvmProbeFailedRun, ReportsAndRemovesJvmGood) {
    const FailedRunCase& c = GetParam();
    ScratchDirectory scratch;
    writeFile(scratch.file("jinstall.log"), "");
    placeTestClass(scratch);
    if (c.staleGood) writeFile(scratch.file("jvmGood.txt"), c.staleGood);
    std::string program = layFakeJvm(scratch.file("jvm"), "java.exe", c.version);

    pnd::JvmProbe probe;
    EXPECT_FALSE(probe.runTestClass(pnd::VersionRange("", "1.2", ""), program.c_str()));
    // "launched ok: true" comes even in these cases, since it speaks of the start alone; the
    // verdict on the result follows in the case's own lines.
    EXPECT_EQ("testing  " + program + "\ntest jvm launched ok: true\n" + c.expectedLog,
              logText(scratch, "jinstall.log"));
    // errors.log gets just the general message. The detail, such as "found version 1.1.8", stays
    // in jinstall.log.
    EXPECT_EQ("Jvm isn't installed properly.\n", logText(scratch, "errors.log"));
    EXPECT_FALSE(pnd::testing::fileExistsOnDisk(scratch.file("jvmGood.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JvmProbeFailedRun,
    ::testing::Values(
        FailedRunCase{"VersionOutOfRange", "1.1.8", nullptr,
                      "found version 1.1.8\nJvm isn't installed properly.\n"},
        FailedRunCase{"BrokenJvmWritesNothing", "", nullptr,
                      "Unable to open jvmGood.txt\nJvm isn't installed properly.\n"},
        // A result left from an earlier run must not speak for this one.
        FailedRunCase{"StaleResultIsDeletedFirst", "", "java.version=1.2.2\n",
                      "Unable to open jvmGood.txt\nJvm isn't installed properly.\n"}),
    [](const ::testing::TestParamInfo<FailedRunCase>& info) { return info.param.title; });

// The required 9.9 and the absent program would each cause a failure if anything were tried. The
// empty log shows that not even the "testing" line is written.
TEST(JvmProbeTestRun, MissingTestClassAcceptsWithoutRun) {
    ScratchDirectory scratch;
    writeFile(scratch.file("jinstall.log"), "");
    pnd::JvmProbe probe;
    // Not even the program needs to exist: nothing is started.
    EXPECT_TRUE(
        probe.runTestClass(pnd::VersionRange("9.9", "", ""), scratch.file("absent.exe").c_str()));
    EXPECT_EQ("", logText(scratch, "jinstall.log"));
}

TEST(JvmProbeTestRun, ProgramThatCannotStartIsReported) {
    const struct {
        const char* name;
        const char* content;  // null: no file at all
        const char* reason;
    } cases[] = {
        {"missing.exe", nullptr, "File or path is not found"},
#ifndef _WIN32
        // Wine's runtime fails such a start with 22 where Windows gives 8; the
        // table's text for 8 is checked above.
        {"notjava.exe", "this is no program\n",
         "Specified file is not executable or has invalid executable-file format"},
#endif
    };
    for (const auto& c : cases) {
        // A new directory for each case keeps the exact log comparisons free of the lines of the
        // case before.
        ScratchDirectory scratch;
        writeFile(scratch.file("jinstall.log"), "");
        placeTestClass(scratch);
        std::string program = scratch.file(c.name);
        if (c.content) writeFile(program, c.content);
        pnd::JvmProbe probe;
        // The range sets no limit, so a refusal can only come from the failed start.
        EXPECT_FALSE(probe.runTestClass(pnd::VersionRange("", "", ""), program.c_str())) << c.name;
        // The same line goes to both logs. In jinstall.log it follows "testing" directly, without
        // the "launched ok" line that a started program gets.
        std::string line = std::string("Error running JVM: ") + c.reason + ": false\n";
        EXPECT_EQ(line, logText(scratch, "errors.log")) << c.name;
        EXPECT_EQ("testing  " + program + "\n" + line, logText(scratch, "jinstall.log"))
            << c.name;
    }
}

TEST(JvmProbeTestRun, ClasspathIsGoneForTheRunAndAfterwards) {
    ScratchDirectory scratch;
    placeTestClass(scratch);
    std::string program = layFakeJvm(scratch.file("jvm"), "java.exe", "1.2.2");
    ASSERT_TRUE(pnd::platform::putEnvironment("CLASSPATH=C:\\old\\classes.zip"));
    // Makes sure the variable was really set; otherwise the null checks after the run would pass
    // without proving a removal.
    ASSERT_NE(nullptr, pnd::platform::getEnvironment("CLASSPATH"));

    pnd::JvmProbe probe;
    EXPECT_TRUE(probe.runTestClass(pnd::VersionRange("", "1.2", ""), program.c_str()));
    EXPECT_EQ(nullptr, pnd::platform::getEnvironment("CLASSPATH"));
    // The C library is asked as well as the platform layer, because a process can hold more than
    // one copy of its environment and a removal may reach only one of them.
    EXPECT_EQ(nullptr, getenv("CLASSPATH"));
    auto runs = readFakeJvmTestRuns(scratch.file("jvm"));
    ASSERT_EQ(1u, runs.size());
    EXPECT_FALSE(runs[0].classpathSet);

    // A later start inherits no CLASSPATH either.
    const char* argv[] = {"java.exe", "-version", nullptr};
    int error = 0;
    // Waiting for the program to end matters, as its record is read right afterwards.
    ASSERT_EQ(0, pnd::platform::spawnProgram(pnd::platform::SpawnWait, program.c_str(), argv,
                                             &error));
    // The program has now run twice, yet one entry is expected: test runs and plain starts are
    // read back separately.
    auto starts = pnd::testing::readFakeJvmStarts(scratch.file("jvm"));
    ASSERT_EQ(1u, starts.size());
    EXPECT_FALSE(starts[0].classpathSet);
}

// ------------------------------------------------------------ jvmGood.txt

struct ResultFileCase {
    const char* title;
    const char* required;
    const char* min;
    // A std::string and not a pointer like the other texts, because the long-line cases build
    // their content at run time.
    std::string content;
    bool accepted;
    // The whole log is compared. A refused version leaves a "found version" line and an accepted
    // one leaves nothing, so an empty text with a refusal means that no version was found.
    const char* expectedLog;
};

void PrintTo(const ResultFileCase& c, std::ostream* os) { *os << c.title; }

class JvmProbeResultFile : public ::testing::TestWithParam<ResultFileCase> {};

TEST_P(JvmProbeResultFile, ReadsTheVersionLine) {
    const ResultFileCase& c = GetParam();
    ScratchDirectory scratch;
    writeFile(scratch.file("jinstall.log"), "");
    writeFile(scratch.file("result.txt"), c.content);
    pnd::JvmProbe probe;
    // Reads a prepared file directly, so neither a program nor the test class is needed. The bare
    // name is looked up in the current directory, which is the scratch directory.
    EXPECT_EQ(c.accepted,
              probe.readTestResult("result.txt", pnd::VersionRange(c.required, c.min, "")));
    EXPECT_EQ(c.expectedLog, logText(scratch, "jinstall.log"));
}

// Reading goes on after a refused version, so LaterLineInRange logs 1.1 and accepts 1.2.2. In
// LongLineReadInPieces 998 x's form the first piece and the next holds 202 more with the whole
// word. In WordSplitAtPieceBoundary 995 x's leave room for only "ver", the next piece begins with
// "sion", and the word is never seen although the range has no limits.
INSTANTIATE_TEST_SUITE_P(
    Cases, JvmProbeResultFile,
    ::testing::Values(
        ResultFileCase{"SecondLine", "1.2.2", "", "java.vendor=x\njava.version=1.2.2\n", true, ""},
        ResultFileCase{"QuotedWithCapital", "1.3.0_01", "", "Version: \"1.3.0_01\"\n", true, ""},
        ResultFileCase{"OutOfRange", "", "1.2", "java.version=1.1.8\n", false,
                       "found version 1.1.8\n"},
        ResultFileCase{"LaterLineInRange", "", "1.2", "java.version=1.1\njava.version=1.2.2\n",
                       true, "found version 1.1\n"},
        // No digit after the word: the line names no version and is skipped.
        ResultFileCase{"NoDigitLineSkipped", "", "1.2", "java.version=\njava.version=1.2\n", true,
                       ""},
        ResultFileCase{"NoDigitOnlyLine", "", "", "the version is unknown\n", false, ""},
        ResultFileCase{"NoVersionWord", "", "", "java.vendor=1.2.2\n", false, ""},
        ResultFileCase{"TrailingTextAfterLastDigit", "", "1.2", "JAVA.VERSION = 1.2.2 (x)\n",
                       true, ""},
        ResultFileCase{"CrLfLine", "1.2.2", "", "java.version=1.2.2\r\n", true, ""},
        ResultFileCase{"EmptyFile", "", "", "", false, ""},
        // A line longer than 998 characters is read in pieces.
        ResultFileCase{"LongLineReadInPieces", "", "1.2",
                       std::string(1200, 'x') + "version=1.2.2\n", true, ""},
        ResultFileCase{"WordSplitAtPieceBoundary", "", "",
                       std::string(995, 'x') + "version=1.2.2\n", false, ""}),
    [](const ::testing::TestParamInfo<ResultFileCase>& info) { return info.param.title; });

TEST(JvmProbeResultFileMissing, LogsUnableToOpen) {
    ScratchDirectory scratch;
    writeFile(scratch.file("jinstall.log"), "");
    pnd::JvmProbe probe;
    // The range has no limits, so the refusal comes from the missing file alone.
    EXPECT_FALSE(probe.readTestResult("jvmGood.txt", pnd::VersionRange("", "", "")));
    EXPECT_EQ("Unable to open jvmGood.txt\n", logText(scratch, "jinstall.log"));
}
