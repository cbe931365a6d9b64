// The installer launch on either build: the class path and its swing rule,
// the argument rules as the logged launch command shows them, and what the
// started program finds (no CLASSPATH, no status semaphore).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/StatusDisplay.h"
#include "launch/InstallerLaunch.h"
#include "platform/platform.h"
#include "run/Installation.h"
#include "shell/LauncherState.h"
#include "support/FakeJvm.h"
#include "support/DiskPaths.h"
#include "support/Scratch.h"

namespace fs = std::filesystem;

using namespace pnd::testing;

namespace {

const std::string S = "\\";


// Each test starts with an empty jinstall.log and an existing semaphore file in a scratch
// directory of its own. The semaphore's path goes into state reached through showSemaphorePath(),
// which is not a member of the fixture, so TearDown has to clear it or a later test would inherit
// a path into this test's directory.
class InstallerLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeDisk(at("jinstall.log"), "");
        semaphore = at("__pndshow.sem");
        writeDisk(semaphore, "\n");
        pnd::showSemaphorePath().set(semaphore.c_str());
    }
    void TearDown() override { pnd::showSemaphorePath().clear(); }

    // Lays a JVM tree with the recording stand-in under the given program name.
    std::string makeJvm(const std::string& home, const std::string& program) {
        // The home is set as a side effect, because the swing lookup falls back to the lib
        // directory below it. A test calls this before launch() and passes the returned program
        // path on.
        installation.jvmHome.set(home.c_str());
        return pnd::testing::layLaunchRecorder(home, program);
    }
    // The class path comes second here but fourth in launchInstaller; the order lets the tests
    // leave out the arguments they don't vary.
    bool launch(const std::string& program, const char* classpath, const char* extra = "",
                const char* classpathSwitch = "-classpath", const char* command = "Main",
                const char* destination = "", bool quiet = false) {
        return installation.launchInstaller(program.c_str(), extra, classpathSwitch, classpath,
                                            command, destination, quiet);
    }
    // Without timestamps and carriage returns the log can be compared as exact text with plain
    // "\n" line ends.
    std::string trace() {
        return withoutCarriageReturns(
            pnd::testing::withoutTimestamps(readDisk(at("jinstall.log"))));
    }
    std::string record() { return withoutCarriageReturns(readDisk(at("launchrecord.txt"))); }

    // Paths are built in the launcher's backslash spelling, since the same strings are handed to
    // the launcher and expected back in its log. A direct filesystem call needs disk() around
    // them.
    std::string at(const std::string& name) const {
        return launcherForm(scratch.path()) + "\\" + name;
    }

    pnd::testing::ScratchDirectory scratch;
    pnd::Installation installation;
    std::string semaphore;
};

