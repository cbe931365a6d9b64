// Placement of the security policy and keystore files on either build.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "security/SecurityFiles.h"
#include "support/DiskPaths.h"
#include "support/Scratch.h"
#include "base/Text.h"

namespace fs = std::filesystem;

using namespace pnd::testing;

namespace {

// A string object and not a char pointer, so that an expression may begin with it, as in S +
// "lib". The expected paths use the backslash on either build.
const std::string S = "\\";

// The move-aside note in English, the language of a fresh registry and of the
// test prefix; the other languages' words are checked where a test sets the
// user's locale. The note names identitydb.001 whatever file went aside.
std::string expectedNote(const std::string& path) {
    return "Renamed to " + path + " identitydb.001\n";
}

// Gives each test a scratch directory that holds the file set to be placed, a JVM home and a
// Windows directory, plus the calls to place files and read the trace.
class SecurityFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        jvmHome = at("jvm");
        windowsDirectory = at("win");
        makeDirs(jvmHome);
        makeDirs(windowsDirectory);
        // Created empty, so that trace() has a file to read and an empty trace means that nothing
        // was logged.
        writeDisk(at("jinstall.log"), "");
    }

    // Uses a new SecurityFiles for each call, so nothing carries over between placements except
    // what is on disk. The two base directories are read at the time of the call, so a test may
    // reassign jvmHome first.
    bool place(const char* system, const char* user, const char* keystore, bool plugin = false) {
        pnd::SecurityFiles files;
        return files.placeSecurityFiles(system, user, keystore, jvmHome.c_str(),
                                        windowsDirectory.c_str(), plugin);
    }
    // Time stamps and carriage returns are removed so that expected texts can be written with
    // plain line feeds.
    std::string trace() {
        return withoutCarriageReturns(
            pnd::testing::withoutTimestamps(readDisk(at("jinstall.log"))));
    }
    // Every file below the scratch directory apart from the logs.
    size_t fileCount() {
        // Only regular files count. A directory made on the way does not change the number, so
        // tests that care about directories check them separately.
        size_t count = 0;
        for (auto& entry : fs::recursive_directory_iterator(scratch.path()))
            if (entry.is_regular_file()) ++count;
        return count;
    }

    // Builds the path in the launcher's form with a backslash. With an empty name it gives the
    // scratch directory plus its separator, which the length calculation for the longest path
    // relies on.
    std::string at(const std::string& name) const {
        return launcherForm(scratch.path()) + "\\" + name;
    }

    pnd::testing::ScratchDirectory scratch;
    // The directory that ${java.home} stands for.
    std::string jvmHome;
    // The directory that ${user.home} stands for.
    std::string windowsDirectory;
};

