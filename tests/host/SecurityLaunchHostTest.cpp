// The security files' login profile and localized notes, the installer's
// failure box and the applet launch, on the host's registry and box files.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/StatusDisplay.h"
#include "run/Installation.h"
#include "security/SecurityFiles.h"
#include "shell/LauncherState.h"
#include "HostTestEnvironment.h"
#include "support/Scratch.h"

namespace fs = std::filesystem;
using pnd::testing::fileExistsOnDisk;
using pnd::testing::readFile;
using pnd::testing::withoutCarriageReturns;
using pnd::testing::writeFile;

namespace {

// Swaps each slash for a backslash and adds no drive letter, so /tmp/x/win becomes \tmp\x\win. The
// code under test gets its paths in this form and its log lines are compared in it, while the
// tests open the same files through the slash form of scratch.file.
std::string launcherForm(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// A REGEDIT4 text value: backslashes and quotes escaped.
std::string regText(const std::string& text) {
    // The outer quotes are added here, so callers pass the bare text: \tmp\win comes back as
    // "\\tmp\\win".
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The expected form of one record in the box file. The length counts the bytes of the text alone,
// not the line end that closes the record, so the result serves for an exact comparison or as the
// prefix of a longer file.
std::string box(const std::string& caption, const std::string& style, const std::string& text) {
    return "caption=" + caption + "\nstyle=" + style + "\ntext-length=" +
           std::to_string(text.size()) + "\n" + text + "\n";
}

class SecurityLaunchHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry = scratch.file("host.reg");
        boxes = scratch.file("boxes.txt");
        setenv("PND_HOST_REGISTRY", registry.c_str(), 1);
        setenv("PND_HOST_BOXES", boxes.c_str(), 1);
        // A version left in the caller's environment would switch the tests away from the NT
        // family, which is what an unset variable selects.
        unsetenv("PND_HOST_WINVER");
        writeFile(scratch.file("jinstall.log"), "");
        semaphore = scratch.file("__pndshow.sem");
        // The semaphore exists before each test, so its absence afterwards shows that the tested
        // call deleted it, and its presence that the call left it alone.
        writeFile(semaphore, "\n");
        pnd::showSemaphorePath().set(launcherForm(semaphore).c_str());
        jvmHome = launcherForm(scratch.file("jvm"));
        windowsDirectory = launcherForm(scratch.file("win"));
        fs::create_directories(scratch.file("jvm"));
        fs::create_directories(scratch.file("win"));
    }
    // The environment and the semaphore path belong to the whole process and outlive the fixture.
    // The Windows version is unset here too because the last login-name case leaves it set.
    void TearDown() override {
        unsetenv("PND_HOST_REGISTRY");
        unsetenv("PND_HOST_BOXES");
        unsetenv("PND_HOST_WINVER");
        pnd::showSemaphorePath().clear();
    }
    // The argument follows the header directly, so it must bring its own key lines with CR LF
    // ends. An empty argument gives a registry without any key.
    void seed(const std::string& sections) { writeFile(registry, "REGEDIT4\r\n\r\n" + sections); }
    // Timestamps and carriage returns are dropped, so expected log text is written with plain \n
    // and can be compared whole.
    std::string log(const char* name) {
        return withoutCarriageReturns(pnd::testing::withoutTimestamps(readFile(scratch.file(name))));
    }
    // The policy argument is left empty, so the keystore is the file being placed. The final false
    // means the call is not in Java Plug-in mode.
    bool placeKeystore(const char* value) {
        pnd::SecurityFiles files;
        return files.placeSecurityFiles("", "", value, jvmHome.c_str(), windowsDirectory.c_str(),
                                        false);
    }

    pnd::testing::ScratchDirectory scratch;
    std::string registry;
    std::string boxes;
    std::string semaphore;
    std::string jvmHome;
    std::string windowsDirectory;
};

TEST_F(SecurityLaunchHostTest, KeystoreProfileCopyFollowsTheLoginNameOfEachFamily) {
    struct Case {
        const char* label;
        const char* winver;  // null: the NT family
        std::string registry;
        const char* profile;
    };
    const std::string winlogon =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon]\r\n";
    // An empty UserName counts as no UserName and falls through to DefaultUserName. The Windows 98
    // case also holds anna under Winlogon: reading the wrong key would create profiles\anna, and
    // the check for carla would fail.
    const Case cases[] = {
        {"NT, empty UserName", nullptr,
         winlogon + "\"UserName\"=\"\"\r\n\"DefaultUserName\"=\"anna\"\r\n", "anna"},
        {"NT, no UserName", nullptr, winlogon + "\"DefaultUserName\"=\"anna\"\r\n", "anna"},
        {"NT, UserName first", nullptr,
         winlogon + "\"UserName\"=\"bruno\"\r\n\"DefaultUserName\"=\"anna\"\r\n", "bruno"},
        {"Windows 98 reads the network logon", "0xC0000A04",
         winlogon + "\"DefaultUserName\"=\"anna\"\r\n\r\n[HKEY_LOCAL_MACHINE\\Network\\Logon]\r\n"
                    "\"username\"=\"carla\"\r\n",
         "carla"},
    };
    // Written once for all cases, so placing the keystore must copy it; a move would leave the
    // second case without a source.
    writeFile(scratch.file("identitydb.obj"), "keys");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The first two cases both expect anna, so a profile copy left by the first would satisfy
        // the second. Starting from an empty directory also shows that the placement creates the
        // profile directories itself.
        fs::remove_all(scratch.file("win"));
        fs::create_directories(scratch.file("win"));
        if (c.winver)
            setenv("PND_HOST_WINVER", c.winver, 1);
        else
            unsetenv("PND_HOST_WINVER");
        seed(c.registry);

