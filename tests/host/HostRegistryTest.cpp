// Host platform layer: the registry file of PND_HOST_REGISTRY and the program
// associated with a document.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/Scratch.h"

using namespace pnd;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::writeFile;

namespace {

// Points PND_HOST_REGISTRY at a file in a scratch directory but does not create that file: a test
// writes the contents it needs, or leaves the file missing on purpose. The helpers open, use and
// close a key within one call, so between calls they hold no key that would delay a write.
class HostPlatformRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        file = scratch.file("registry.reg");
        setenv("PND_HOST_REGISTRY", file.c_str(), 1);
    }
    // The environment belongs to the whole process, so the setting must not outlive the test whose
    // scratch directory it names.
    void TearDown() override { unsetenv("PND_HOST_REGISTRY"); }

    // Lets one helper serve both queryRegistryText and queryRegistryString, which share this
    // signature.
    typedef bool (*Read)(platform::RegistryKey*, const char*, char*, size_t);
    // The value as queryRegistryText (or `read`) gives it, or "<missing>".
    std::string query(platform::RegistryRoot root, const char* subkey, const char* name,
                      size_t capacity = 261, Read read = platform::queryRegistryText) {
        platform::RegistryKey* key = platform::openRegistryKey(root, subkey);
        if (!key) return "<no key>";
        // Filled with a visible letter, so that a failed read which leaves the buffer as it was
        // shows up as a marker of its own.
        std::string buffer(capacity, 'z');
        bool ok = read(key, name, &buffer[0], capacity);
        platform::closeRegistryKey(key);
        if (!ok) return buffer[0] == '\0' ? "<missing>" : "<missing, buffer not emptied>";
        // The string is as long as the capacity; going through c_str() cuts it at the terminating
        // zero.
        return buffer.c_str();
    }

    // Uses the creating call for existing keys too, since a key from openRegistryKey refuses to be
    // written. The result is that of setting the value; the file takes it when the last open key
    // closes.
    bool set(platform::RegistryRoot root, const char* subkey, const char* name, const char* value) {
        platform::RegistryKey* key = platform::createRegistryKey(root, subkey);
        if (!key) return false;
        bool ok = platform::setRegistryText(key, name, value);
        platform::closeRegistryKey(key);
        return ok;
    }

    ScratchDirectory scratch;
    std::string file;
};

// Backslashes and quotes are escaped once for the registry file and once more for C++: four
// backslashes here are two in the file and one in the value. The lines end in CR LF, which the
// write tests expect new lines to follow.
const char* const Seed =
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment]\r\n"
    "\"CurrentVersion\"=\"1.1\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.1]\r\n"
    "\"JavaHome\"=\"C:\\\\Program Files\\\\JavaSoft\\\\JRE\\\\1.1\"\r\n"
    "\"Quoted\"=\"say \\\"hi\\\"\"\r\n"
    "@=\"the default\"\r\n"
    "\"Number\"=dword:00000010\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Control Panel\\International]\r\n"
    "\"Locale\"=\"00000407\"\r\n";

// `value` is what query() returns, so it can also be one of its markers for a missing key or
// value.
struct QueryCase {
    platform::RegistryRoot root;
    const char* subkey;
    const char* name;
    const char* value;
};

TEST_F(HostPlatformRegistry, ReadsSeededValuesWithoutRegardToCase) {
    writeFile(file, Seed);
    const char* jre11 = "SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.1";
    // A key with no section of its own exists if a section lies below it: SOFTWARE\JavaSoft opens
    // but has no values. The match goes by whole path parts, so "Java Runtime" is no key although
    // a longer name starts with it. A value that is not quoted text comes back as it stands in the
    // file.
    const QueryCase cases[] = {
        {platform::LocalMachine, "SOFTWARE\\JavaSoft\\Java Runtime Environment", "CurrentVersion", "1.1"},
        {platform::LocalMachine, "software\\javasoft\\JAVA RUNTIME ENVIRONMENT", "currentversion", "1.1"},
        {platform::LocalMachine, jre11, "JavaHome", "C:\\Program Files\\JavaSoft\\JRE\\1.1"},
        {platform::LocalMachine, jre11, "Quoted", "say \"hi\""},
        {platform::LocalMachine, jre11, "", "the default"},
        {platform::LocalMachine, jre11, "Number", "dword:00000010"},
        {platform::LocalMachine, jre11, "Missing", "<missing>"},
        {platform::LocalMachine, "SOFTWARE\\JavaSoft", "CurrentVersion", "<missing>"},
        {platform::LocalMachine, "SOFTWARE\\JavaSoft\\Java Runtime", "CurrentVersion", "<no key>"},
        {platform::CurrentUser, "Control Panel\\International", "Locale", "00000407"},
        {platform::LocalMachine, "Control Panel\\International", "Locale", "<no key>"},
        {platform::ClassesRoot, "SOFTWARE\\JavaSoft", "", "<no key>"},
    };
    for (const QueryCase& c : cases)
        EXPECT_EQ(c.value, query(c.root, c.subkey, c.name)) << c.subkey << " / " << c.name;
}

