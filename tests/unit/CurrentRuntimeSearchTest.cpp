// The search of today's runtimes, piece by piece, on a seeded registry (the
// host's registry file, or the real registry under Wine): the order of
// versions, the release file, which places are read and in which order, the
// bounds of the walk and of the homes list, and one search from end to end.
#include "jvm/CurrentRuntimeSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "jvm/JvmRegistryLookup.h"
#include "platform/platform.h"
#include "support/Environment.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

using pnd::PathText;
using pnd::testing::fileExistsOnDisk;
using pnd::testing::Hive;
using pnd::testing::joinNative;
using pnd::testing::layFakeJvm;
using pnd::testing::readFile;
using pnd::testing::ScopedVariable;
using pnd::testing::ScratchDirectory;
using pnd::testing::TestRegistry;
using pnd::testing::ValueType;
using pnd::testing::withoutTimestamps;
using pnd::testing::writeFile;

namespace {

const Hive LM = Hive::LocalMachine;
const Hive CU = Hive::CurrentUser;
// Prefix that puts a key into the 32-bit view of HKEY_LOCAL_MACHINE. The search names such a key
// without the prefix: Other + "JavaSoft\\JDK\\17" is logged as SOFTWARE\JavaSoft\JDK\17 (32-bit
// view).
const std::string Other = "SOFTWARE\\Wow6432Node\\";

// JAVA_HOME as a case sets it ("" removes it), put back afterwards.
struct JavaHome : ScopedVariable {
    // The base takes a pointer, and null stands for no variable at all, so an empty value is
    // turned into null here instead of being passed as an empty text.
    explicit JavaHome(const std::string& value)
        : ScopedVariable("JAVA_HOME", value.empty() ? nullptr : &value) {}
};

// The host's registry file; under Wine the keys are checked one by one.
std::string hostRegistryBytes() {
    // Without the variable this gives an empty text both before and after a search, so comparing
    // the two then proves nothing and the keyExists checks have to carry the test.
    const char* file = getenv("PND_HOST_REGISTRY");
    return file ? readFile(file) : std::string();
}

std::vector<std::string> homesOf(const pnd::RuntimeHomes& homes) {
    std::vector<std::string> out;
    for (size_t i = 0; i < homes.count; ++i) out.push_back(homes.entries[i].home.c_str());
    return out;
}

}  // namespace

// ------------------------------------------------------------ versions

TEST(CurrentRuntimeVersions, OrderNewestFirstKeepsTheOrderOfEquals) {
    // The letters name the homes, so the expected list shows both the order and what happened to
    // equal versions.
    pnd::RuntimeHomes homes;
    const char* entries[][2] = {{"a", "1.8.0_391"}, {"b", ""},        {"c", "21"},
                                {"d", "17.0.10"},   {"e", "17.0.2"},  {"f", "21"},
                                {"g", "17"},        {"h", "17.0.10"}, {"i", ""},
                                {"k", "4294967296"}, {"j", "4294967300"}};
    for (const auto& entry : entries) {
        homes.entries[homes.count].home.set(entry[0]);
        homes.entries[homes.count++].version.set(entry[1]);
    }
    // Parts are compared as numbers: 17.0.10 goes before 17.0.2, and the shorter 17 after both.
    // Homes with no version go last. The pairs c and f, d and h, b and i tie and stay as entered.
    // k was entered before j, so if both numbers were capped to one value they would tie and k
    // would wrongly stay in front.
    pnd::orderNewestFirst(homes);
    // Numbers longer than a machine word keep their order.
    EXPECT_EQ((std::vector<std::string>{"j", "k", "c", "f", "d", "h", "e", "g", "a", "b", "i"}),
              homesOf(homes));
}

