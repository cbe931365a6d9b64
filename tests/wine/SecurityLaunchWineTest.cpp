// The security files, the installer launch and the applet launch against the
// real registry, real processes and real message boxes under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/StatusDisplay.h"
#include "run/Installation.h"
#include "security/SecurityFiles.h"
#include "shell/LauncherState.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "wine/SecurityLaunchBoxWatch.h"
#include "wine/WineSupport.h"

namespace fs = std::filesystem;
using pnd::testing::fileExistsOnDisk;
using pnd::testing::logText;
using pnd::testing::readFile;
using pnd::testing::withoutCarriageReturns;
using pnd::testing::SecurityLaunchBoxWatch;
using pnd::testing::ScopedRegistryText;
using pnd::testing::writeFile;

namespace {

// Several tests below set UserName and DefaultUserName under this key, so the login name comes
// from the test and not from the machine.
const char* const Winlogon = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
const char* const International = "Control Panel\\International";

// ------------------------------------------------------------ security files

class SecurityFilesWineTest : public ::testing::Test {
protected:
    // The log starts out empty so that a test can compare its whole text afterwards. The scratch
    // directory's identitydb.obj is the source of the copies, and its content "keys" tells a new
    // copy from an older file.
    void SetUp() override {
        jvmHome = scratch.file("jvm");
        windowsDirectory = scratch.file("win");
        fs::create_directories(jvmHome);
        fs::create_directories(windowsDirectory);
        writeFile(scratch.file("jinstall.log"), "");
        writeFile(scratch.file("identitydb.obj"), "keys");
    }
    // The value goes in as the third argument with the first two empty. A new SecurityFiles for
    // each call keeps one placement from influencing another.
    bool placeKeystore(const char* value, bool plugin = false) {
        pnd::SecurityFiles files;
        return files.placeSecurityFiles("", "", value, jvmHome.c_str(), windowsDirectory.c_str(),
                                        plugin);
    }