TEST_F(InstallerLaunchTest, SwingRuleAndClassPath) {
    enum Swing { SwingHere, SwingInJvmLib, SwingNowhere };
    struct Case {
        const char* label;
        const char* program;
        const char* home;
        Swing swing;
        const char* loader;
        const char* classPath;  // "@" stands for the home directory
        const char* swingLog;   // the swing lines after "using old JVM command"
    };
    const Case cases[] = {
        {"javaw gets no swing", "javaw.exe", "jvm", SwingHere, ".;install.jar;swingall.jar",
         ".;install.jar", ""},
        {"jrew gets the set's swing", "jrew.exe", "jvm", SwingHere, ".;install.jar;swingall.jar",
         ".;install.jar;swingall.jar", "added swing to classpath\n"},
        {"jrew gets the JVM's swing, quoted for the blank", "jrew.exe", "jvm home", SwingInJvmLib,
         ".;install.jar;swingall.jar", ".;install.jar;\"@\\lib\\swingall.jar\"",
         "added swing to classpath\n"},
        {"jrew without swing drops the entry", "jrew.exe", "jvm", SwingNowhere,
         ".;install.jar;swingall.jar", ".;install.jar",
         "swing file does not exist @\\lib\\swingall.jar\n"},
        {"a dropped first entry leaves no separator; empty entries stay", "jrew.exe", "jvm",
         SwingNowhere, "swingall.jar;C:\\My Jars\\a.jar;;b.jar;", "\"C:\\My Jars\\a.jar\";;b.jar",
         "swing file does not exist @\\lib\\swingall.jar\n"},
        {"the swing name inside a longer entry counts", "JAVAW.EXE", "jvm", SwingHere,
         "lib/swingall.jar.old;x.jar", "swingall.jar;x.jar", "added swing to classpath\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeDisk(at("jinstall.log"), "");
        removeOne(at("swingall.jar"));
        std::string home = at(c.home);
        std::string program = makeJvm(home, c.program);
        makeDirs(home + S + "lib");
        removeOne(home + S + "lib" + S + "swingall.jar");
        if (c.swing == SwingHere) writeDisk(at("swingall.jar"), "swing");
        if (c.swing == SwingInJvmLib) writeDisk(home + S + "lib" + S + "swingall.jar", "swing");
        // The launcher names the JVM's swing archive with backslashes.
        std::string launcherHome = installation.jvmHome.c_str();
        auto withHome = [&](std::string text) {
            size_t at;
            while ((at = text.find('@')) != std::string::npos) text.replace(at, 1, launcherHome);
            return text;
        };
        std::string swingFile =
            c.swing == SwingHere ? "swingall.jar" : launcherHome + "\\lib\\swingall.jar";
        bool old = std::string(c.program).find("java") == std::string::npos;

        EXPECT_TRUE(launch(program, c.loader));

        std::string expected = "Swing filename " + swingFile + "\n" +
                               "using old JVM command : " + (old ? "true" : "false") + "\n" +
                               withHome(c.swingLog) + "java installer launch command: \"" +
                               program + "\" " + c.program + " -classpath " +
                               withHome(c.classPath) + " Main\n" +
                               "java installer finished: true\n" + "java installer exit code: 7\n";
        EXPECT_EQ(trace(), expected);
    }
}

TEST_F(InstallerLaunchTest, ArgumentRulesInTheLoggedCommand) {
    struct Case {
        const char* label;
        const char* extra;
        const char* classpathSwitch;
        const char* command;
        const char* destination;
        bool quiet;
        const char* shown;  // after the program path and its name
    };
    // Extras are split at every blank: " -v " becomes an empty word, "-v" and another empty word,
    // and joining them with single blanks gives "  -v  -cp". Empty extras add no word at all,
    // whereas an empty switch or command does. "-q" and the destination appear only together, when
    // quiet is set and the destination is not empty.
    const Case cases[] = {
        {"no extras", "", "-classpath", "Main", "", false, " -classpath a.jar Main"},
        {"two blanks give an empty word", "-Xmx64m  -Dx=1", "-cp", "Main", "", false,
         " -Xmx64m  -Dx=1 -cp a.jar Main"},
        {"edge blanks give empty words", " -v ", "-cp", "Main", "", false, "  -v  -cp a.jar Main"},
        {"an empty switch still takes its place", "", "", "Main", "", false, "  a.jar Main"},
        {"an empty command ends in a blank", "", "-cp", "", "", false, " -cp a.jar "},
        {"command words", "", "-cp", "pnd.Install  -x", "", false, " -cp a.jar pnd.Install  -x"},
        {"quiet with a destination", "", "-cp", "Main", "D:\\Apps", true,
         " -cp a.jar Main -q D:\\Apps"},
        {"quiet without a destination", "", "-cp", "Main", "", true, " -cp a.jar Main"},
        {"a destination without quiet", "", "-cp", "Main", "D:\\Apps", false, " -cp a.jar Main"},
        // Quoted in the display and for the program alike.
        {"a destination with a blank", "", "-cp", "Main", "C:\\Program Files\\App", true,
         " -cp a.jar Main -q \"C:\\Program Files\\App\""},
        {"a destination with a quote and a blank is wrapped", "", "-cp", "Main",
         "C:\\My \"App\"", true, " -cp a.jar Main -q \"C:\\My \"App\"\""},
        {"a quote without a blank stays bare", "", "-cp", "Main", "C:\\\"App\"", true,
         " -cp a.jar Main -q C:\\\"App\""},
        // Only the backslashes before the closing quote are doubled.
        {"a quoted destination ending in a backslash", "", "-cp", "Main",
         "C:\\Program Files\\Acme\\", true,
         " -cp a.jar Main -q \"C:\\Program Files\\Acme\\\\\""},
        {"a bare destination ending in a backslash", "", "-cp", "Main", "D:\\Apps\\", true,
         " -cp a.jar Main -q D:\\Apps\\"},
    };
    std::string program = makeJvm(at("jvm"), "javaw.exe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The check below searches the log instead of comparing it whole, so a command left by the
        // previous case could satisfy it.
        writeDisk(at("jinstall.log"), "");
        EXPECT_TRUE(launch(program, "a.jar", c.extra, c.classpathSwitch, c.command,
                           c.destination, c.quiet));
        // The closing line end is part of the searched text, so surplus words after the expected
        // arguments fail the case.
        std::string expected =
            "java installer launch command: \"" + program + "\" javaw.exe" + c.shown + "\n";
        EXPECT_NE(trace().find(expected), std::string::npos) << trace();
    }
}

// What the installer's runtime makes of the quoted arguments: a destination
// or class-path entry with blanks arrives whole, a backslash before the
// closing quote included; every other form arrives as it did.
TEST_F(InstallerLaunchTest, QuotedArgumentsReachTheInstallerWhole) {
    // A backslash directly before a closing quote would escape that quote, so such backslashes are
    // doubled on the command line and halved again by the receiving runtime. The destination
    // ending in two backslashes travels with four and must arrive with two.
    const struct {
        const char* classPath;
        const char* destination;
        const char* lastArguments;  // the arguments after the switch, one per line
    } cases[] = {
        {"a.jar", "C:\\Program Files\\App",
         "arg=a.jar\narg=Main\narg=-q\narg=C:\\Program Files\\App\n"},
        {"a.jar", "C:\\Program  Files",
         "arg=a.jar\narg=Main\narg=-q\narg=C:\\Program  Files\n"},
        {"a.jar", "D:\\Apps", "arg=a.jar\narg=Main\narg=-q\narg=D:\\Apps\n"},
        {"a.jar", "D:\\Apps\\", "arg=a.jar\narg=Main\narg=-q\narg=D:\\Apps\\\n"},
        {"a.jar", "C:\\Program Files\\Acme\\",
         "arg=a.jar\narg=Main\narg=-q\narg=C:\\Program Files\\Acme\\\n"},
        {"a.jar", "C:\\Program Files\\Acme\\\\",
         "arg=a.jar\narg=Main\narg=-q\narg=C:\\Program Files\\Acme\\\\\n"},
        {"C:\\My Classes\\;a.jar", "D:\\Apps",
         "arg=C:\\My Classes\\;a.jar\narg=Main\narg=-q\narg=D:\\Apps\n"},
    };
    std::string home = at("jvm");
    makeDirs(home + S + "bin");
    std::string program = home + S + "bin" + S + "javaw.exe";
    fs::copy_file(pnd::testing::standinPath("echoargs"), disk(program),
                  fs::copy_options::overwrite_existing);
    // makeJvm() is not used here, so the home has to be set by hand.
    installation.jvmHome.set(home.c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.classPath) + " " + c.destination);
        // Without this, a launch that started nothing could pass on the record of the case before.
        removeOne(at("echoargs.out"));
        EXPECT_TRUE(launch(program, c.classPath, "", "-cp", "Main", c.destination, true));
        // Read as soon as launch() returns, so the test relies on the launch waiting for the
        // program to end.
        std::string record = withoutCarriageReturns(readDisk(at("echoargs.out")));
        std::string afterSwitch = "arg=-cp\n";
        size_t at = record.find(afterSwitch);
        ASSERT_NE(std::string::npos, at) << record;
        // The CLASSPATH line follows the arguments in the record and ends the compared part. If it
        // were missing, the length would run past the end and substr would take the rest.
        size_t end = record.find("CLASSPATH", at);
        EXPECT_EQ(c.lastArguments,
                  record.substr(at + afterSwitch.size(), end - at - afterSwitch.size()));
    }
}

