// The registry lookup against a seeded registry (the host's registry file,
// or the real registry under Wine): which keys and families are tried, in
// which order, with which trace lines, and what is accepted.
#include "jvm/JvmRegistryLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

using pnd::PathText;
using pnd::testing::Hive;
using pnd::testing::joinNative;
using pnd::testing::layFakeJvm;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::TestRegistry;
using pnd::testing::withoutTimestamps;
using pnd::testing::writeFile;
using pnd::testing::RuntimeKey;
using pnd::testing::KitKey;
using pnd::testing::PluginKey;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The trace of one base key in which no subkey exists: the current version
// is missing, the configured family is tried, then each family of the walk.
std::string emptyKeyLog(const std::string& key, const std::string& family,
                        const std::vector<std::string>& walk) {
    // With nothing under the key the log has one line for the key itself, one for the configured
    // family, two per walk step and one closing line. An empty family still gets its line, which
    // then ends in the backslash after the key.
    std::string log = "no such registry entry " + key + "\n";
    log += "no such registry entry " + key + "\\" + family + "\n";
    for (const std::string& step : walk) {
        log += "looking for jvm version  " + step + "\n";
        log += "no such registry entry " + key + "\\" + step + "\n";
    }
    return log + "unable to find a compatible Jvm\n";
}

// Joins the traces of the runtime, kit and plug-in keys, each followed by its own verdict line.
// Since callers compare this with the whole log, it fixes the order of the keys as well as the
// wording.
std::string allKeysLog(const std::string& family, const std::vector<std::string>& walk) {
    return emptyKeyLog(RuntimeKey, family, walk) +
           "JRE registry entry had correct jvm info: false\n" +
           emptyKeyLog(KitKey, family, walk) +
           "JDK registry entry had correct jvm info: false\n" +
           emptyKeyLog(PluginKey, family, walk) +
           "Java Plugin registry entry had correct jvm info: false\n";
}

// Holds std::string copies, because the PathText objects that the lookup fills are locals of
// lookUp and are gone when it returns.
struct Lookup {
    bool found;
    std::string foundJvm;
    std::string command;
};

// Runs one full lookup. An empty required, min or max stands for a bound that is not given. The
// command goes in as a PathText and is read back after the call, so a test can see whether the
// lookup changed it.
Lookup lookUp(const ScratchDirectory& scratch, const char* required, const char* min,
              const char* max, const char* name, const char* command = "java.exe") {
    PathText commandName(command);
    PathText found;
    pnd::JvmRegistryLookup lookup;
    std::string windows = scratch.file("windows");
    bool result = lookup.lookupAll(windows.c_str(), pnd::VersionRange(required, min, max), name,
                                   commandName, found);
    return Lookup{result, found.c_str(), commandName.c_str()};
}

class JvmLookup : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(scratch.file("jinstall.log"), "");
        writeFile(scratch.file("TestJvm.class"), "placeholder class");
    }
    // A stand-in JVM at home\bin\java.exe registered under `key` as `family`.
    std::string registerJvm(const std::string& key, const std::string& family,
                            const std::string& micro, const std::string& version,
                            const std::string& homeValue = "JavaHome") {
        std::string home = scratch.file("jvm-" + family + "-" + version);
        layFakeJvm(joinNative(home, "bin"), "java.exe", version);
        // The runtime library that the registration names.
        std::string classic = joinNative(joinNative(home, "bin"), "classic");
        std::filesystem::create_directories(classic);
        writeFile(joinNative(classic, "jvm.dll"), "jvm");
        registry.set(Hive::LocalMachine, key + "\\" + family, homeValue, home);
        if (!micro.empty()) registry.set(Hive::LocalMachine, key + "\\" + family, "MicroVersion", micro);
        return home;
    }

    // Declared before the registry, so it is destroyed after it.
    ScratchDirectory scratch;
    TestRegistry registry;
};

}  // namespace

// ------------------------------------------------------------ families tried