// The table fixes the expansion rules. Text before the first variable is dropped, runs of slashes
// become one separator, and only the first variable is expanded, so a later ${user.home} stays as
// a literal directory name. A value without a variable is placed below the scratch directory.
TEST_F(SecurityFilesTest, PlacesEachFormOfValueBelowItsBase) {
    struct Case {
        const char* value;
        const char* name;
        std::string destination;
    };
    const std::string here = launcherForm(scratch.path());
    const Case cases[] = {
        {"${java.home}/lib/security/java.policy", "java.policy",
         jvmHome + S + "lib" + S + "security" + S + "java.policy"},
        {"${user.home}/.java.policy", ".java.policy", windowsDirectory + S + ".java.policy"},
        {"${user.home}/conf/deep/user.policy", "user.policy",
         windowsDirectory + S + "conf" + S + "deep" + S + "user.policy"},
        {"conf/sub/plain.policy", "plain.policy", here + S + "conf" + S + "sub" + S + "plain.policy"},
        {"ignored${java.home}//lib///gaps.policy", "gaps.policy",
         jvmHome + S + "lib" + S + "gaps.policy"},
        {"${java.home}/x/${user.home}/first.policy", "first.policy",
         jvmHome + S + "x" + S + "${user.home}" + S + "first.policy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The source lies in the scratch directory under the last element of the value. Its
        // content carries that name, so a file left by an earlier case cannot satisfy this one.
        writeDisk(at(c.name), std::string("grant ") + c.name);
        EXPECT_TRUE(place("", c.value, ""));
        EXPECT_EQ(readDisk(c.destination), std::string("grant ") + c.name);
    }
    EXPECT_EQ(trace(), "");
}

TEST_F(SecurityFilesTest, SystemPolicyIsPlacedOnlyWhenTheSetCarriesIt) {
    const char* value = "${java.home}/lib/security/java.policy";
    const std::string destination = jvmHome + S + "lib" + S + "security" + S + "java.policy";

    // A policy that the set does not carry is no failure: the call returns true and makes no
    // directories, so the source must be looked for before the destination is prepared.
    EXPECT_TRUE(place(value, "", ""));
    EXPECT_FALSE(existsOnDisk(jvmHome + S + "lib"));
    EXPECT_EQ(trace(), "");

    writeDisk(at("java.policy"), "system grant");
    EXPECT_TRUE(place(value, "", ""));
    EXPECT_EQ(readDisk(destination), "system grant");
}

TEST_F(SecurityFilesTest, ValuesWithoutAUsableDestinationPlaceNothing) {
    // With this source present, the first two values can fail only because of their destination.
    writeDisk(at("java.policy"), "grant");
    const size_t before = fileCount();
    const char* values[] = {
        "java.policy",               // a bare name has no destination
        "${java.home}java.policy",   // the JVM's home itself is no destination
        "conf/missing.policy",       // the set does not carry it
        "${user.home}/conf/",        // no file name at all
    };
    for (const char* value : values) {
        SCOPED_TRACE(value);
        // The results are left unchecked here; what matters is that neither the policy nor the
        // keystore route adds a file.
        place("", value, "");
        place("", "", value);
        EXPECT_EQ(fileCount(), before);
    }
    EXPECT_FALSE(existsOnDisk(at("conf")));
    EXPECT_EQ(trace(), "");
}

// Without the plugin flag an existing destination wins: the call still returns true, but nothing
// is overwritten, moved aside or noted. The keystore and the user policy go through one call to
// cover both routes.
TEST_F(SecurityFilesTest, ExistingFilesStayUntouchedOutsideJavaPluginMode) {
    writeDisk(at("identitydb.obj"), "new keys");
    writeDisk(at("java.policy"), "new grant");
    makeDirs(jvmHome + S + "lib" + S + "security");
    const std::string keystore = jvmHome + S + "lib" + S + "security" + S + "identitydb.obj";
    const std::string policy = windowsDirectory + S + "java.policy";
    writeDisk(keystore, "old keys");
    writeDisk(policy, "old grant");

    EXPECT_TRUE(place("", "${user.home}/java.policy", "${java.home}/lib/security/identitydb.obj"));

    EXPECT_EQ(readDisk(keystore), "old keys");
    EXPECT_EQ(readDisk(policy), "old grant");
    EXPECT_FALSE(existsOnDisk(jvmHome + S + "lib" + S + "security" + S +
                                                "identitydb.001"));
    EXPECT_FALSE(existsOnDisk(windowsDirectory + S + "java.001"));
    EXPECT_FALSE(existsOnDisk(at("changes.txt")));
}

TEST_F(SecurityFilesTest, JavaPluginModeMovesExistingFilesAsideAndNotesIt) {
    struct Case {
        const char* value;
        const char* name;
        const char* asideName;
    };
    const Case cases[] = {
        {"${user.home}/keys/identitydb.obj", "identitydb.obj", "identitydb.001"},
        {"${user.home}/policies/java.policy", "java.policy", "java.001"},
        {"${user.home}/plain/policy", "policy", "policy.001"},
        {"${user.home}/dotted.dir/archive.tar.gz", "archive.tar.gz", "archive.tar.001"},
    };
    std::string notes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string value = c.value;
        // The prefix "${user.home}/" is 13 characters long, so this cuts out the directory between
        // it and the last slash. For "${user.home}/keys/identitydb.obj" the last slash is at 17,
        // which leaves 4 characters, "keys". Slashes inside the cut part are not converted, so
        // cases must stay one directory deep.
        std::string directory = windowsDirectory + S + value.substr(13, value.rfind('/') - 13);
        makeDirs(directory);
        writeDisk(directory + S + c.name, "old");
        // The name for the moved file is already taken, so the checks below show that the earlier
        // copy is replaced: it must end up holding "old".
        writeDisk(directory + S + c.asideName, "older still");
        writeDisk(at(c.name), "new");

        EXPECT_TRUE(place("", c.value, "", true));

        EXPECT_EQ(readDisk(directory + S + c.name), "new");
        EXPECT_EQ(readDisk(directory + S + c.asideName), "old");
        // Collected over the cases because changes.txt is appended to: after the third case it
        // must hold three lines in order.
        notes += expectedNote(directory + S + c.name);
        EXPECT_EQ(withoutCarriageReturns(readDisk(at("changes.txt"))), notes);
    }
}

// The existing file may be moved aside only once a replacement is known to be there; otherwise the
// user would be left without a policy.
TEST_F(SecurityFilesTest, JavaPluginModeLeavesAFileAloneWhenTheSetLacksIt) {
    const std::string policy = windowsDirectory + S + "java.policy";
    writeDisk(policy, "old grant");
    place("", "${user.home}/java.policy", "", true);
    EXPECT_EQ(readDisk(policy), "old grant");
    EXPECT_FALSE(existsOnDisk(windowsDirectory + S + "java.001"));
    EXPECT_FALSE(existsOnDisk(at("changes.txt")));
}