TEST_F(InstallerLaunchTest, ProgramStartsWithoutClasspathAndAfterTheSemaphoreIsGone) {
    std::string program = makeJvm(at("jvm"), "javaw.exe");
    ASSERT_TRUE(pnd::platform::putEnvironment("CLASSPATH=C:\\from\\the\\launcher"));
    // Makes sure the variable was really set; otherwise its absence after the launch would prove
    // nothing.
    ASSERT_NE(pnd::platform::getEnvironment("CLASSPATH"), nullptr);

    // The stand-in exits with a failure status; the launch still succeeded.
    EXPECT_TRUE(launch(program, ".;install.jar;swingall.jar"));

    // "showsem: absent" comes from the started program itself, so the semaphore was gone before it
    // ran. The check after the launch could not tell that from a removal at the end.
    EXPECT_EQ(record(),
              "commandline: javaw.exe -classpath .;install.jar Main\n"
              "classpath: absent\n"
              "showsem: absent\n");
    EXPECT_EQ(pnd::platform::getEnvironment("CLASSPATH"), nullptr);
    EXPECT_FALSE(existsOnDisk(semaphore));
}

TEST_F(InstallerLaunchTest, LongClassPathGrowsWithoutCutting) {
    std::string program = makeJvm(at("jvm"), "javaw.exe");
    // Entries past the 1000-character mark go in as one untouched piece.
    std::string loader;
    std::string expected;
    for (int i = 0; i < 60; ++i) {
        std::string entry = "lib\\archive-number-" + std::to_string(i) + ".jar";
        loader += (i ? ";" : "") + entry;
    }
    // The 60 entries take 1549 characters with their separators, so the entry with a blank and the
    // swing entry both lie past the mark. They would otherwise be quoted and dropped.
    loader += ";dir with blank\\late.jar;swingall.jar";
    pnd::InstallerLaunch steps(installation);
    pnd::Buffer classPath;
    ASSERT_TRUE(steps.buildClassPath(loader.c_str(), "swingall.jar", false, classPath));
    // Nothing is lost; only the entries before the limit were looked at.
    EXPECT_EQ(std::string(classPath.c_str()), loader);

    // A long class path below the limit still gets the per-entry rules.
    pnd::Buffer shortPath;
    // These 20 characters are handled entry by entry: the blank brings quotes, and the swing entry
    // goes with its separator.
    ASSERT_TRUE(steps.buildClassPath("a b.jar;swingall.jar", "swingall.jar", false, shortPath));
    EXPECT_STREQ(shortPath.c_str(), "\"a b.jar\"");

    EXPECT_TRUE(launch(program, loader.c_str()));
    // The display quotes the class path for the blank in its untouched rest.
    EXPECT_NE(trace().find(" -classpath \"" + loader + "\" Main\n"), std::string::npos)
        << trace();
}