TEST(CurrentRuntimeVersions, KeyNameGivesTheVersionFromItsFirstDigit) {
    ScratchDirectory scratch;
    pnd::RuntimeHomes homes;
    pnd::CurrentRuntimeSearch search;
    const char* names[][2] = {{"zulu-17", "17"}, {"jdk-17.0.2", "17.0.2"}, {"11.0.2", "11.0.2"},
                              {"hotspot", ""}};
    for (const auto& name : names) {
        // Every name gets a path of its own, because a home already in the list is not added again
        // and count - 1 would then point at an older entry.
        std::string home = scratch.file(std::string("home-") + name[0]);
        // With no release file laid in the home, the key name is the one source of a version here:
        // "zulu-17" gives 17, and "hotspot", which has no digit, gives an empty version.
        search.addHome(home.c_str(), name[0], "a test", false, homes);
        EXPECT_STREQ(name[1], homes.entries[homes.count - 1].version.c_str()) << name[0];
    }
}

struct ReleaseCase {
    const char* name;
    std::string bytes;  // "" writes no file
    // An empty version means that the read must fail and leave the caller's text empty.
    const char* version;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would dump the raw bytes of the struct.
void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class CurrentRuntimeRelease : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(CurrentRuntimeRelease, GivesJavaVersion) {
    const ReleaseCase& c = GetParam();
    ScratchDirectory scratch;
    std::string home = scratch.file("jdk");
    std::filesystem::create_directories(home);
    if (!c.bytes.empty()) writeFile(joinNative(home, "release"), c.bytes);
    // Starts filled, so that a failed read which leaves the old text in place is caught by the
    // comparison with "".
    pnd::RuntimeVersionText version("stale");
    // The return value and the text must agree: true exactly when the case expects a version.
    EXPECT_EQ(c.version[0] != '\0', pnd::readReleaseVersion(home.c_str(), version));
    EXPECT_STREQ(c.version, version.c_str());
}

// JAVA_VERSION_DATE begins with the wanted name, so the match has to include the equals sign. The
// carriage return and the quotes are not part of the value. A version of 100 digits is refused
// whole, not cut to fit. In the long line the false JAVA_VERSION begins at offset 1000 (9
// characters, 990 letters and a space come before it), where a reader working in pieces could take
// it for the start of a line.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentRuntimeRelease,
    ::testing::Values(
        ReleaseCase{"Quoted", "IMPLEMENTOR=\"Eclipse Adoptium\"\nJAVA_VERSION=\"17.0.2\"\n",
                    "17.0.2"},
        ReleaseCase{"CrLfAndTheDateFirst",
                    "JAVA_VERSION_DATE=\"2022-01-18\"\r\nJAVA_VERSION=\"1.8.0_391\"\r\n",
                    "1.8.0_391"},
        ReleaseCase{"Unquoted", "JAVA_VERSION=21\n", "21"},
        ReleaseCase{"NoVersionLine", "IMPLEMENTOR=\"x\"\n", ""},
        ReleaseCase{"EmptyVersion", "JAVA_VERSION=\"\"\n", ""},
        ReleaseCase{"NoFile", "", ""},
        ReleaseCase{"VersionTooLong", "JAVA_VERSION=\"" + std::string(100, '1') + "\"\n", ""},
        // Only the start of a line counts, also in a line longer than a read.
        ReleaseCase{"InsideALongLine",
                    "MODULES=\"" + std::string(990, 'm') + " JAVA_VERSION=\"9\" " +
                        std::string(2000, 'm') + "\"\nJAVA_VERSION=\"11.0.2\"\n",
                    "11.0.2"}),
    [](const ::testing::TestParamInfo<ReleaseCase>& info) { return info.param.name; });

// ------------------------------------------------------------ where it looks

class CurrentRuntimePlaces : public ::testing::Test {
protected:
    // A home of the case, in the launcher's form; collecting needs no files.
    std::string home(const std::string& name) { return scratch.file(name); }
    // Returns the homes in the order they were collected, not sorted by version. The list and the
    // search are new at every call, so a case can call this repeatedly with other settings.
    std::vector<std::string> collect() {
        pnd::RuntimeHomes homes;
        pnd::CurrentRuntimeSearch search;
        search.collectHomes(homes);
        return homesOf(homes);
    }