        EXPECT_TRUE(placeKeystore("${user.home}/identitydb.obj"));

        EXPECT_EQ(readFile(scratch.file("win/identitydb.obj")), "keys");
        EXPECT_EQ(readFile(scratch.file(std::string("win/profiles/") + c.profile +
                                        "/identitydb.obj")),
                  "keys");
    }
    // The log is not reset between cases, so this one check covers every round.
    EXPECT_EQ(log("jinstall.log"), "");
}

TEST_F(SecurityLaunchHostTest, KeystoreWithoutLoginNameKeepsTheFirstCopy) {
    seed("");
    writeFile(scratch.file("identitydb.obj"), "keys");

    // False does not mean that nothing was placed: the copy in the Windows directory is made
    // before the login name is needed, and it stays.
    EXPECT_FALSE(placeKeystore("${user.home}/identitydb.obj"));

    EXPECT_EQ(readFile(scratch.file("win/identitydb.obj")), "keys");
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("win/profiles")));
    // A single call logs the line twice, and the exact comparison holds it to that count.
    EXPECT_EQ(log("jinstall.log"),
              "unable to find login name in registry\n"
              "unable to find login name in registry\n");
}

// The login name is there, but its profile directory cannot be made (a file
// holds the name "profiles"): the log says which directory failed, not that
// the login name is missing.
TEST_F(SecurityLaunchHostTest, ProfileDirectoryThatCannotBeMadeIsLoggedAsSuch) {
    seed("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon]\r\n"
         "\"DefaultUserName\"=\"anna\"\r\n");
    writeFile(scratch.file("identitydb.obj"), "keys");
    // A plain file in the middle of the path makes creating profiles\anna fail whatever rights the
    // test runs with.
    writeFile(scratch.file("win/profiles"), "a file");

    EXPECT_FALSE(placeKeystore("${user.home}/identitydb.obj"));

    EXPECT_EQ(readFile(scratch.file("win/identitydb.obj")), "keys");
    EXPECT_EQ(log("jinstall.log"),
              "unable to create security directory " + windowsDirectory + "\\profiles\\anna\n");
}