// The properties format doubles backslashes; "/" is a separator too.
std::string propertiesForm(const std::string& path, bool slashes) {
    std::string out;
    for (char c : path) {
        // Either separator is rewritten. The literal "\\\\" is two characters, so C:\keys becomes
        // C:\\keys in the file, or C:/keys when slashes is set.
        if (c == '\\' || c == '/')
            out += slashes ? "/" : "\\\\";
        else
            out += c;
    }
    return out;
}

// An identity.database entry in java.security overrides the configured value. The key must start
// in the first column, the first such line wins, and the two blanks after the path are not part of
// it.
TEST_F(SecurityFilesTest, KeystoreGoesWhereJavaSecurityNamesIt) {
    const std::string securityDirectory = jvmHome + S + "lib" + S + "security";
    const std::string configured = securityDirectory + S + "identitydb.obj";
    const std::string keys = at("keys");
    const std::string named = keys + S + "identitydb.obj";
    struct Case {
        const char* label;
        std::string content;
    };
    const Case cases[] = {
        {"doubled backslashes, comments and indented lines skipped",
         "# identity.database=" + propertiesForm(at("wrong1"), false) + "\n" +
             "#identity.database=" + propertiesForm(at("wrong2"), false) + "\n" +
             " identity.database=" + propertiesForm(at("wrong3"), false) + "\n" +
             "identity.database=" + propertiesForm(named, false) + "  \n" +
             "identity.database=" + propertiesForm(at("later"), false) + "\n"},
        {"forward slashes on the last line without a line end",
         "policy.provider=x\nidentity.database=" + propertiesForm(named, true)},
    };
    writeDisk(at("identitydb.obj"), "keys");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both trees are cleared so that a keystore placed by the previous case cannot pass for
        // this one. The keys directory is not made again here, so placing the file has to create
        // it.
        removeAll(keys);
        removeAll(jvmHome + S + "lib");
        makeDirs(securityDirectory);
        writeDisk(securityDirectory + S + "java.security", c.content);

        EXPECT_TRUE(place("", "", "${java.home}/lib/security/identitydb.obj"));

        EXPECT_EQ(readDisk(named), "keys");
        EXPECT_FALSE(existsOnDisk(configured));
    }
    for (const char* wrong : {"wrong1", "wrong2", "wrong3", "later"})
        EXPECT_FALSE(existsOnDisk(at(wrong)));
}

// A java.security that is present but has no identity.database entry does not stop the placement;
// the keystore falls back to its own configured value.
TEST_F(SecurityFilesTest, KeystoreWithoutIdentityDatabaseGoesToItsValue) {
    writeDisk(at("identitydb.obj"), "keys");
    const std::string securityDirectory = jvmHome + S + "lib" + S + "security";
    makeDirs(securityDirectory);
    writeDisk(securityDirectory + S + "java.security", "keystore.type=jks\n");

    EXPECT_TRUE(place("", "", "${java.home}/lib/security/identitydb.obj"));
    EXPECT_EQ(readDisk(securityDirectory + S + "identitydb.obj"), "keys");
}

// Pins the limit from both sides: 259 characters plus the terminator fill the 260 of Windows'
// MAX_PATH, and one more must be refused.
TEST_F(SecurityFilesTest, APolicyPathOf259CharactersIsPlacedAndOf260Refused) {
    writeDisk(at("java.policy"), "grant");
    const std::string tail = S + "lib" + S + "security" + S + "java.policy";
    for (size_t length : {259u, 260u}) {
        SCOPED_TRACE(length);
        // Emptied for each length so that the trace holds only the lines of this round.
        writeDisk(at("jinstall.log"), "");
        // Pads the home so that home and tail together have exactly the wanted length. The tail is
        // 25 characters, so the home has 234 for 259 and 235 for 260. The letter also depends on
        // the length, z for 259 and a for 260, which keeps the two directories apart.
        std::string home = at(std::string(length - tail.size() - at("").size(), 'a' + length % 26));
        makeDirs(home);
        jvmHome = home;
        const std::string destination = home + tail;
        ASSERT_EQ(length, destination.size());
        place("", "${java.home}/lib/security/java.policy", "");
        if (length == 259) {
            EXPECT_EQ(readDisk(destination), "grant");
            EXPECT_EQ(trace(), "");
        } else {
            // The length is checked before any directory is made, so a refused path leaves nothing
            // behind in the home.
            EXPECT_FALSE(existsOnDisk(home + S + "lib"));
            EXPECT_EQ(trace(), "security path longer than 259 characters, not placed: " +
                                   destination + "\n");
        }
    }
}