    ScratchDirectory scratch;
    TestRegistry registry;
    // Removes the machine's own JAVA_HOME, which would otherwise add a home to every expected
    // list. A case that needs one declares a second JavaHome, which ends before this one and so
    // puts the removal back.
    JavaHome javaHome{""};
};

TEST_F(CurrentRuntimePlaces, TableOrderThenJavaHomeEachHomeOnce) {
    std::string jdk = home("jdk"), zulu = home("zulu"), adoptium = home("adoptium"),
                fromEnvironment = home("env"), old = home("old"), user = home("user");
    writeFile(scratch.file("jinstall.log"), "");
    // Written in another order than the table's.
    registry.set(LM, "SOFTWARE\\Azul Systems\\Zulu\\zulu-17", "InstallationPath", zulu);
    // The backslash at the end is dropped before the home is listed: the expected entry is plain
    // adoptium.
    registry.set(LM, "SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.2.8\\hotspot\\MSI", "Path",
                 adoptium + "\\");
    registry.set(LM, "SOFTWARE\\JavaSoft\\JDK\\17.0.2", "JavaHome", jdk);
    registry.set(CU, "Software\\JavaSoft\\JRE\\11", "JavaHome", user);
    // The same home again, in another case and with a backslash at its end.
    registry.set(LM, Other + "JavaSoft\\JDK\\17", "JavaHome", jdk + "\\");
    // The own view's old keys were read by the lookup of old runtimes.
    registry.set(LM, "SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.8", "JavaHome",
                 scratch.file("oldOwnView"));
    registry.set(LM, Other + "JavaSoft\\Java Runtime Environment\\1.8", "JavaHome", old);
    // Keys that hold no home.
    registry.set(LM, "SOFTWARE\\JavaSoft\\JDK", "CurrentVersion", "17");
    registry.set(LM, "SOFTWARE\\Eclipse Adoptium\\JDK\\17.0.2.8\\hotspot\\EXE", "Path", zulu);
    // Set before collect() is called, since the variable is read during the search and not when
    // the fixture is built.
    JavaHome environment(fromEnvironment);

    // The old key of the 32-bit view comes first, then the JavaSoft keys with the machine's before
    // the user's, then the vendors, and JAVA_HOME last. jdk stands once although two keys name it,
    // at the place of the first.
    EXPECT_EQ((std::vector<std::string>{old, jdk, user, adoptium, zulu, fromEnvironment}),
              collect());
    std::string log = logText(scratch);
    EXPECT_NE(std::string::npos,
              log.find("runtime home in HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\JDK\\17.0.2 "
                       "(64-bit view): " + jdk + "\n"))
        << log;
    // The second key that names jdk is logged as well, though it adds no entry. The path appears
    // without its closing backslash, so it was trimmed before it was logged.
    EXPECT_NE(std::string::npos, log.find("runtime home in HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\"
                                          "JDK\\17 (32-bit view): " + jdk + "\n"))
        << log;
    EXPECT_NE(std::string::npos, log.find("runtime home in JAVA_HOME: " + fromEnvironment + "\n"));
    // The old key of the 64-bit view must not even be logged, which tells a place that is not read
    // from a home that was read and dropped.
    EXPECT_EQ(std::string::npos, log.find("oldOwnView")) << log;
}

TEST_F(CurrentRuntimePlaces, WalkOfAVendorsNestingEndsAtItsDepthAndAtAHome) {
    std::string four = home("four"), five = home("five"), parent = home("parent"),
                child = home("child"), shallow = home("shallow");
    registry.set(LM, "SOFTWARE\\Semeru\\JDK\\17.0.2.8\\openj9\\MSI", "Path", four);
    // e lies five levels below SOFTWARE\SapMachine, one more than the walk goes, so five is
    // missing from the expected list.
    registry.set(LM, "SOFTWARE\\SapMachine\\a\\b\\c\\d\\e", "JavaHome", five);
    registry.set(LM, Other + "Amazon Corretto\\17", "InstallationPath", parent);
    // The key above already gave a home, so the walk does not go below it and child is not listed.
    registry.set(LM, Other + "Amazon Corretto\\17\\MSI", "Path", child);
    registry.set(CU, "Software\\BellSoft\\Liberica\\jdk-21", "Path", shallow);
    // The order is that of the vendors in the search's table, not that of the calls above, which
    // set four first.
    EXPECT_EQ((std::vector<std::string>{parent, shallow, four}), collect());
}