TEST_F(HostPlatformRegistry, ValueThatDoesNotFitFails) {
    writeFile(file, Seed);
    const char* key = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
    // "1.1" needs four bytes with its terminating zero; with three the read fails and gives no
    // shortened text.
    EXPECT_EQ("1.1", query(platform::LocalMachine, key, "CurrentVersion", 4));
    EXPECT_EQ("<missing>", query(platform::LocalMachine, key, "CurrentVersion", 3));
}

// queryRegistryString gives text types only and replaces variables in expandable ones.
// queryRegistryText leaves variables as they are and gives other types as the file spells them.
TEST_F(HostPlatformRegistry, TextTypesOnlyAsStringsExpandedAsWindowsDoes) {
    // %PND_ROOT%\jdk as regedit writes an expandable text, once on one line
    // and once continued over two.
    writeFile(file,
              "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor]\r\n"
              "\"Plain\"=\"%PND_ROOT%\\\\jdk\"\r\n"
              "\"Expandable\"=hex(2):25,50,4e,44,5f,52,4f,4f,54,25,5c,6a,64,6b,00\r\n"
              "\"Continued\"=hex(2):25,50,4e,44,5f,52,4f,4f,54,25,5c,\\\r\n"
              "  6a,64,6b,00,00\r\n"
              "\"Unknown\"=hex(2):25,50,4e,44,5f,4e,4f,50,45,25,00\r\n"
              "\"Number\"=dword:00000010\r\n"
              "\"Bytes\"=hex:43,3a,00\r\n");
    setenv("PND_ROOT", "C:\\Java", 1);
    // Plain and Expandable hold the same characters, so the difference between their results comes
    // from the type alone. A variable that is not set keeps its percent signs.
    const struct {
        const char* name;
        const char* asString;
        const char* asText;
    } cases[] = {
        {"Plain", "%PND_ROOT%\\jdk", "%PND_ROOT%\\jdk"},
        {"Expandable", "C:\\Java\\jdk", "%PND_ROOT%\\jdk"},
        {"Continued", "C:\\Java\\jdk", "%PND_ROOT%\\jdk"},
        {"Unknown", "%PND_NOPE%", "%PND_NOPE%"},
        {"Number", "<missing>", "dword:00000010"},
        {"Bytes", "<missing>", "hex:43,3a,00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.asString, query(platform::LocalMachine, "SOFTWARE\\Vendor", c.name, 261,
                                    platform::queryRegistryString))
            << c.name;
        EXPECT_EQ(c.asText, query(platform::LocalMachine, "SOFTWARE\\Vendor", c.name)) << c.name;
    }
    // What does not fit once expanded is missing.
    EXPECT_EQ("C:\\Java\\jdk", query(platform::LocalMachine, "SOFTWARE\\Vendor", "Expandable",
                                     12, platform::queryRegistryString));
    EXPECT_EQ("<missing>", query(platform::LocalMachine, "SOFTWARE\\Vendor", "Expandable", 11,
                                 platform::queryRegistryString));
    // The checks above are EXPECTs, which carry on after a failure, so this line is still reached
    // and the variable does not leak into later tests.
    unsetenv("PND_ROOT");
}