    // Other test processes read the values these cases change.
    pnd::testing::RegistryLock registryLock;
    // Declared after the registry lock, so it is destroyed before the lock is released. The
    // registry guards are locals of the test bodies and end earlier still, while the lock is held.
    pnd::testing::ScratchDirectory scratch;
    std::string jvmHome;
    std::string windowsDirectory;
};

TEST_F(SecurityFilesWineTest, UserHomeKeystoreIsCopiedIntoTheLoginProfileToo) {
    // With an empty UserName the login name has to come from DefaultUserName, here anna.
    ScopedRegistryText user(HKEY_LOCAL_MACHINE, Winlogon, "UserName", "");
    ScopedRegistryText fallback(HKEY_LOCAL_MACHINE, Winlogon, "DefaultUserName", "anna");

    EXPECT_TRUE(placeKeystore("${user.home}/identitydb.obj"));

    // ${user.home} stands for the Windows directory here, so the first copy is win\identitydb.obj
    // and the second win\profiles\anna\identitydb.obj. SetUp creates no profiles directory, so the
    // placement has to make the missing levels itself.
    EXPECT_EQ(readFile(windowsDirectory + "\\identitydb.obj"), "keys");
    EXPECT_EQ(readFile(windowsDirectory + "\\profiles\\anna\\identitydb.obj"), "keys");
    EXPECT_EQ(logText(scratch, "jinstall.log"), "");
}

TEST_F(SecurityFilesWineTest, UserNameWinsOverDefaultUserName) {
    ScopedRegistryText user(HKEY_LOCAL_MACHINE, Winlogon, "UserName", "bruno");
    ScopedRegistryText fallback(HKEY_LOCAL_MACHINE, Winlogon, "DefaultUserName", "anna");

    EXPECT_TRUE(placeKeystore("${user.home}/identitydb.obj"));

    EXPECT_EQ(readFile(windowsDirectory + "\\profiles\\bruno\\identitydb.obj"), "keys");
    // The directory itself is checked, not just the file in it: the losing name must not leave
    // even an empty profile behind.
    EXPECT_FALSE(fileExistsOnDisk(windowsDirectory + "\\profiles\\anna"));
}

TEST_F(SecurityFilesWineTest, MissingLoginNameIsLoggedTwiceAndTheFirstCopyStays) {
    ScopedRegistryText user(HKEY_LOCAL_MACHINE, Winlogon, "UserName", "");
    ScopedRegistryText fallback(HKEY_LOCAL_MACHINE, Winlogon, "DefaultUserName", "");

    // The result is false although the first copy succeeds. A failure at the login profile does
    // not undo what was already placed in the Windows directory.
    EXPECT_FALSE(placeKeystore("${user.home}/identitydb.obj"));

    EXPECT_EQ(readFile(windowsDirectory + "\\identitydb.obj"), "keys");
    EXPECT_FALSE(fileExistsOnDisk(windowsDirectory + "\\profiles"));
    EXPECT_EQ(logText(scratch, "jinstall.log"),
              "unable to find login name in registry\n"
              "unable to find login name in registry\n");
}

TEST_F(SecurityFilesWineTest, MoveAsideNoteSpeaksTheUsersLanguage) {
    // The verb carries its own punctuation and blanks. "Reagrupado " ends in a blank and the note
    // adds another, so the Spanish line reads "Reagrupado  a" with two blanks.
    struct Case {
        const char* country;
        const char* verb;
        const char* preposition;
    };
    const Case cases[] = {
        {"Germany", "Alt:", "zu"},
        {"French", "Renomm\xE9", "en"},
        {"Spanish", "Reagrupado ", "a"},
        {"Dutch", "Hernoemd", "naar"},
    };
    // The user's locale value comes first; with none the country decides.
    ScopedRegistryText locale(HKEY_CURRENT_USER, International, "Locale", "");
    const std::string destination = windowsDirectory + "\\identitydb.obj";
    // Collects the expected lines of all rounds so far. Nothing removes changes.txt between
    // rounds, so the second round must find the German line followed by the French one.
    std::string notes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        ScopedRegistryText country(HKEY_CURRENT_USER, International, "sCountry",
                                            c.country);
        // Overwrites the "keys" that the round before left, so there is again an old file to move
        // aside and its content can be told from the new one.
        writeFile(destination, "old keys");

        pnd::SecurityFiles files;
        // Here the value is the second argument and the last one is true, unlike in placeKeystore,
        // so the call is written out.
        EXPECT_TRUE(files.placeSecurityFiles("", "${user.home}/identitydb.obj", "",
                                             jvmHome.c_str(), windowsDirectory.c_str(), true));

        // From the second round on, an identitydb.001 already exists. The expected name stays 001
        // and does not count up to 002.
        EXPECT_EQ(readFile(windowsDirectory + "\\identitydb.001"), "old keys");
        EXPECT_EQ(readFile(destination), "keys");
        notes += std::string(c.verb) + " " + c.preposition + " " + destination +
                 " identitydb.001\n";
        EXPECT_EQ(withoutCarriageReturns(readFile(scratch.file("changes.txt"))), notes);
    }
}

// ------------------------------------------------------------ installer launch

// A launch in the scratch directory whose show semaphore the launch releases.
class ShowSemaphoreTest : public ::testing::Test {
protected:
    // The semaphore path is state of the whole process, not of the Installation, so it is set here
    // before a launch can look at it.
    void SetUp() override {
        writeFile(scratch.file("jinstall.log"), "");
        semaphore = scratch.file("__pndshow.sem");
        writeFile(semaphore, "\n");
        pnd::showSemaphorePath().set(semaphore.c_str());
    }
    // Without this the path would still point into this test's scratch directory when the next
    // test of the process runs.
    void TearDown() override { pnd::showSemaphorePath().clear(); }

