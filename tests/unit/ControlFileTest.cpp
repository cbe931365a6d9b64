// The control file reader: normalization on disk, key lines, defaults and the
// choice between the console and the windowless JVM program.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "RunTestSupport.h"

namespace pnd {
namespace testing {
namespace {

// Which traces exist before the load.
enum Trace { NoTrace, LauncherTrace /* jinstall.log + jinstall.sem */, UsersTrace /* log only */ };

// The files are empty because their presence alone matters. jinstall.log without jinstall.sem is
// the combination that selects the console program.
void prepareTrace(const ScratchDirectory& dir, Trace trace) {
    if (trace != NoTrace) writeFile(dir.file("jinstall.log"), "");
    if (trace == LauncherTrace) writeFile(dir.file("jinstall.sem"), "");
}

// Starts from a fresh Installation so that the map holds the keys configurationOf reports, then
// sets the five values that loading an empty control file fills in. The name jrew.exe holds for
// NoTrace and LauncherTrace; a parse case with UsersTrace would have to list jre.exe as a change.
std::map<std::string, std::string> defaults() {
    Installation empty;
    std::map<std::string, std::string> values = configurationOf(empty);
    values["jvmRequiredVersion"] = "1.1.8";
    values["jvmVersion"] = "1.1.8";
    values["jvmName"] = "JRE";
    values["jvmCommandName"] = "jrew.exe";
    values["loaderClasspath"] = ".;install.jar;swingall.jar";
    return values;
}

// A case lists only what differs from defaults(), yet the whole map is compared, so an unexpected
// change to another key fails as well.
struct ParseCase {
    const char* name;
    std::string file;
    Trace trace;
    std::map<std::string, std::string> changed;  // from the defaults
};

std::string repeat(char c, size_t n) { return std::string(n, c); }

std::vector<ParseCase> parseCases() {
    // This line counts as the first key line and the 16 appletUrl lines bring the count to 17. The
    // second jvmName is therefore number 18, the last one read, and the two lines after it must
    // have no effect.
    std::string eighteen = "jvmName=first\n";
    for (int i = 1; i <= 16; ++i) eighteen += "appletUrl=page" + std::to_string(i) + "\n";
    eighteen += "jvmName=second\n";       // the 18th recognized line
    eighteen += "searchForJvm=no\n";      // never read
    eighteen += "keystoreFilename=ks\n";  // never read

    // The first piece ends after 998 characters; the rest is a line of its own.
    std::string longLine = "appletUrl=" + repeat('a', 988) + "jvmName=Piece" + repeat('z', 3) +
                           "\n";
    // "comment " has 8 characters, and 990 more fill the first piece of 998 exactly. The next
    // piece then starts with jvmVersion and is taken as a key line, although it sits in the middle
    // of an unknown line.
    std::string longUnknown = "comment " + repeat('c', 990) + "jvmVersion=1.4\n";

    // A key must start the line in its exact case. One character after it is skipped, whatever it
    // is, and the rest is the value untrimmed: "jvmName = JRE" gives "= JRE", and "jvmHomeDirXY"
    // gives "Y". An empty jvmName falls back to JRE. For the versions, a minimum switches off the
    // 1.1.8 default and the copying of jvmVersion into jvmRequiredVersion; a maximum alone does
    // not. A given required version is copied into an empty jvmVersion even beside a minimum.
    return {
        {"empty file", "", LauncherTrace, {}},
        {"only a version", "jvmVersion=1.2.2\n", LauncherTrace,
         {{"jvmRequiredVersion", "1.2.2"}, {"jvmVersion", "1.2.2"}}},
        {"LF line ends",
         "jvmName=Java Plug-in\nappletUrl=http://x/y.html\nsearchForJvm=none\n", NoTrace,
         {{"jvmName", "Java Plug-in"}, {"appletUrl", "http://x/y.html"}, {"searchForJvm", "none"}}},
        {"CR LF line ends", "jvmName=Java Plug-in\r\njvmHomeDir=C:\\jre\r\n", NoTrace,
         {{"jvmName", "Java Plug-in"}, {"jvmHomeDir", "C:\\jre"}}},
        {"CR-only line ends read as one line", "jvmName=JRE\rjvmVersion=1.3\r", NoTrace,
         {{"jvmName", "JREjvmVersion=1.3"}}},
        {"CR-only file that starts with a non-key", "# x\rjvmVersion=1.3\r", NoTrace, {}},
        {"Ctrl-Z ends the file", "jvmName=ABC\x1AjvmVersion=1.3\n", NoTrace,
         {{"jvmName", "ABC"}}},
        {"0xFF kept in a value", "appletUrl=a\xFF" "b\xFF\n", NoTrace,
         {{"appletUrl", "a\xFF" "b\xFF"}}},
        {"blank separator", "jvmName Java Plug-in\n", NoTrace, {{"jvmName", "Java Plug-in"}}},
        {"any separator character", "jvmName:X\njvmHomeDir\td\n", NoTrace,
         {{"jvmName", "X"}, {"jvmHomeDir", "d"}}},
        {"blanks around the equals sign belong to the value", "jvmName = JRE\n", NoTrace,
         {{"jvmName", "= JRE"}}},
        {"nothing trimmed", "jvmClasspathSwitch=  -cp  \n", NoTrace,
         {{"jvmClasspathSwitch", "  -cp  "}}},
        {"indented key ignored", " jvmName=X\n", NoTrace, {}},
        {"key case matters", "jvmname=X\nJVMNAME=Y\n", NoTrace, {}},
        {"bare key gives the empty value", "jvmName\njvmHomeDir\n", NoTrace, {}},
        {"bare key at the end without a line end", "appletUrl=u\njvmHomeDir", NoTrace,
         {{"appletUrl", "u"}}},
        {"unknown names and comments ignored",
         "# jvmName=X\n\nfoo=bar\n[section]\nloaderClasspath=a.jar\n", NoTrace,
         {{"loaderClasspath", "a.jar"}}},
        {"a name that continues the key: its next letter is the separator",
         "jvmNameX\njvmHomeDirXY\n", NoTrace, {{"jvmHomeDir", "Y"}}},
        {"a later line of a key wins", "jvmHomeDir=one\njvmHomeDir=two\n", NoTrace,
         {{"jvmHomeDir", "two"}}},
        {"reading stops after 18 key lines", eighteen, NoTrace,
         {{"jvmName", "second"}, {"appletUrl", "page16"}}},
        {"a long line is read in pieces of 998", longLine, NoTrace,
         {{"appletUrl", repeat('a', 988)}, {"jvmName", "Piecezzz"}}},
        {"a key after 998 characters of another line", longUnknown, NoTrace,
         {{"jvmRequiredVersion", "1.4"}, {"jvmVersion", "1.4"}}},
        {"values cut to their capacity",
         "jvmVersion=" + repeat('9', 30) + "\nsearchForJvm=" + repeat('s', 150) +
             "\njvmHomeDir=" + repeat('h', 400) + "\n",
         NoTrace,
         {{"jvmVersion", repeat('9', 20)},
          {"jvmRequiredVersion", repeat('9', 20)},
          {"searchForJvm", repeat('s', 99)},
          {"jvmHomeDir", repeat('h', 260)}}},
        {"a range leaves the versions empty", "jvmMinVersion=1.2\njvmMaxVersion=1.3\n", NoTrace,
         {{"jvmMinVersion", "1.2"},
          {"jvmMaxVersion", "1.3"},
          {"jvmRequiredVersion", ""},
          {"jvmVersion", ""}}},
        {"a maximum alone still gets a required version", "jvmMaxVersion=1.3\n", NoTrace,
         {{"jvmMaxVersion", "1.3"}}},
        {"a maximum and a version", "jvmMaxVersion=1.3\njvmVersion=1.2\n", NoTrace,
         {{"jvmMaxVersion", "1.3"}, {"jvmVersion", "1.2"}, {"jvmRequiredVersion", "1.2"}}},
        {"a required version is kept as given", "jvmRequiredVersion=1.2\njvmMinVersion=1.1\n",
         NoTrace,
         {{"jvmRequiredVersion", "1.2"}, {"jvmMinVersion", "1.1"}, {"jvmVersion", "1.2"}}},
        {"a minimum with a version", "jvmMinVersion=1.1\njvmVersion=1.3\n", NoTrace,
         {{"jvmMinVersion", "1.1"}, {"jvmVersion", "1.3"}, {"jvmRequiredVersion", ""}}},
        {"all keys",
         "jvmSelfExtractor=jre-setup.exe\njvmExtraParameters=-mx64m\nloaderJavaCommand=Main\n"
         "systemSecurityPolicyFilename=s.policy\nuserSecurityPolicyFilename=u.policy\n"
         "startGuiCommand=sg\ncheckGuiRunningCommand=cg\n",
         NoTrace,
         {{"jvmSelfExtractor", "jre-setup.exe"},
          {"jvmExtraParameters", "-mx64m"},
          {"loaderJavaCommand", "Main"},
          {"systemSecurityPolicyFilename", "s.policy"},
          {"userSecurityPolicyFilename", "u.policy"},
          {"startGuiCommand", "sg"},
          {"checkGuiRunningCommand", "cg"}}},
    };
}

TEST(ControlFileParse, KeysAndDefaults) {
    for (const ParseCase& c : parseCases()) {
        SCOPED_TRACE(c.name);
        // A new directory for each case keeps control files and traces of one case from affecting
        // the next.
        ScratchDirectory dir;
        prepareTrace(dir, c.trace);
        writeFile(dir.file("pnd.control"), c.file);
        Installation config;
        // The loaded object goes through markConfiguration first, while the expected map starts
        // from an untouched Installation. The comparison holds only if nothing that call stored
        // survives the load.
        markConfiguration(config);
        // A failed assertion leaves the whole test, so the cases after it are not run; the EXPECT
        // checks below let the loop go on.
        ASSERT_TRUE(loadControlFile(config));

        std::map<std::string, std::string> expected = defaults();
        for (const auto& change : c.changed) expected[change.first] = change.second;
        EXPECT_EQ(configurationOf(config), expected);
        EXPECT_STREQ(pnd::ControlFile::FileName, "pnd.control");
        // The load must leave no file of this name beside the control file.
        EXPECT_FALSE(fileExistsOnDisk(dir.file("__pnd.control")));
    }
}

struct DiskCase {
    const char* name;
    std::string before;
    std::string after;
};

// Calls the rewrite alone, without reading keys or applying defaults, and compares the resulting
// bytes.
TEST(ControlFileNormalize, RewritesTheFileOnDisk) {
    // The rule behind the cases is that CRs are dropped, each LF is written as CR LF, and Ctrl-Z
    // ends the input. So "a\r\r\nb" loses both CRs and its LF brings one back, while lone CRs join
    // their lines. No line end is added to a last line without one. Byte 0xFF is included because
    // it equals EOF when a byte read is held in a signed char. Literals are split after a hex
    // escape where the next letter would count as a hex digit.
    const DiskCase cases[] = {
        {"LF becomes CR LF", "a=1\nb=2\n", "a=1\r\nb=2\r\n"},
        {"CR LF stays", "a=1\r\nb=2\r\n", "a=1\r\nb=2\r\n"},
        {"lone CRs dropped", "a=1\rb=2\r", "a=1b=2"},
        {"CR CR LF", "a\r\r\nb", "a\r\nb"},
        {"nothing from Ctrl-Z on", "a=1\nb=2\x1A" "c=3\n\x1A" "d\n", "a=1\r\nb=2"},
        {"0xFF and other high bytes kept", "v=\xFF\xE9\x80\n", "v=\xFF\xE9\x80\r\n"},
        {"no line end at the end", "a=1", "a=1"},
        {"empty", "", ""},
    };
    for (const DiskCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory dir;
        writeFile(dir.file("pnd.control"), c.before);
        ControlFile reader;
        ASSERT_TRUE(reader.normalizeLineEndings("pnd.control"));
        EXPECT_EQ(readFile(dir.file("pnd.control")), c.after);
        EXPECT_FALSE(fileExistsOnDisk(dir.file("__pnd.control")));
    }
}

struct ProgramCase {
    const char* given;  // jvmCommandName in the file; null: not set
    Trace trace;
    const char* expected;
};

TEST(ControlFileDefaults, ProgramNameAndConsoleChoice) {
    // The name is lower-cased, and .exe, .bat and .com are kept. Another ending is cut at the
    // first dot and replaced with .exe, so "my.jvm.launcher" becomes my.exe. A result of exactly
    // jre.exe or java.exe gets its w form unless the trace is UsersTrace; "bin\\JRE" and "javax"
    // do not match and stay as they are. A name given as javaw is not turned back into java, even
    // with UsersTrace.
    const ProgramCase cases[] = {
        {nullptr, NoTrace, "jrew.exe"},
        {nullptr, LauncherTrace, "jrew.exe"},
        {nullptr, UsersTrace, "jre.exe"},
        {"Java", NoTrace, "javaw.exe"},
        {"Java", LauncherTrace, "javaw.exe"},
        {"Java", UsersTrace, "java.exe"},
        {"JAVA.EXE", UsersTrace, "java.exe"},
        {"JAVAW.EXE", NoTrace, "javaw.exe"},
        {"JAVAW.EXE", UsersTrace, "javaw.exe"},
        {"start.bat", NoTrace, "start.bat"},
        {"Tool.COM", NoTrace, "tool.com"},
        {"jre.1", NoTrace, "jrew.exe"},
        {"jre.1", UsersTrace, "jre.exe"},
        {"my.jvm.launcher", NoTrace, "my.exe"},
        {"bin\\JRE", NoTrace, "bin\\jre.exe"},
        {"jre.exe.old", NoTrace, "jrew.exe"},
        {"javax", NoTrace, "javax.exe"},
    };
    for (const ProgramCase& c : cases) {
        // The null check is needed because a std::string must not be built from a null pointer.
        // The trace appears as its enum number, 0 to 2.
        SCOPED_TRACE(std::string(c.given ? c.given : "(absent)") + " trace " +
                     std::to_string(c.trace));
        ScratchDirectory dir;
        prepareTrace(dir, c.trace);
        // A null name writes an empty file, so the key is absent rather than present with an empty
        // value.
        writeFile(dir.file("pnd.control"),
                  c.given ? std::string("jvmCommandName=") + c.given + "\n" : "");
        Installation config;
        ASSERT_TRUE(loadControlFile(config));
        EXPECT_STREQ(config.configuration.jvmCommandName.c_str(), c.expected);
    }
}

// Covers the combination that the Trace enum leaves out, jinstall.sem without jinstall.log. The
// console program therefore needs both the log to exist and the marker to be absent.
TEST(ControlFileDefaults, MarkerAloneStillChoosesTheWindowlessProgram) {
    ScratchDirectory dir;
    writeFile(dir.file("jinstall.sem"), "");
    writeFile(dir.file("pnd.control"), "jvmCommandName=java\n");
    Installation config;
    ASSERT_TRUE(loadControlFile(config));
    EXPECT_STREQ(config.configuration.jvmCommandName.c_str(), "javaw.exe");
}

// Of the 300 letters 256 remain, and the four characters of ".exe" bring the name to 260. The name
// is shortened so that the extension stays whole.
TEST(ControlFileDefaults, FullNameMakesRoomForTheExtension) {
    ScratchDirectory dir;
    writeFile(dir.file("pnd.control"), "jvmCommandName=" + std::string(300, 'N') + "\n");
    Installation config;
    ASSERT_TRUE(loadControlFile(config));
    EXPECT_EQ(std::string(config.configuration.jvmCommandName.c_str()),
              std::string(256, 'n') + ".exe");
}

struct SearchLineCase {
    const char* name;
    std::string file;
    Trace trace;
    std::string log;  // jinstall.log without time stamps
};

TEST(ControlFileLoad, LogsTheSearchTargetOnlyToAnExistingTrace) {
    // A minimum version selects the "through" form, which leaves a blank at the end when there is
    // no maximum; otherwise the single version is logged. The program and version are those after
    // defaults, as jrew.exe 1.1.8 for an empty file shows, so the line has to be written after the
    // defaults are applied.
    const SearchLineCase cases[] = {
        {"defaults", "", LauncherTrace, "Searching for jrew.exe 1.1.8\r\n"},
        {"a version", "jvmVersion=1.2.2\n", LauncherTrace, "Searching for jrew.exe 1.2.2\r\n"},
        {"a range", "jvmMinVersion=1.2\njvmMaxVersion=1.3\n", LauncherTrace,
         "Searching for jrew.exe 1.2 through 1.3\r\n"},
        {"a minimum only", "jvmMinVersion=1.2\n", UsersTrace,
         "Searching for jre.exe 1.2 through \r\n"},
        {"user's own trace", "jvmCommandName=java\n", UsersTrace,
         "Searching for java.exe 1.1.8\r\n"},
    };
    for (const SearchLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory dir;
        prepareTrace(dir, c.trace);
        writeFile(dir.file("pnd.control"), c.file);
        Installation config;
        ASSERT_TRUE(loadControlFile(config));
        EXPECT_EQ(logLines(dir.file("jinstall.log")), c.log);
        // A successful load must not create the error log.
        EXPECT_FALSE(fileExistsOnDisk(dir.file("errors.log")));
    }
}

// The search line goes only to a log that already exists; loading must not create one.
TEST(ControlFileLoad, WritesNoTraceWhenNoneExists) {
    ScratchDirectory dir;
    writeFile(dir.file("pnd.control"), "jvmVersion=1.2\n");
    Installation config;
    ASSERT_TRUE(loadControlFile(config));
    EXPECT_FALSE(fileExistsOnDisk(dir.file("jinstall.log")));
    EXPECT_FALSE(fileExistsOnDisk(dir.file("errors.log")));
}

TEST(ControlFileLoad, SecondLoadOfTheNormalizedFileGivesTheSameValues) {
    ScratchDirectory dir;
    // The lone CR is dropped, so the first load leaves "jvmName=JREjvmVersion=1.3" as one line on
    // disk. The second load must see that same joined line and not two keys.
    writeFile(dir.file("pnd.control"), "jvmName=JRE\rjvmVersion=1.3\nappletUrl=a\xFF\n");
    // Two separate objects, so the second load cannot pass by keeping values from the first.
    Installation first, second;
    ASSERT_TRUE(loadControlFile(first));
    // Has to be read between the loads, since the second one rewrites the file. Its bytes must not
    // change: the CR of a CR LF is dropped and put back with the LF.
    std::string onDisk = readFile(dir.file("pnd.control"));
    ASSERT_TRUE(loadControlFile(second));
    EXPECT_EQ(configurationOf(first), configurationOf(second));
    EXPECT_EQ(readFile(dir.file("pnd.control")), onDisk);
}

}  // namespace
}  // namespace testing
}  // namespace pnd