// In Java Plug-in mode an old file that cannot be deleted has not been moved
// aside: no note says it was, it stays as it was, and the new file is not
// placed over it.
TEST_F(SecurityLaunchHostTest, OldFileThatCannotBeDeletedIsNotNotedAsMoved) {
    seed("");
    writeFile(scratch.file("java.policy"), "new grant");
    writeFile(scratch.file("win/java.policy"), "old grant");
    std::string fault = "delete:java.policy";
    // The fault stays in force until the end of the test, so it covers both the direct call and
    // the placement below.
    pnd::testing::ScopedVariable faults("PND_HOST_FAULTS", &fault);
    const std::string destination = windowsDirectory + "\\java.policy";

    pnd::SecurityFiles files;
    // Called directly first because only here can the result of the move itself be seen. The
    // placement then tries the same deletion again, which is why the log holds the line twice.
    EXPECT_FALSE(files.moveAside(destination.c_str()));
    files.placeSecurityFiles("", "${user.home}/java.policy", "", jvmHome.c_str(),
                             windowsDirectory.c_str(), true);

    EXPECT_EQ(readFile(scratch.file("win/java.policy")), "old grant");
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("changes.txt")));
    EXPECT_EQ(log("jinstall.log"), "unable to delete " + destination + "\n" +
                                       "unable to delete " + destination + "\n");
}

TEST_F(SecurityLaunchHostTest, MoveAsideNoteInEachLanguage) {
    struct Case {
        const char* country;
        const char* verb;
        const char* preposition;
    };
    // Japanese and the unknown Atlantis get the same words as United States. The Spanish verb ends
    // in a space, so its expected note has two spaces before the preposition. The French verb
    // holds the single byte E9, not a UTF-8 sequence.
    const Case cases[] = {
        {"United States", "Renamed", "to"},  {"French", "Renomm\xE9", "en"},
        {"Germany", "Alt:", "zu"},           {"Spanish", "Reagrupado ", "a"},
        {"Polish", "Zmieniono", "na"},       {"Italian", "Rinominato", "a"},
        {"Portuguese", "Nome modificado", "Para"}, {"Japanese", "Renamed", "to"},
        {"Dutch", "Hernoemd", "naar"},       {"Atlantis", "Renamed", "to"},
    };
    writeFile(scratch.file("java.policy"), "new grant");
    const std::string destination = windowsDirectory + "\\java.policy";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        seed("[HKEY_CURRENT_USER\\Control Panel\\International]\r\n\"sCountry\"=" +
             regText(c.country) + "\r\n");
        // The previous case left the new file here, so the old one is put back. Its note is
        // removed as well, so that the comparison below sees one line; removing a note that does
        // not exist yet is no error.
        writeFile(scratch.file("win/java.policy"), "old grant");
        fs::remove(scratch.file("changes.txt"));

        pnd::SecurityFiles files;
        EXPECT_TRUE(files.placeSecurityFiles("", "${user.home}/java.policy", "", jvmHome.c_str(),
                                             windowsDirectory.c_str(), true));

        EXPECT_EQ(readFile(scratch.file("win/java.001")), "old grant");
        EXPECT_EQ(readFile(scratch.file("win/java.policy")), "new grant");
        // Read raw rather than through log(), so the CR LF end of the note is checked too.
        EXPECT_EQ(readFile(scratch.file("changes.txt")),
                  std::string(c.verb) + " " + c.preposition + " " + destination +
                      " identitydb.001\r\n");
    }
}

TEST_F(SecurityLaunchHostTest, MissingInstallerProgramLogsThreeLinesAndShowsTheBox) {
    pnd::Installation installation;
    installation.jvmHome.set(jvmHome.c_str());
    // The JVM directory exists but is empty, so the path is well formed and the start fails
    // because no such file is there.
    std::string program = jvmHome + "\\bin\\javaw.exe";

    EXPECT_FALSE(installation.launchInstaller(program.c_str(), "", "-classpath", "a.jar", "Main",
                                              "", false));

    EXPECT_EQ(log("errors.log"),
              "Error running JVM: File or path is not found: false\n"
              "Unable to start  \"" + program + "\" javaw.exe -classpath a.jar Main\n"
              "Unable to start installer\n");
    std::string shown = readFile(boxes);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // caption and style must open the first box.
    EXPECT_EQ(shown.rfind("caption=Pindora Installer: Error\n"
                          "style=MB_OK|MB_ICONERROR|MB_SYSTEMMODAL\n",
                          0),
              0u)
        << shown;
    EXPECT_NE(shown.find("\nUnable to start installer.\n\n"), std::string::npos) << shown;
    EXPECT_FALSE(fileExistsOnDisk(semaphore));
}

const char* const InfoText =
    "Please exit your browser now to complete the configuration for this installation.\n\n"
    "Make sure you are connected to the Internet until the installation finishes.";