    pnd::testing::ScratchDirectory scratch;
    std::string semaphore;
};

class InstallerLaunchWineTest : public ShowSemaphoreTest {
protected:
    // Lays a recording program under the given home and returns its path. It also points the
    // shared Installation at that home, so it has to run before the launch in each round. The lib
    // directory is made here because a case may put swingall.jar into it.
    std::string makeJvm(const std::string& home, const std::string& program) {
        fs::create_directories(home + "\\lib");
        installation.jvmHome.set(home.c_str());
        return pnd::testing::layLaunchRecorder(home, program);
    }

    pnd::Installation installation;
};

TEST_F(InstallerLaunchWineTest, TheInstallerGetsTheExactCommandLine) {
    struct Case {
        const char* label;
        const char* program;
        const char* home;
        bool swingInLib;
        const char* extra;
        const char* classpathSwitch;
        const char* loader;
        const char* command;
        const char* destination;
        bool quiet;
        const char* commandLine;  // "@" stands for the JVM's home
    };
    // In the first case no swingall.jar exists, and the entry drops out:
    // ".;install.jar;swingall.jar" becomes ".;install.jar". In the last case the JVM's own copy
    // takes its place, in quotes. An empty switch and an empty command keep their separating
    // blanks, giving "javaw.exe  a.jar ". The last case is quiet but has no destination, so no -q
    // appears.
    const Case cases[] = {
        {"javaw, extras with two blanks, quiet destination with a blank", "javaw.exe", "jvm",
         false, "-Xmx64m  -Dx=1", "-classpath", ".;install.jar;swingall.jar", "pnd.Install go",
         "C:\\Program Files\\App", true,
         "javaw.exe -Xmx64m  -Dx=1 -classpath .;install.jar pnd.Install go -q \"C:\\Program "
         "Files\\App\""},
        {"empty switch and empty command", "javaw.exe", "jvm", false, "", "", "a.jar", "", "",
         false, "javaw.exe  a.jar "},
        {"a destination with quotes and a blank is wrapped once more", "javaw.exe", "jvm", false,
         "", "-cp", "a.jar", "Main", "C:\\My \"App\" dir", true,
         "javaw.exe -cp a.jar Main -q \"C:\\My \"App\" dir\""},
        {"jrew with the JVM's swing under a home with a blank", "jrew.exe", "jvm home", true, "",
         "-classpath", ".;install.jar;swingall.jar", "Main", "", true,
         "jrew.exe -classpath .;install.jar;\"@\\lib\\swingall.jar\" Main"},
    };
    // The variable is set through the Win32 call and through the C runtime, which keeps its own
    // copy. The record must still say "classpath: absent", so the installer may not inherit the
    // launcher's value.
    ASSERT_TRUE(SetEnvironmentVariableA("CLASSPATH", "C:\\from\\the\\launcher"));
    _putenv("CLASSPATH=C:\\from\\the\\launcher");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A record left from the round before could otherwise pass for this round's if the program
        // did not start.
        fs::remove(scratch.file("launchrecord.txt"));
        // The launch before removed the semaphore. It must exist again for "showsem: absent" to
        // prove anything.
        writeFile(semaphore, "\n");
        std::string home = scratch.file(c.home);
        std::string program = makeJvm(home, c.program);
        if (c.swingInLib) writeFile(home + "\\lib\\swingall.jar", "swing");
        std::string expected = c.commandLine;
        size_t at = expected.find('@');
        if (at != std::string::npos) expected.replace(at, 1, home);

        EXPECT_TRUE(installation.launchInstaller(program.c_str(), c.extra, c.classpathSwitch,
                                                 c.loader, c.command, c.destination,
                                                 c.quiet));

        // The record is read as soon as the launch returns, without waiting, so the test relies on
        // the started program having written it by then.
        EXPECT_EQ(withoutCarriageReturns(readFile(scratch.file("launchrecord.txt"))),
                  "commandline: " + expected + "\nclasspath: absent\nshowsem: absent\n");
    }
}