struct WalkCase {
    // Also becomes the last part of the test's name, so it must be unique within the suite and
    // made of letters and digits.
    const char* title;
    const char* required;
    const char* min;
    const char* max;
    const char* family;  // of the required or minimum version
    // The families tried after the configured one, in order; empty when no walk is expected.
    std::vector<std::string> walk;
};

// GoogleTest calls this to print the parameter in its messages, so a failing case shows its title.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.title; }

// JvmLookup already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class JvmLookupWalk : public JvmLookup, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(JvmLookupWalk, TriesEachKeyAndFamilyInOrder) {
    const WalkCase& c = GetParam();
    // Nothing is seeded, so all three keys are gone through to the end, and the command name must
    // come back as it went in.
    Lookup result = lookUp(scratch, c.required, c.min, c.max, "JRE", "jre.exe");
    EXPECT_FALSE(result.found);
    EXPECT_EQ("jre.exe", result.command);
    EXPECT_EQ(allKeysLog(c.family, c.walk), logText(scratch, "jinstall.log"));
}

// Counts in tenths, both ends included, so that the carry falls out of the division: 19 gives
// "1.9", 20 gives "2.0" and 111 gives "11.1".
static std::vector<std::string> familiesFrom(int lower, int upper) {
    std::vector<std::string> families;
    for (int value = lower; value <= upper; ++value)
        families.push_back(std::to_string(value / 10) + "." + std::to_string(value % 10));
    return families;
}

// A walk that is empty because the minimum lies above the maximum still leaves the one try of the
// configured family, here 1.6. Without any bounds the configured family is empty and the walk has
// sixteen steps, 0.0 to 1.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, JvmLookupWalk,
    ::testing::Values(
        // A required version tries its family only: no walk.
        WalkCase{"Required", "1.2.2", "1.1", "1.3", "1.2", {}},
        // A range walks from the minimum's family to the maximum's, so the
        // minimum's family is tried twice.
        WalkCase{"Range", "", "1.1.8", "1.3", "1.1", {"1.1", "1.2", "1.3"}},
        WalkCase{"EmptyMaxEndsAtOnePointFive", "", "1.4", "", "1.4", {"1.4", "1.5"}},
        WalkCase{"NoBoundsStartAtZero", "", "", "", "", familiesFrom(0, 15)},
        WalkCase{"LowerAboveUpperNoWalk", "", "1.6", "1.3", "1.6", {}},
        // After 1.9 comes 2.0.
        WalkCase{"MinorNineCarries", "", "1.8", "2.1", "1.8", {"1.8", "1.9", "2.0", "2.1"}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.title; });

// A maximum of twenty 9s would walk about a million families per key, two
// log lines each: the walk stops 100 families past its first and says so.
TEST_F(JvmLookup, WalkStopsAHundredFamiliesPastItsStartAndSaysSo) {
    // The maximum has twenty digits, more than a 64-bit integer can hold, so this also covers a
    // bound that cannot be converted exactly.
    Lookup result = lookUp(scratch, "", "1.1", "99999999999999999999", "JRE", "jre.exe");
    EXPECT_FALSE(result.found);
    // From 11 to 111 is 101 families, 1.1 to 11.1: the first one and a hundred more.
    std::string keyLog = emptyKeyLog(RuntimeKey, "1.1", familiesFrom(11, 111));
    const std::string end = "unable to find a compatible Jvm\n";
    // The stop notice comes after the last family and before the key's closing line, so it is
    // inserted ahead of the text that emptyKeyLog put at the end.
    keyLog.insert(keyLog.size() - end.size(), "stopped looking for jvm versions after 11.1\n");
    std::string log = logText(scratch, "jinstall.log");
    // Position 0 means that the log begins with the runtime key's trace. The other two keys are
    // covered by the line count below.
    EXPECT_EQ(0u, log.find(keyLog + "JRE registry entry had correct jvm info: false\n")) << log;
    // Three keys with 101 families at two lines each make 606 lines. Each key adds five more: the
    // missing key, the configured family, the stop notice, the closing line and the verdict. The
    // total is 621.
    EXPECT_EQ(3u * 101u * 2u + 3u * 5u, (size_t)std::count(log.begin(), log.end(), '\n')) << log;
}