TEST_F(CurrentRuntimePlaces, KeysReadBelowARootAreBounded) {
    std::string late = home("late"), next = home("next");
    for (int i = 0; i < 300; ++i) {
        char name[16];
        snprintf(name, sizeof name, "k%03d", i);
        // These keys hold no values, yet reading them uses up the bound. The padded numbers keep
        // them ahead of zz by name as well as by time of creation, so zz is the 301st key on
        // either order.
        registry.makeKey(LM, std::string("SOFTWARE\\Amazon Corretto\\") + name);
    }
    registry.set(LM, "SOFTWARE\\Amazon Corretto\\zz", "JavaHome", late);
    // The next root is read in full.
    registry.set(LM, "SOFTWARE\\BellSoft\\Liberica\\zz", "JavaHome", next);
    // late is lost to the bound while next is found, so the count starts again at every root and
    // one crowded vendor cannot hide the others.
    EXPECT_EQ((std::vector<std::string>{next}), collect());
}

TEST_F(CurrentRuntimePlaces, HomesListIsCutNeverOverrun) {
    writeFile(scratch.file("jinstall.log"), "");
    pnd::RuntimeHomes homes;
    pnd::CurrentRuntimeSearch search;
    for (size_t i = 0; i < pnd::RuntimeHomeCapacity + 8; ++i) {
        std::string path = "C:\\jdk" + std::to_string(i);
        search.addHome(path.c_str(), "17", "a test", false, homes);
        // The same home in other letter case and with two backslashes at its end. It must be seen
        // as a duplicate; otherwise the list would be full after half as many homes.
        search.addHome(("c:\\JDK" + std::to_string(i) + "\\\\").c_str(), "17", "a test", false,
                       homes);
    }
    // Asserted, because the next line indexes the last entry and needs the list to be full.
    ASSERT_EQ(pnd::RuntimeHomeCapacity, homes.count);
    // The capacity is 32, so the loop offers jdk0 to jdk39 and the last eight find no room. The
    // versions are equal, and a newcomer that is no newer does not push out an entry.
    EXPECT_STREQ("C:\\jdk31", homes.entries[31].home.c_str());
    std::string log = logText(scratch);
    EXPECT_NE(std::string::npos, log.find("too many runtime homes, left out: C:\\jdk32\n"));
    EXPECT_NE(std::string::npos, log.find("too many runtime homes, left out: C:\\jdk39\n"));
    // The newline closes the path, so the match is exact: jdk31 got the last slot.
    EXPECT_EQ(std::string::npos, log.find("left out: C:\\jdk31\n"));
}

TEST_F(CurrentRuntimePlaces, FullListKeepsTheNewestHomesAndJavaHome) {
    writeFile(scratch.file("jinstall.log"), "");
    // Listed oldest first: the list fills with old homes before the new ones come.
    for (int major = 10; major < 50; ++major)
        registry.set(LM, "SOFTWARE\\JavaSoft\\JDK\\" + std::to_string(major) + ".0.1", "JavaHome",
                     "C:\\jdk" + std::to_string(major));
    JavaHome environment("C:\\env");
    std::vector<std::string> kept;
    // 10 to 41 fill the list, 42 to 49 push out 10 to 17, and JAVA_HOME pushes out 18. That leaves
    // the 31 homes from 19 to 49 and C:\env, still in the order they were found.
    for (int major = 19; major < 50; ++major) kept.push_back("C:\\jdk" + std::to_string(major));
    kept.push_back("C:\\env");
    EXPECT_EQ(kept, collect());
    std::string log = logText(scratch);
    for (int major = 10; major < 19; ++major)
        EXPECT_NE(std::string::npos,
                  log.find("too many runtime homes, left out: C:\\jdk" + std::to_string(major) +
                           "\n"))
            << major;
    EXPECT_EQ(std::string::npos, log.find("left out: C:\\jdk19\n")) << log;
    // JAVA_HOME comes last, when the list is full, and has no key name to give it a version, but
    // it is kept all the same.
    EXPECT_EQ(std::string::npos, log.find("left out: C:\\env\n")) << log;
}