TEST_F(InstallerLaunchWineTest, MissingProgramGivesThreeErrorLinesAndTheBox) {
    // The watcher must be running before the launch, because the error box holds up the call until
    // OK is pressed. Both captions are watched, so an unexpected informational box would be
    // counted too.
    SecurityLaunchBoxWatch watch({"Pindora Installer: Error", "Pindora Installer"});
    // This directory is never created, so the program path cannot exist.
    installation.jvmHome.set(scratch.file("nojvm").c_str());
    std::string program = scratch.file("nojvm") + "\\bin\\javaw.exe";

    EXPECT_FALSE(installation.launchInstaller(program.c_str(), "", "-classpath", "a.jar", "Main",
                                              "", false));

    EXPECT_EQ(logText(scratch, "errors.log"),
              "Error running JVM: File or path is not found: false\n"
              "Unable to start  \"" + program + "\" javaw.exe -classpath a.jar Main\n"
              "Unable to start installer\n");
    // The watcher stores a box before it presses OK, so once the launch has returned its box is in
    // this list.
    std::vector<SecurityLaunchBoxWatch::Seen> boxes = watch.seen();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Pindora Installer: Error");
    EXPECT_EQ(boxes[0].text.rfind("Unable to start installer.\n\n", 0), 0u) << boxes[0].text;
    // The show semaphore is released even when the installer could not be started.
    EXPECT_FALSE(fileExistsOnDisk(semaphore));
}

// ------------------------------------------------------------ applet launch

const char* const InfoText =
    "Please exit your browser now to complete the configuration for this installation.\n\n"
    "Make sure you are connected to the Internet until the installation finishes.";

class AppletLaunchWineTest : public ShowSemaphoreTest {
protected:
    // This override replaces the base version, so it has to call it for the semaphore path to be
    // cleared. The .html guard is a local of the test and has ended by now, so the class is no
    // longer referred to when its tree is deleted. In a test that never created the class the
    // deletion merely returns an error.
    void TearDown() override {
        ShowSemaphoreTest::TearDown();
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "PndSecurityLaunchPage");
    }
    // Opens .html pages with the given program, for the life of the guard.
    ScopedRegistryText* associate(const std::string& program) {
        // The class is the test's own: TearDown removes it whole.
        HKEY key;
        // The program is quoted because its path may contain blanks. The address is expected
        // without quotes in the browser's command line, so the "%1" part is not taken over
        // literally.
        std::string command = "\"" + program + "\" \"%1\"";
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, "PndSecurityLaunchPage\\shell\\open\\command", 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
            // A null name writes the key's default value, where the shell looks for the command.
            // The size of a REG_SZ value includes the closing zero, hence the + 1.
            RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)command.c_str(),
                           (DWORD)command.size() + 1);
            RegCloseKey(key);
        }
        // The caller owns the returned guard. The tests hold it in a unique_ptr, so the
        // association lasts until the end of the test body.
        return new ScopedRegistryText(HKEY_CLASSES_ROOT, ".html", "",
                                               "PndSecurityLaunchPage");
    }
    // Also serves as the watcher's probe and then runs on the watcher's thread, so it does no more
    // than look for a file.
    bool browserStarted() { return fileExistsOnDisk(scratch.file("browserrecord.txt")); }

    // The .html association is visible to other processes, so tests that change it must not
    // overlap.
    pnd::testing::RegistryLock registryLock;
    pnd::Installation installation;
};