// ------------------------------------------------------------ accepted candidates

TEST_F(JvmLookup, CurrentVersionAcceptedFirst) {
    registry.set(Hive::LocalMachine, RuntimeKey, "CurrentVersion", "1.3");
    std::string home = registerJvm(RuntimeKey, "1.3", "1", "1.3.1");

    Lookup result = lookUp(scratch, "", "1.2", "", "JRE");
    ASSERT_TRUE(result.found);
    EXPECT_EQ(home + "\\bin\\java.exe", result.foundJvm);
    EXPECT_EQ("java.exe", result.command);
    std::string log = logText(scratch, "jinstall.log");
    EXPECT_EQ("testing  " + home + "\\bin\\java.exe\ntest jvm launched ok: true\n"
              "test jvm ok: true\nruntime library: " + pnd::testing::lower(home) +
                  "\\bin\\classic\\jvm.dll\nJRE registry entry had correct jvm info: true\n",
              log);
}

TEST_F(JvmLookup, RejectedCurrentVersionFallsToTheWalk) {
    // The current version leads to 1.4.0, which is above the maximum of 1.3, so it is tested and
    // turned down before the families are tried.
    registry.set(Hive::LocalMachine, RuntimeKey, "CurrentVersion", "1.4");
    std::string newer = registerJvm(RuntimeKey, "1.4", "0", "1.4.0");
    std::string older = registerJvm(RuntimeKey, "1.2", "2", "1.2.2");

    Lookup result = lookUp(scratch, "", "1.1.8", "1.3", "JRE");
    ASSERT_TRUE(result.found);
    EXPECT_EQ(older + "\\bin\\java.exe", result.foundJvm);
    std::string log = logText(scratch, "jinstall.log");
    EXPECT_TRUE(contains(log, "testing  " + newer + "\\bin\\java.exe\n"));
    EXPECT_TRUE(contains(log, "found version 1.4.0\nJvm isn't installed properly.\n"));
    // Family 1.1 appears twice, once as the family of the minimum 1.1.8 and once as the first step
    // of the walk. The walk then reaches 1.2, where the older JVM is.
    EXPECT_TRUE(contains(log, "no such registry entry " + RuntimeKey + "\\1.1\n"
                              "looking for jvm version  1.1\n"
                              "no such registry entry " + RuntimeKey + "\\1.1\n"
                              "looking for jvm version  1.2\n"
                              "testing  " + older));
    // The walk ends at the accepted 1.2 although the maximum would allow 1.3, and the kit key is
    // not consulted.
    EXPECT_FALSE(contains(log, "looking for jvm version  1.3"));
    EXPECT_FALSE(contains(log, "JDK registry entry"));
    // The accepted family was configured with its micro part: 1.2.2.
    std::string micro;
    EXPECT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey + "\\1.2", "MicroVersion", &micro));
    EXPECT_EQ("2", micro);
}

// A JVM registered only under a later key is found there, after the earlier
// keys said no, in this order.
struct LaterKeyCase {
    const char* title;
    std::string key;
    const char* homeValue;  // the value that names the home under that key
    const char* required;
    const char* min;
    const char* name;
    std::vector<std::string> verdicts;  // in the order the log gives them
    // Log text that must not appear, such as the verdict of a key behind the accepted one.
    std::vector<std::string> absent;
};

void PrintTo(const LaterKeyCase& c, std::ostream* out) { *out << c.title; }

class JvmLookupLaterKey : public JvmLookup, public ::testing::WithParamInterface<LaterKeyCase> {};