TEST_F(CurrentRuntimePlaces, HomesAreReadFromTextValuesOnly) {
    std::string expanded = home("expanded"), corretto = home("corretto");
    ScopedVariable root("PND_TEST_RUNTIMES", scratch.path());
    // The value holds the variable's name followed by the part of the path after the scratch
    // directory, so the full path comes out only if the search expands it.
    registry.setTyped(LM, "SOFTWARE\\JavaSoft\\JDK\\17.0.2", "JavaHome", ValueType::ExpandableText,
                      "%PND_TEST_RUNTIMES%" + expanded.substr(scratch.path().size()));
    // A number or bytes name no home: the vendor's next value is read.
    const std::string correttoKey = "SOFTWARE\\Amazon Corretto\\17";
    registry.setTyped(LM, correttoKey, "JavaHome", ValueType::Number, "17");
    // The bytes spell a usable path, so it is the type of the value that rules it out, not its
    // content.
    registry.setTyped(LM, correttoKey, "InstallationPath", ValueType::Bytes, home("bytes"));
    registry.set(LM, correttoKey, "Path", corretto);
    // A number in JavaHome gives no home, and this key has no other value to fall back on, so it
    // adds nothing to the list.
    registry.setTyped(LM, "SOFTWARE\\JavaSoft\\JRE\\21", "JavaHome", ValueType::Number, "21");
    EXPECT_EQ((std::vector<std::string>{expanded, corretto}), collect());
}

TEST_F(CurrentRuntimePlaces, QuotesAroundJavaHomeAreNotPartOfIt) {
    std::string jdk = home("jdk");
    const struct {
        std::string value;
        std::vector<std::string> homes;
    } cases[] = {{"\"" + jdk + "\"", {jdk}}, {jdk, {jdk}}, {"\"\"", {}}};
    // Quotes with nothing between them leave an empty path, which counts as no JAVA_HOME and adds
    // no entry.
    for (const auto& c : cases) {
        JavaHome environment(c.value);
        EXPECT_EQ(c.homes, collect()) << c.value;
    }
}

// ------------------------------------------------------------ the search