TEST_F(AppletLaunchWineTest, BrowserGetsTheAddressAfterTheInformationalBox) {
    struct Case {
        const char* label;
        const char* url;
        const char* pageInSet;
    };
    // In the second case the last part of the address is "page.html?mode=a b", which is no file in
    // the set. The program is then found through installapp2.html, while the browser still gets
    // the full address with its query.
    const Case cases[] = {
        {"the page of the address", "http://example.invalid/set/page.html", "page.html"},
        {"a query falls back to the set's own page, the blank splits the address",
         "http://example.invalid/set/page.html?mode=a b", "installapp2.html"},
    };
    std::string browser = pnd::testing::standinPath("fakebrowser");
    std::unique_ptr<ScopedRegistryText> html(associate(browser));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both pages go, so that the second round cannot find the first round's page.html and pass
        // without the fallback.
        fs::remove(scratch.file("page.html"));
        fs::remove(scratch.file("installapp2.html"));
        fs::remove(scratch.file("browserrecord.txt"));
        writeFile(scratch.file(c.pageInSet), "<html></html>");
        // Emptied so that the search of the trace below cannot match a line from an earlier round.
        writeFile(scratch.file("jinstall.log"), "");
        SecurityLaunchBoxWatch watch({"Pindora Installer", "Pindora Installer: Error"},
                                     [this] { return browserStarted(); });

        EXPECT_TRUE(installation.launchApplet(c.url));

        EXPECT_EQ(withoutCarriageReturns(readFile(scratch.file("browserrecord.txt"))),
                  std::string("fakebrowser.exe ") + c.url + "\n");
        std::vector<SecurityLaunchBoxWatch::Seen> boxes = watch.seen();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Pindora Installer");
        EXPECT_EQ(boxes[0].text, InfoText);
        // The probe was taken before OK was pressed, so false proves that the browser waits for
        // the user to close the box.
        EXPECT_FALSE(boxes[0].probe) << "the browser ran before the box was dismissed";
        std::string trace = logText(scratch, "jinstall.log");
        EXPECT_NE(trace.find(std::string("fakebrowser.exe ") + c.url + "\n"), std::string::npos)
            << trace;
        EXPECT_FALSE(fileExistsOnDisk(semaphore));
    }
}

TEST_F(AppletLaunchWineTest, NoAssociatedProgramGivesFalseWithoutABox) {
    writeFile(scratch.file("page.pndnone"), "x");
    SecurityLaunchBoxWatch watch({"Pindora Installer", "Pindora Installer: Error"});

    // An address whose extension has no program ends quietly: no box, no log line, and the
    // semaphore stays. The launches that get further do release it.
    EXPECT_FALSE(installation.launchApplet("http://example.invalid/page.pndnone"));

    EXPECT_TRUE(watch.seen().empty());
    EXPECT_EQ(logText(scratch, "jinstall.log"), "");
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("errors.log")));
    EXPECT_TRUE(fileExistsOnDisk(semaphore));
}

TEST_F(AppletLaunchWineTest, BrowserThatCannotStartIsReported) {
    // An associated program that is no executable at all.
    std::string broken = scratch.file("broken.exe");
    // The lookup of the associated program succeeds and the failure comes only at the start. That
    // is why the informational box appears first and the error box second.
    writeFile(broken, "not a program");
    std::unique_ptr<ScopedRegistryText> html(associate(broken));
    writeFile(scratch.file("page.html"), "<html></html>");
    SecurityLaunchBoxWatch watch({"Pindora Installer", "Pindora Installer: Error"});
    const char* url = "http://example.invalid/page.html";

    EXPECT_FALSE(installation.launchApplet(url));

    EXPECT_EQ(logText(scratch, "errors.log"),
              std::string("Unable to find browser. Start browser and go to URL:  ") + url + "\n");
    // The order of the list is the order in which the boxes appeared, since the second one cannot
    // open until the first is dismissed.
    std::vector<SecurityLaunchBoxWatch::Seen> boxes = watch.seen();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, InfoText);
    EXPECT_EQ(boxes[1].caption, "Pindora Installer: Error");
    EXPECT_EQ(boxes[1].text.rfind("Unable to find broswer.\n\n\n", 0), 0u) << boxes[1].text;
}

}  // namespace