TEST_P(JvmLookupLaterKey, IsFoundAfterTheEarlierKeysSaidNo) {
    const LaterKeyCase& c = GetParam();
    registry.set(Hive::LocalMachine, c.key, "CurrentVersion", "1.2");
    std::string home = registerJvm(c.key, "1.2", "2", "1.2.2", c.homeValue);

    Lookup result = lookUp(scratch, c.required, c.min, "", c.name);
    ASSERT_TRUE(result.found);
    EXPECT_EQ(home + "\\bin\\java.exe", result.foundJvm);
    std::string log = logText(scratch, "jinstall.log");
    // npos means that no verdict has been seen yet, so the first one has nothing to be compared
    // with.
    size_t previous = std::string::npos;
    for (const std::string& verdict : c.verdicts) {
        size_t at = log.find(verdict);
        // An ASSERT, because the position is used for the order check and must be a real one by
        // then.
        ASSERT_NE(std::string::npos, at) << verdict << log;
        if (previous != std::string::npos) EXPECT_LT(previous, at) << verdict << log;
        previous = at;
    }
    for (const std::string& line : c.absent) EXPECT_FALSE(contains(log, line)) << line;
}

// The name "JDK" does not skip the runtime key: its verdict still comes first. The plug-in case
// has nothing to list as absent, since no key follows it.
INSTANTIATE_TEST_SUITE_P(
    Keys, JvmLookupLaterKey,
    ::testing::Values(
        LaterKeyCase{"DevelopmentKitAfterRuntime", KitKey, "JavaHome", "1.2.2", "", "JDK",
                     {"JRE registry entry had correct jvm info: false\n",
                      "JDK registry entry had correct jvm info: true\n"},
                     {"Java Plugin registry entry"}},
        LaterKeyCase{"PluginKeyIsTheLastResort", PluginKey, "Home", "", "1.2", "JRE",
                     {"JRE registry entry had correct jvm info: false\n",
                      "JDK registry entry had correct jvm info: false\n",
                      "Java Plugin registry entry had correct jvm info: true\n"},
                     {}}),
    [](const ::testing::TestParamInfo<LaterKeyCase>& info) { return std::string(info.param.title); });

TEST_F(JvmLookup, PluginModeInAnyCaseLooksOnlyAtThePluginKey) {
    // A good runtime that plug-in mode must not look at.
    registry.set(Hive::LocalMachine, RuntimeKey, "CurrentVersion", "1.2");
    registerJvm(RuntimeKey, "1.2", "2", "1.2.2");
    for (const char* name : {"Java Plug-in", "java plug-in", "JAVA PLUG-IN", "jAvA pLuG-In"}) {
        // The log is emptied for each spelling, as the comparison below takes the whole file and
        // would otherwise include the previous round.
        writeFile(scratch.file("jinstall.log"), "");
        Lookup result = lookUp(scratch, "", "1.2", "", name, "jre.exe");
        EXPECT_FALSE(result.found) << name;
        EXPECT_EQ("jre.exe", result.command) << name;
        // The plug-in key is unseeded, so the minimum 1.2 with no maximum walks 1.2 to 1.5 there.
        // The runtime's 1.2.2 would satisfy the same request, so a look at that key would change
        // both the result and the log.
        EXPECT_EQ(emptyKeyLog(PluginKey, "1.2", {"1.2", "1.3", "1.4", "1.5"}) +
                      "Java Plugin registry entry had correct jvm info: false\n",
                  logText(scratch, "jinstall.log"))
            << name;
    }
}

struct PluginMicroCase {
    const char* required;
    const char* min;
    const char* versionText;
};

// This suite is instantiated without a name generator, so its tests are numbered; the printed
// bounds tell which case failed.
void PrintTo(const PluginMicroCase& c, std::ostream* os) {
    *os << "req=" << c.required << " min=" << c.min;
}

class JvmLookupPluginMicro : public JvmLookup,
                             public ::testing::WithParamInterface<PluginMicroCase> {};