TEST(CurrentRuntimeSearchRun, OtherViewsJdkIsTakenAndNothingWritten) {
    ScratchDirectory scratch;
    TestRegistry registry;
    JavaHome javaHome("");
    writeFile(scratch.file("jinstall.log"), "");
    writeFile(scratch.file("TestJvm.class"), "placeholder class");
    std::string oldest = scratch.file("jdk9"), older = scratch.file("jdk11"),
                newer = scratch.file("jdk17");
    layFakeJvm(joinNative(oldest, "bin"), "java.exe", "9.0.4");
    layFakeJvm(joinNative(older, "bin"), "java.exe", "11.0.2");
    layFakeJvm(joinNative(newer, "bin"), "java.exe", "17.0.2");
    // The three homes are registered in the 32-bit view alone, so the old keys offer nothing and
    // the lookup has to go on to today's runtimes.
    registry.set(LM, Other + "JavaSoft\\JDK\\9.0.4", "JavaHome", oldest);
    registry.set(LM, Other + "JavaSoft\\JDK\\11.0.2", "JavaHome", older);
    registry.set(LM, Other + "JavaSoft\\JDK\\17.0.2", "JavaHome", newer);
    // Only a name: the directory is not created here, and the check after the search shows that
    // the search does not create it either.
    std::string windows = scratch.file("windows");
    std::string registryBefore = hostRegistryBytes();

    PathText command("jre.exe");
    PathText found;
    pnd::JvmRegistryLookup search;
    // The range sets just a lower bound, 11. That rules out 9.0.4 and leaves 11.0.2 and 17.0.2, of
    // which the newer is tried first.
    ASSERT_TRUE(
        search.search(windows.c_str(), pnd::VersionRange("", "11", ""), "JRE", command, found));
    // jre.exe stands in for java.exe in such a home, as it does in old ones.
    EXPECT_EQ(newer + "\\bin\\java.exe", found.c_str());
    EXPECT_STREQ("java.exe", command.c_str());
    // 17.0.2 passed, so the search stopped there and the JVM in the older home was not started.
    EXPECT_TRUE(pnd::testing::readFakeJvmTestRuns(joinNative(older, "bin")).empty());
    // A search reads the registry and must not create the keys it looks for in its own view.
    EXPECT_FALSE(registry.keyExists(LM, "SOFTWARE\\JavaSoft\\Java Runtime Environment"));
    EXPECT_FALSE(registry.keyExists(LM, "SOFTWARE\\JavaSoft\\JDK"));
    EXPECT_EQ(registryBefore, hostRegistryBytes());
    EXPECT_FALSE(fileExistsOnDisk(windows));

    // Nothing in range (9.0.4 is older than 21, number by number): the
    // command name is given back as it came.
    command.set("jre.exe");
    EXPECT_FALSE(
        search.search(windows.c_str(), pnd::VersionRange("", "21", ""), "JRE", command, found));
    EXPECT_STREQ("jre.exe", command.c_str());
    EXPECT_NE(std::string::npos, logText(scratch).find("No current Java runtime fits\n"));
}

// ------------------------------------------------------------ test runs