TEST_F(HostPlatformRegistry, WritesRoundTripAndKeepTheRest) {
    writeFile(file, Seed);
    const char* jre11 = "SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.1";
    const char* plugin = "Software\\JavaSoft\\Java Plug-in\\1.3";
    // The name differs in case from the JavaHome of the seed. It must change that value and keep
    // the file's spelling, which the search in the text below relies on.
    ASSERT_TRUE(set(platform::LocalMachine, jre11, "JAVAHOME", "D:\\jre \"new\""));
    ASSERT_TRUE(set(platform::LocalMachine, jre11, "MicroVersion", "8"));
    // An empty name means the key's default value, which the file writes as @.
    ASSERT_TRUE(set(platform::CurrentUser, plugin, "", "default"));
    ASSERT_TRUE(set(platform::CurrentUser, plugin, "JavaHome", "C:\\jre"));

    EXPECT_EQ("D:\\jre \"new\"", query(platform::LocalMachine, jre11, "JavaHome"));
    EXPECT_EQ("8", query(platform::LocalMachine, jre11, "MicroVersion"));
    EXPECT_EQ("say \"hi\"", query(platform::LocalMachine, jre11, "Quoted"));
    EXPECT_EQ("the default", query(platform::LocalMachine, jre11, ""));
    EXPECT_EQ("00000407", query(platform::CurrentUser, "Control Panel\\International", "Locale"));
    EXPECT_EQ("default", query(platform::CurrentUser, plugin, ""));
    EXPECT_EQ("C:\\jre", query(platform::CurrentUser, plugin, "JavaHome"));
    // A key exists when a key below it does, as created keys' parents do.
    EXPECT_EQ("<missing>", query(platform::CurrentUser, "Software\\JavaSoft", "x"));

    const std::string text = readFile(file);
    // The search text runs on into the next line of the seed, so it matches only if the changed
    // value kept its place.
    EXPECT_NE(std::string::npos,
              text.find("\"JavaHome\"=\"D:\\\\jre \\\"new\\\"\"\r\n\"Quoted\""))
        << text;  // replaced in place, not added twice
    // The first and the last match are the same, so there is one. The plug-in key's JavaHome
    // starts with C and does not count.
    EXPECT_EQ(text.find("JavaHome\"=\"D"), text.rfind("JavaHome\"=\"D"));
    // The blank line between the sections stays behind the added value, so the value does not end
    // up next to the following section's header.
    EXPECT_NE(std::string::npos, text.find("\"MicroVersion\"=\"8\"\r\n\r\n[HKEY_CURRENT_USER"))
        << text;  // added at the end of its own section
    EXPECT_NE(std::string::npos,
              text.find("[HKEY_CURRENT_USER\\Software\\JavaSoft\\Java Plug-in\\1.3]\r\n@=\"default\"\r\n"
                        "\"JavaHome\"=\"C:\\\\jre\"\r\n"))
        << text;
}

// The file is kept between reads: a change that another program makes after a
// read, in place or by renaming a new file over it, is read all the same.
TEST_F(HostPlatformRegistry, ReadsAgainWhatAnotherProgramChanged) {
    // Both texts have the same length, so the file's size cannot give the change away. One case
    // keeps the inode and the other brings a new one.
    const std::string before = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Pnd]\n\"Value\"=\"aaaa\"\n";
    const std::string after = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Pnd]\n\"Value\"=\"bbbb\"\n";
    const struct {
        const char* how;
        bool renamed;
    } cases[] = {{"rewritten in place", false}, {"renamed over", true}};
    for (const auto& c : cases) {
        writeFile(file, before);
        // Older than any clock tick, so that the read may be kept.
        usleep(50 * 1000);
        EXPECT_EQ("aaaa", query(platform::CurrentUser, "Software\\Pnd", "Value")) << c.how;
        // The second read may be answered from the kept copy. Without it the check after the
        // change would prove less, as a copy might not have been in use yet.
        EXPECT_EQ("aaaa", query(platform::CurrentUser, "Software\\Pnd", "Value")) << c.how;
        if (c.renamed) {
            // Written next to the registry file, so the rename stays within one file system and
            // replaces the file in one step.
            writeFile(file + ".other", after);
            ASSERT_EQ(0, rename((file + ".other").c_str(), file.c_str()));
        } else {
            writeFile(file, after);
        }
        EXPECT_EQ("bbbb", query(platform::CurrentUser, "Software\\Pnd", "Value")) << c.how;
    }
}