// Without a test class only the registry's version text is judged; a maximum
// below every version makes the text visible in the trace.
TEST_P(JvmLookupPluginMicro, MicroPartComesFromTheConfiguredVersion) {
    const PluginMicroCase& c = GetParam();
    std::remove(scratch.file("TestJvm.class").c_str());
    registry.set(Hive::LocalMachine, PluginKey, "CurrentVersion", "1.2");
    // The empty micro leaves MicroVersion out, which leads to the "no known minor version" line.
    registerJvm(PluginKey, "1.2", "", "1.2.2", "Home");

    Lookup result = lookUp(scratch, c.required, c.min, "1.1", "Java Plug-in");
    EXPECT_FALSE(result.found);
    std::string log = logText(scratch, "jinstall.log");
    // The family in the text comes from the registry and the micro part from the required or
    // minimum version, with 0 if that has none. A required 1.3.1 against the registered 1.2
    // therefore reads 1.2.1.
    EXPECT_TRUE(contains(log, "no known minor version for " + PluginKey + "\n"
                              "found version " + c.versionText + "\n"
                              "incorrect jvm version " + c.versionText + "\n"))
        << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, JvmLookupPluginMicro,
                         ::testing::Values(PluginMicroCase{"", "1.2.2", "1.2.2"},
                                           PluginMicroCase{"", "1.2", "1.2.0"},
                                           PluginMicroCase{"1.3", "", "1.2.0"},
                                           PluginMicroCase{"1.3.1", "", "1.2.1"}));

TEST_F(JvmLookup, SubkeyWithoutHomeStillProbes) {
    registry.set(Hive::LocalMachine, RuntimeKey, "CurrentVersion", "1.2");
    // The subkey exists but has neither JavaHome nor Home.
    registry.set(Hive::LocalMachine, RuntimeKey + "\\1.2", "MicroVersion", "2");

    Lookup result = lookUp(scratch, "1.2.2", "", "", "JRE");
    EXPECT_FALSE(result.found);
    std::string log = logText(scratch, "jinstall.log");
    // The empty home gives "\java.exe" as the first candidate.
    EXPECT_EQ(0u, log.find("no home directory for jvm \n"));
    // The path is filled in although the lookup failed, so it means something only together with a
    // true result.
    EXPECT_EQ("\\bin\\java.exe", result.foundJvm);
}

TEST_F(JvmLookup, HomeValueNamedHomeServesToo) {
    registry.set(Hive::LocalMachine, RuntimeKey, "CurrentVersion", "1.2");
    // registerJvm writes a single home value, so JavaHome is absent here and the runtime key has
    // to be served by Home alone.
    std::string home = registerJvm(RuntimeKey, "1.2", "2", "1.2.2", "Home");
    Lookup result = lookUp(scratch, "1.2.2", "", "", "JRE");
    ASSERT_TRUE(result.found);
    EXPECT_EQ(home + "\\bin\\java.exe", result.foundJvm);
}

TEST_F(JvmLookup, LongRegistryTextIsCutTo259) {
    std::string longFamily(300, '7');
    registry.set(Hive::LocalMachine, RuntimeKey, "CurrentVersion", longFamily);
    lookUp(scratch, "1.2", "", "", "JRE");
    std::string log = logText(scratch, "jinstall.log");
    // The newline directly after the 259 sevens makes the check exact: a longer or shorter cut
    // would not match.
    std::string expected = "no such registry entry " + RuntimeKey + "\\" + std::string(259, '7') + "\n";
    EXPECT_EQ(expected, log.substr(0, expected.size()));
}

// A key with families but no CurrentVersion goes on with the configured
// family, as a key whose current version was rejected does.
TEST_F(JvmLookup, KeyWithoutCurrentVersionTriesTheConfiguredFamily) {
    std::string home = registerJvm(RuntimeKey, "1.2", "2", "1.2.2");

    Lookup result = lookUp(scratch, "", "1.2", "1.3", "JRE");
    ASSERT_TRUE(result.found);
    EXPECT_EQ(home + "\\bin\\java.exe", result.foundJvm);
    EXPECT_EQ("no current version " + RuntimeKey + "\ntesting  " + home +
                  "\\bin\\java.exe\ntest jvm launched ok: true\ntest jvm ok: true\n"
                  "runtime library: " + pnd::testing::lower(home) + "\\bin\\classic\\jvm.dll\n"
                  "JRE registry entry had correct jvm info: true\n",
              logText(scratch, "jinstall.log"));
    // The registration gave the key the family it was found in.
    std::string current;
    EXPECT_TRUE(registry.get(Hive::LocalMachine, RuntimeKey, "CurrentVersion", &current));
    EXPECT_EQ("1.2", current);
}