namespace {

// One runtime of the five-runtime machine, registered as its installer does.
struct InstalledRuntime {
    const char* id;
    const char* version;  // its release file's and the one its test run reports
};

const InstalledRuntime FiveRuntimes[] = {
    {"1.8", "1.8.0_391"}, {"9", "9.0.4"}, {"11", "11.0.21"}, {"17", "17.0.9"}, {"21", "21.0.1"}};

// The registry as the five installers leave it: Oracle's Java 8 runtime in
// the JavaSoft key of old runtimes, Oracle's JDKs 9 and 17 in the JavaSoft
// key of new ones, Adoptium's 11 and Microsoft's 21 in their own roots.
void registerFiveRuntimes(TestRegistry& registry, const std::string& root) {
    auto home = [&](const char* id) { return joinNative(root, id); };
    const std::string jre = pnd::testing::RuntimeKey;
    registry.set(LM, jre, "CurrentVersion", "1.8");
    registry.set(LM, jre, "BrowserJavaVersion", "11.391.2");
    for (const char* family : {"1.8", "1.8.0_391"}) {
        registry.set(LM, jre + "\\" + family, "JavaHome", home("1.8"));
        registry.set(LM, jre + "\\" + family, "MicroVersion", "0");
        registry.set(LM, jre + "\\" + family, "RuntimeLib", home("1.8") + "\\bin\\server\\jvm.dll");
    }
    const std::string jdk = "SOFTWARE\\JavaSoft\\JDK";
    registry.set(LM, jdk, "CurrentVersion", "17.0.9");
    registry.set(LM, jdk + "\\9.0.4", "JavaHome", home("9"));
    registry.set(LM, jdk + "\\17.0.9", "JavaHome", home("17"));
    const std::string adoptium = "SOFTWARE\\Eclipse Adoptium\\JDK\\11.0.21.9\\hotspot\\MSI";
    registry.set(LM, adoptium, "Path", home("11") + "\\");
    registry.set(LM, adoptium, "Main", "1");
    const std::string microsoft = "SOFTWARE\\Microsoft\\JDK\\21.0.1.12\\hotspot\\MSI";
    registry.set(LM, microsoft, "Path", home("21") + "\\");
}

struct RangeCase {
    const char* name;
    const char* required;
    const char* min;
    const char* max;
    // The runtime taken ("" when none fits), and the runtimes that the
    // search of today's runtimes tests, beyond the one test run of the
    // lookup of old runtimes (on the Java 8 runtime, its current version).
    const char* taken;
    std::vector<std::string> testedBeyond;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class FiveRuntimeMachine : public ::testing::TestWithParam<RangeCase> {};

TEST_P(FiveRuntimeMachine, StartsOnlyTheRuntimesWhoseVersionMayFit) {
    const RangeCase& c = GetParam();
    ScratchDirectory scratch;
    TestRegistry registry;
    JavaHome javaHome("");
    writeFile(scratch.file("jinstall.log"), "");
    writeFile(scratch.file("TestJvm.class"), "placeholder class");
    std::string root = scratch.file("rt");
    for (const InstalledRuntime& runtime : FiveRuntimes) {
        std::string home = joinNative(root, runtime.id);
        layFakeJvm(joinNative(home, "bin"), "java.exe", runtime.version);
        writeFile(joinNative(home, "release"),
                  std::string("IMPLEMENTOR=\"Vendor\"\nJAVA_VERSION=\"") + runtime.version + "\"\n");
    }
    registerFiveRuntimes(registry, root);

    PathText command("java.exe");
    PathText found;
    pnd::JvmRegistryLookup search;
    std::string windows = scratch.file("windows");
    bool result = search.search(windows.c_str(), pnd::VersionRange(c.required, c.min, c.max),
                                "JRE", command, found);
    std::string log = logText(scratch);

    EXPECT_EQ(*c.taken != '\0', result) << log;
    if (result)
        EXPECT_EQ(joinNative(root, c.taken) + "\\bin\\java.exe", found.c_str());
    // The lookup of old runtimes keeps its one test run, on the JRE key's current version.
    EXPECT_EQ(1u, pnd::testing::readFakeJvmTestRuns(joinNative(joinNative(root, "1.8"), "bin")).size())
        << log;
    std::vector<std::string> tested;
    for (const InstalledRuntime& runtime : FiveRuntimes) {
        size_t runs =
            pnd::testing::readFakeJvmTestRuns(joinNative(joinNative(root, runtime.id), "bin")).size();
        if (std::string(runtime.id) == "1.8") continue;
        EXPECT_GE(1u, runs) << runtime.id << "\n" << log;
        if (runs) tested.push_back(runtime.id);
    }
    EXPECT_EQ(c.testedBeyond, tested) << log;
    // The newest runtime, looked at first, says why it was not started: its
    // known version, and that it does not fit, without being tried.
    bool newSearchRan = std::string(c.taken) != "1.8";
    if (newSearchRan && std::find(tested.begin(), tested.end(), "21") == tested.end()) {
        std::string newest = joinNative(root, "21");
        EXPECT_NE(std::string::npos, log.find("found version 21.0.1\ncurrent runtime in " +
                                              newest + " fits: false\n"))
            << log;
        EXPECT_EQ(std::string::npos, log.find("trying current runtime in " + newest)) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, FiveRuntimeMachine,
    ::testing::Values(
        RangeCase{"Only17", "", "17", "17", "17", {"17"}},
        RangeCase{"Only11", "", "11", "11", "11", {"11"}},
        RangeCase{"Only9", "", "9", "9", "9", {"9"}},
        RangeCase{"NineThroughEleven", "", "9", "11", "11", {"11"}},
        RangeCase{"ElevenAndAbove", "", "11", "", "21", {"21"}},
        RangeCase{"TwentyOne", "", "21", "", "21", {"21"}},
        RangeCase{"Required17", "17", "", "", "17", {"17"}},
        RangeCase{"Required17Update9", "17.0.9", "", "", "17", {"17"}},
        RangeCase{"FamilyOf17ButNoneAsNew", "", "17.0.10", "17.0.99", "", {}},
        RangeCase{"NoneBetween12And16", "", "12", "16", "", {}},
        // The lookup of old runtimes takes the Java 8 runtime itself.
        RangeCase{"UpTo11", "", "", "11", "1.8", {}},
        RangeCase{"Only8", "", "1.8", "1.8", "1.8", {}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

}  // namespace