TEST_F(HostPlatformRegistry, CreatesTheFileAndKeysItLacks) {
    platform::RegistryKey* key = platform::createRegistryKey(platform::ClassesRoot, "pndhtml");
    ASSERT_NE(nullptr, key);
    platform::closeRegistryKey(key);
    // A file made from nothing has plain LF line ends, unlike additions to a file that already
    // uses CR LF.
    EXPECT_EQ("REGEDIT4\n\n[HKEY_CLASSES_ROOT\\pndhtml]\n", readFile(file));
    // Creating it again changes nothing; it now opens for queries.
    key = platform::createRegistryKey(platform::ClassesRoot, "PNDHTML");
    // The other spelling finds the existing key, so no second section appears and the file keeps
    // the first spelling.
    ASSERT_NE(nullptr, key);
    platform::closeRegistryKey(key);
    EXPECT_EQ("REGEDIT4\n\n[HKEY_CLASSES_ROOT\\pndhtml]\n", readFile(file));
    // The key is there without a value, which query() tells apart from a key that does not exist.
    EXPECT_EQ("<missing>", query(platform::ClassesRoot, "pndhtml", ""));
}

// Each write of the file renames a new one over it: a new inode.
ino_t inodeOf(const std::string& path) {
    struct stat identity;
    // The new file exists beside the old one until the rename, so the two numbers differ across
    // one write. Over several writes a freed number may come back, so compare states that are one
    // write apart.
    return stat(path.c_str(), &identity) == 0 ? identity.st_ino : 0;
}

// Changes gather in memory while any key is open and go to the file in one write when the last key
// closes. If nothing really changed, there is no write.
TEST_F(HostPlatformRegistry, ValuesOfOpenKeysAreWrittenOnceWhenTheLastCloses) {
    writeFile(file, Seed);
    ino_t seeded = inodeOf(file);
    platform::RegistryKey* runtime =
        platform::createRegistryKey(platform::LocalMachine, "SOFTWARE\\JavaSoft\\Pnd\\1.8");
    ASSERT_NE(nullptr, runtime);
    // The second open key is what holds the write back when the first one closes.
    platform::RegistryKey* user = platform::createRegistryKey(platform::CurrentUser, "Software\\Pnd");
    ASSERT_NE(nullptr, user);
    EXPECT_TRUE(platform::setRegistryText(runtime, "JavaHome", "C:\\jre"));
    EXPECT_TRUE(platform::setRegistryText(runtime, "MicroVersion", "0"));
    EXPECT_TRUE(platform::setRegistryText(user, "Value", "x"));
    // The process reads its changes at once; the file has not taken them yet.
    EXPECT_EQ("C:\\jre", query(platform::LocalMachine, "SOFTWARE\\JavaSoft\\Pnd\\1.8", "JavaHome"));
    EXPECT_EQ("x", query(platform::CurrentUser, "Software\\Pnd", "Value"));
    EXPECT_EQ(Seed, readFile(file));
    platform::closeRegistryKey(runtime);
    // One key is still open, so neither the contents nor the inode may have changed.
    EXPECT_EQ(Seed, readFile(file));
    EXPECT_EQ(seeded, inodeOf(file));
    platform::closeRegistryKey(user);
    std::string written = readFile(file);
    // Both values of the key stand together in the order in which they were set.
    EXPECT_NE(std::string::npos, written.find("\"JavaHome\"=\"C:\\\\jre\"\r\n\"MicroVersion\"=\"0\"\r\n"))
        << written;
    EXPECT_NE(std::string::npos, written.find("[HKEY_CURRENT_USER\\Software\\Pnd]\r\n\"Value\"=\"x\""))
        << written;
    // The seed is still there byte for byte at the start, and the new sections follow it.
    EXPECT_EQ(0u, written.find(Seed));

    // The same values again, and an existing key opened: nothing to write.
    ino_t once = inodeOf(file);
    EXPECT_NE(seeded, once);
    // Each call closes the last open key, so an unchanged inode means that the equal value was
    // recognised and the write skipped. The second call also spells the key in another case.
    EXPECT_TRUE(set(platform::LocalMachine, "SOFTWARE\\JavaSoft\\Pnd\\1.8", "JavaHome", "C:\\jre"));
    EXPECT_TRUE(set(platform::CurrentUser, "software\\PND", "Value", "x"));
    EXPECT_EQ(once, inodeOf(file));
    EXPECT_EQ(written, readFile(file));
    // A value set while no other key is open goes to the file when its key closes.
    EXPECT_TRUE(set(platform::CurrentUser, "Software\\Pnd", "Value", "y"));
    EXPECT_NE(once, inodeOf(file));
    EXPECT_NE(std::string::npos, readFile(file).find("\"Value\"=\"y\""));
}