// A path that exists but cannot be read as a file has to count as a file without an entry, not as
// an entry that was refused.
TEST_F(SecurityFilesTest, JavaSecurityThatIsADirectoryNamesNoIdentityDatabase) {
    makeDirs(jvmHome + S + "lib" + S + "security" + S + "java.security");
    pnd::SecurityFiles files;
    pnd::SecurityPathText path;
    // Starts as true to show that the call resets it. The flag separates a path that was refused
    // from one that was never named.
    bool refused = true;
    EXPECT_FALSE(files.readIdentityDatabase(jvmHome.c_str(), path, &refused));
    EXPECT_FALSE(refused);
    EXPECT_STREQ("", path.c_str());
}

TEST_F(SecurityFilesTest, PathsBeyondTheWorkStringsAreRefusedAndLogged) {
    writeDisk(at("java.policy"), "grant");
    writeDisk(at("identitydb.obj"), "keys");

    // A home whose policy path needs more than 259 characters.
    std::string longHome = at(std::string(240 - scratch.path().size(), 'h'));
    // The home itself must still fit, so that it is the 25 characters added by the policy's path
    // that exceed the limit.
    ASSERT_LT(longHome.size(), 259u);
    jvmHome = longHome;
    // A user policy that is not placed leaves the step's result as it was.
    place("", "${java.home}/lib/security/java.policy", "");
    EXPECT_FALSE(existsOnDisk(longHome));
    EXPECT_EQ(trace(), "security path longer than 259 characters, not placed: " + longHome +
                           "\\lib\\security\\java.policy\n");

    // java.security naming a keystore path that does not fit: nothing placed.
    jvmHome = at("jvm");
    writeDisk(at("jinstall.log"), "");
    const std::string securityDirectory = jvmHome + S + "lib" + S + "security";
    makeDirs(securityDirectory);
    // 300 characters in one element exceed 259 whatever the scratch directory's length, and even
    // after the doubled backslashes are read as single ones.
    std::string tooLong = propertiesForm(at(std::string(300, 'k')), false);
    writeDisk(securityDirectory + S + "java.security", "identity.database=" + tooLong + "\n");
    // Unlike a missing entry, an entry that does not fit fails the step. The keystore must not
    // fall back to its configured value, since the JVM would look for it elsewhere.
    EXPECT_FALSE(place("", "", "${java.home}/lib/security/identitydb.obj"));
    EXPECT_FALSE(existsOnDisk(securityDirectory + S + "identitydb.obj"));
    EXPECT_EQ(trace().rfind("security path longer than 259 characters, not placed: ", 0), 0u);
}

TEST_F(SecurityFilesTest, DirectoryThatCannotBeMadeIsLogged) {
    writeDisk(at("java.policy"), "grant");
    // A file where the Windows directory should be: nothing can go below it.
    removeAll(windowsDirectory);
    // With a plain file in this place, creating the sub directory below it must fail on either
    // build.
    writeDisk(windowsDirectory, "a file");
    const char* value = "${user.home}/sub/java.policy";

    // The call returns true although the system policy could not be placed; the failure shows only
    // in the log.
    EXPECT_TRUE(place(value, "", ""));

    std::string log = trace();
    EXPECT_NE(log.find("unable to create security directory "), std::string::npos) << log;
    // The second message quotes the value as configured, with ${user.home} unexpanded, while the
    // first one reports the directory.
    EXPECT_NE(log.find(std::string("unable to get destination ") + value + "\n"),
              std::string::npos)
        << log;
}

// Only the last dot of the last element starts the extension. A dot in a directory name is
// ignored, a name without a dot gets .001 appended, and ".java.policy" keeps its leading dot and
// becomes ".java.001".
TEST(SecurityMoveAsideName, ReplacesTheExtensionOfTheLastElement) {
    const struct {
        const char* path;
        const char* aside;
    } cases[] = {
        {"C:\\keys\\identitydb.obj", "C:\\keys\\identitydb.001"},
        {"C:\\keys\\java.policy", "C:\\keys\\java.001"},
        {"C:\\dotted.dir\\plain", "C:\\dotted.dir\\plain.001"},
        {"C:\\a\\archive.tar.gz", "C:\\a\\archive.tar.001"},
        {"C:\\a\\.java.policy", "C:\\a\\.java.001"},
        {"plain", "plain.001"},
    };
    for (const auto& c : cases) {
        pnd::SecurityPathText aside;
        EXPECT_TRUE(pnd::moveAsideName(c.path, aside)) << c.path;
        EXPECT_STREQ(aside.c_str(), c.aside);
    }
    pnd::SecurityPathText aside;
    // The name has no extension, so .001 would be added to it: 257 and 4 make 261 characters, more
    // than the 259 allowed, and the function must report failure and not cut the name short.
    EXPECT_FALSE(pnd::moveAsideName(std::string(257, 'x').c_str(), aside));
}

}  // namespace