// The lookup takes two steps: .html names the class PndHostPage, and that class holds the open
// command. The command quotes both the program and %1, the place for the address, and regText then
// escapes those quotes for the registry file.
std::string htmlAssociation(const std::string& program) {
    return "[HKEY_CLASSES_ROOT\\.html]\r\n@=\"PndHostPage\"\r\n\r\n"
           "[HKEY_CLASSES_ROOT\\PndHostPage\\shell\\open\\command]\r\n@=" +
           regText("\"" + launcherForm(program) + "\" \"%1\"") + "\r\n";
}

TEST_F(SecurityLaunchHostTest, AppletOpensTheAssociatedBrowserAfterTheBox) {
    struct Case {
        const char* url;
        const char* pageInSet;
    };
    // The page is looked for under the last part of the address. With a query that part is
    // page.html?mode=x, which is not in the set, and installapp2.html serves to find the browser
    // instead. The browser is still given the full address.
    const Case cases[] = {
        {"http://example.invalid/set/page.html", "page.html"},
        {"http://example.invalid/set/page.html?mode=x", "installapp2.html"},
    };
    std::string browser = pnd::testing::standinPath("fakebrowser");
    seed(htmlAssociation(browser));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Both pages are removed so that only the one named by the case can lead to the browser.
        // The box file collects records across calls, so it must go too, or the second round would
        // find two boxes.
        fs::remove(scratch.file("page.html"));
        fs::remove(scratch.file("installapp2.html"));
        fs::remove(scratch.file("browserrecord.txt"));
        fs::remove(boxes);
        writeFile(scratch.file(c.pageInSet), "<html></html>");
        writeFile(scratch.file("jinstall.log"), "");
        pnd::Installation installation;

        EXPECT_TRUE(installation.launchApplet(c.url));

        EXPECT_EQ(readFile(scratch.file("browserrecord.txt")),
                  std::string("fakebrowser ") + c.url + "\n");
        EXPECT_EQ(readFile(boxes), box("Pindora Installer", "MB_OK|MB_ICONWARNING", InfoText));
        EXPECT_EQ(log("jinstall.log"), launcherForm(browser) + " " + c.url + "\n");
    }
}

TEST_F(SecurityLaunchHostTest, AppletWithoutAssociationGivesFalseAndNoBox) {
    seed(htmlAssociation(pnd::testing::standinPath("fakebrowser")));
    // The page exists, so the launch fails for want of an association with .pndnone and not for
    // want of a file.
    writeFile(scratch.file("page.pndnone"), "x");
    pnd::Installation installation;

    EXPECT_FALSE(installation.launchApplet("http://example.invalid/page.pndnone"));

    EXPECT_FALSE(fileExistsOnDisk(boxes));
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("errors.log")));
    EXPECT_TRUE(fileExistsOnDisk(semaphore));
}

TEST_F(SecurityLaunchHostTest, BrowserThatCannotStartIsReported) {
    std::string broken = scratch.file("broken.exe");
    // The association resolves to a file that exists but cannot run, so the failure comes only at
    // the start of the browser, after the information box has been shown.
    writeFile(broken, "not a program");
    seed(htmlAssociation(broken));
    writeFile(scratch.file("page.html"), "<html></html>");
    pnd::Installation installation;
    const char* url = "http://example.invalid/page.html";

    EXPECT_FALSE(installation.launchApplet(url));

    EXPECT_EQ(log("errors.log"),
              std::string("Unable to find browser. Start browser and go to URL:  ") + url + "\n");
    std::string shown = readFile(boxes);
    std::string info = box("Pindora Installer", "MB_OK|MB_ICONWARNING", InfoText);
    // This must stop the test on failure: the searches below begin at info.size(), the end of the
    // first record, and that offset means nothing unless the information box comes first.
    // Beginning there also proves that the error box follows it.
    ASSERT_EQ(shown.rfind(info, 0), 0u) << shown;
    EXPECT_NE(shown.find("caption=Pindora Installer: Error\n", info.size()), std::string::npos);
    EXPECT_NE(shown.find("\nUnable to find broswer.\n\n\nPlease review", info.size()),
              std::string::npos)
        << shown;
}

}  // namespace