TEST_F(HostPlatformRegistry, QueryOnlyKeyCannotBeWritten) {
    writeFile(file, Seed);
    platform::RegistryKey* key =
        platform::openRegistryKey(platform::CurrentUser, "Control Panel\\International");
    ASSERT_NE(nullptr, key);
    // The right to write comes from how the key was opened: the value exists and the same file can
    // be changed through createRegistryKey.
    EXPECT_FALSE(platform::setRegistryText(key, "Locale", "0000040c"));
    platform::closeRegistryKey(key);
    EXPECT_EQ(Seed, readFile(file));
}

TEST_F(HostPlatformRegistry, WithoutTheSettingTheRegistryIsEmptyAndReadOnly) {
    writeFile(file, Seed);
    // The file exists and holds the key asked for, so the null results come from the missing
    // setting alone. TearDown removes the variable again, which does no harm.
    unsetenv("PND_HOST_REGISTRY");
    EXPECT_EQ(nullptr,
              platform::openRegistryKey(platform::CurrentUser, "Control Panel\\International"));
    EXPECT_EQ(nullptr, platform::createRegistryKey(platform::CurrentUser, "Software\\Pnd"));
    EXPECT_EQ(Seed, readFile(file));
}

TEST_F(HostPlatformRegistry, MissingFileHasNoKeys) {
    // SetUp named the file without creating it. Opening a key for queries then finds nothing,
    // whereas createRegistryKey would make the file.
    EXPECT_EQ(nullptr, platform::openRegistryKey(platform::LocalMachine, "SOFTWARE"));
}

TEST_F(HostPlatformRegistry, OtherViewOfTheMachineIsWow6432Node) {
    // The sections repeat one key in several spellings and at several depths. Below the other
    // view's JDK key they come to two children, 17.0.2 and AVeryLongName, the second known only
    // through the section below it.
    writeFile(file,
              "REGEDIT4\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\JDK\\21]\n\"JavaHome\"=\"C:\\\\own\"\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\JavaSoft\\JDK\\17.0.2]\n"
              "\"JavaHome\"=\"C:\\\\other\"\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432NODE\\JavaSoft\\JDK\\17.0.2\\MSI]\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\JavaSoft\\JDK\\AVeryLongName\\x]\n\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\JavaSoft\\jdk\\17.0.2]\n\n"
              "[HKEY_CURRENT_USER\\Software\\JavaSoft\\JRE\\11]\n\"JavaHome\"=\"C:\\\\user\"\n");
    // One listing: the key to open, the view to open it in, and the names of its direct children
    // in the order expected.
    struct ListCase {
        platform::RegistryRoot root;
        const char* key;
        platform::RegistryView view;
        std::vector<std::string> subkeys;  // "<long>" for a name that does not fit
    } cases[] = {
        {platform::LocalMachine, "SOFTWARE\\JavaSoft\\JDK", platform::OwnView, {"21"}},
        // Each child once, without regard to case, in the order of first mention.
        {platform::LocalMachine, "\\software\\JavaSoft\\JDK", platform::OtherView,
         {"17.0.2", "<long>"}},
        {platform::LocalMachine, "SOFTWARE", platform::OwnView, {"JavaSoft", "Wow6432Node"}},
        // The users' software is one key for both views.
        {platform::CurrentUser, "Software\\JavaSoft", platform::OtherView, {"JRE"}},
        {platform::CurrentUser, "Software\\JavaSoft", platform::OwnView, {"JRE"}},
    };
    for (const ListCase& c : cases) {
        platform::RegistryKey* key = platform::openRegistryKeyInView(c.root, c.key, c.view);
        ASSERT_NE(nullptr, key) << c.key;
        std::vector<std::string> listed;
        // Holds 11 characters and the zero. Wow6432Node, with 11, just fits; AVeryLongName, with
        // 13, does not.
        char name[12];
        // Only NoMoreSubkeys ends the loop. A name that does not fit has a result of its own, so
        // the listing goes on past it and later children are not lost.
        for (unsigned long i = 0;; ++i) {
            platform::SubkeyResult result = platform::registrySubkeyName(key, i, name, sizeof name);
            if (result == platform::NoMoreSubkeys) break;
            listed.push_back(result == platform::SubkeyNamed ? name : "<long>");
        }
        EXPECT_EQ(c.subkeys, listed) << c.key;
        platform::closeRegistryKey(key);
    }
    // The same path without Wow6432Node leads to the other view's section, as the value shows.
    platform::RegistryKey* key = platform::openRegistryKeyInView(
        platform::LocalMachine, "SOFTWARE\\JavaSoft\\JDK\\17.0.2", platform::OtherView);
    ASSERT_NE(nullptr, key);
    char home[32];
    EXPECT_TRUE(platform::queryRegistryText(key, "JavaHome", home, sizeof home));
    EXPECT_STREQ("C:\\other", home);
    platform::closeRegistryKey(key);
    // JDK\21 exists only in the own view. The other view does not fall back to it.
    EXPECT_EQ(nullptr, platform::openRegistryKeyInView(
                           platform::LocalMachine, "SOFTWARE\\JavaSoft\\JDK\\21", platform::OtherView));
    EXPECT_STREQ("64-bit", platform::registryViewName(platform::OwnView));
    EXPECT_STREQ("32-bit", platform::registryViewName(platform::OtherView));
}