// The list ends at the null pointer. The empty argument shows as two blanks in a row, and an
// argument already in quotes is not wrapped again, which keeps class paths with quoted entries
// intact.
TEST(InstallerJoinArguments, QuotesOnlyBlanksWithoutQuotes) {
    const char* vector[] = {"javaw.exe", "", "a b", "\"a b\"", "x\"y", "last", nullptr};
    pnd::Buffer joined;
    ASSERT_TRUE(pnd::InstallerLaunch::joinArguments(vector, joined));
    EXPECT_STREQ(joined.c_str(), "javaw.exe  \"a b\" \"a b\" x\"y last");
}

TEST(InstallerStartFailureReason, TableOfErrorNumbers) {
    EXPECT_STREQ(pnd::startFailureReason(2), "File or path is not found");
    EXPECT_STREQ(pnd::startFailureReason(7), "Argument list exceeds 1024 bytes");
    EXPECT_STREQ(pnd::startFailureReason(8),
                 "Specified file is not executable or has invalid executable-file format");
    EXPECT_STREQ(pnd::startFailureReason(12),
                 "Not enough memory is available to execute new process");
    EXPECT_STREQ(pnd::startFailureReason(22), "Mode argument is invalid");
    // 13 lies between listed numbers but has no text of its own, so it gets the fallback.
    EXPECT_STREQ(pnd::startFailureReason(13), "Unknown error");
}

}  // namespace