// The same setup under another suite name; the association is looked up in the same registry file.
class HostPlatformAssociation : public HostPlatformRegistry {};

TEST_F(HostPlatformAssociation, FindsTheProgramOfAnExistingDocument) {
    writeFile("page.html", "<html></html>");
    struct Case {
        const char* command;
        const char* program;  // null: none found
    } cases[] = {
        {"", nullptr},
        {"\"/opt/My Browser/browser\" \"%1\"", "/opt/My Browser/browser"},
        {"/usr/bin/browser -url %1", "/usr/bin/browser"},
        {"/usr/bin/browser", "/usr/bin/browser"},
    };
    // The lookup goes from the extension to the class named by its default value, and from there
    // to the default value of shell\open\command. The class is spelled differently in the two
    // places, so it must be found without regard to case.
    for (const Case& c : cases) {
        // Starts each round from a fresh file, so no command of the round before is left.
        writeFile(file, "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\.html]\n@=\"pndhtml\"\n");
        ASSERT_TRUE(set(platform::ClassesRoot, "PndHtml\\shell\\open\\command", "", c.command));
        // Filled beforehand, so that the empty text expected without a program shows that the call
        // cleared it. Of the commands below, a quoted one ends at its closing quote and may hold
        // spaces, and an unquoted one ends at the first space.
        char out[261] = "zz";
        bool found = platform::findExecutable("page.html", scratch.path().c_str(), out, sizeof out);
        EXPECT_EQ(c.program != nullptr, found) << c.command;
        EXPECT_STREQ(c.program ? c.program : "", out) << c.command;
    }
    char out[261];
    // With a full path no directory is needed, so null is accepted. The registry still holds the
    // last command of the loop.
    EXPECT_TRUE(platform::findExecutable(scratch.file("page.html").c_str(), nullptr, out, sizeof out));
    // The extension has a program, but the document itself must exist too.
    EXPECT_FALSE(platform::findExecutable("absent.html", scratch.path().c_str(), out, sizeof out));
    // The program's path has 16 characters and does not fit in 10 bytes, which counts as not
    // found.
    EXPECT_FALSE(platform::findExecutable("page.html", scratch.path().c_str(), out, 10));
    writeFile("page.txt", "text");
    // This document exists, but its extension has no entry in the registry.
    EXPECT_FALSE(platform::findExecutable("page.txt", scratch.path().c_str(), out, sizeof out));
}

}  // namespace
