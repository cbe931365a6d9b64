// The JVM lookup where the host's own file system and registry file give the
// faults: a candidate path longer than a path buffer, and a registration
// that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "HostTestEnvironment.h"
#include "jvm/JvmProbe.h"
#include "jvm/JvmRegistryLookup.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"

namespace fs = std::filesystem;

namespace pnd {
namespace testing {
namespace {

// A candidate that does not fit its 260 characters is no candidate: it is
// skipped like a missing file, never tried in a cut form that could name
// another program ("...\bin\java.ex").
TEST(JvmLookupHost, ProbeSkipsACandidatePathOver260Characters) {
    for (size_t length : {260u, 261u}) {
        SCOPED_TRACE(length);
        ScratchDirectory scratch;
        writeFile(scratch.file("jinstall.log"), "");
        writeFile(scratch.file("TestJvm.class"), "placeholder class");
        // home\bin\java.exe is `length` characters long.
        std::string home = scratch.file("");
        home += std::string(length - home.size() - std::string("\\bin\\java.exe").size(), 'h');
        std::string bin = home + "/bin";
        fs::create_directories(bin);
        layFakeJvm(bin, length == 260 ? "java.exe" : "java.ex", "1.2.2");

        PathText command("java.exe");
        PathText found;
        JvmProbe probe;
        bool located =
            probe.locateJvmCommand(pnd::VersionRange("1.2", "", ""), home.c_str(), command, found);
        EXPECT_EQ(length == 260, located);
        EXPECT_EQ(length == 260, !readFakeJvmTestRuns(bin).empty());
    }
}

// A runtime that the probe accepts but that cannot be registered does not
// end the lookup: the next key is tried, with the command name the lookup
// started with, not the substitute the failed candidate had taken.
TEST(JvmLookupHost, FailedRegistrationMovesToTheNextKeyWithTheCommandNameRestored) {
    ScratchDirectory scratch;
    TestRegistry registry;
    std::string boxesPath = scratch.file("boxes.txt");
    ScopedVariable boxes("PND_HOST_BOXES", &boxesPath);
    writeFile(scratch.file("jinstall.log"), "");
    writeFile(scratch.file("TestJvm.class"), "placeholder class");
    const std::string runtimeKey = "SOFTWARE\\JavaSoft\\Java Runtime Environment";
    const std::string kitKey = "SOFTWARE\\JavaSoft\\Java Development Kit";
    const std::string pluginKey = "SOFTWARE\\JavaSoft\\Java Plugin";

    // The runtime key knows 1.2 only, with a home that holds no program.
    registry.set(Hive::LocalMachine, runtimeKey + "\\1.2", "JavaHome", scratch.file("empty"));
    // The development kit's 1.3 holds java.exe alone, which stands in for
    // jre.exe; registering it as a JRE needs a new key for 1.3.
    std::string kit = scratch.file("kit");
    layFakeJvm(kit + "/bin", "java.exe", "1.3.0");
    registry.set(Hive::LocalMachine, kitKey + "\\1.3", "JavaHome", kit);
    // The Plug-in's 1.2 holds both names and registers under the existing key.
    std::string plugin = scratch.file("plugin");
    layFakeJvm(plugin + "/bin", "jre.exe", "1.2.2");
    layFakeJvm(plugin + "/bin", "java.exe", "1.2.2");
    registry.set(Hive::LocalMachine, pluginKey + "\\1.2", "Home", plugin);
    // From here on the registry file cannot be written: it is replaced
    // through "<file>.new", which is now a directory.
    const char* registryFile = getenv("PND_HOST_REGISTRY");
    ASSERT_NE(nullptr, registryFile);
    struct Blocker {
        std::string path;
        ~Blocker() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } blocker{std::string(registryFile) + ".new"};
    ASSERT_EQ(0, mkdir(blocker.path.c_str(), 0755));

    PathText command("jre.exe");
    PathText found;
    JvmRegistryLookup lookup;
    std::string windows = scratch.file("windows");
    ASSERT_TRUE(lookup.lookupAll(windows.c_str(), pnd::VersionRange("", "1.2", "1.3"), "JRE",
                                 command, found));
    EXPECT_EQ(plugin + "\\bin\\jre.exe", found.c_str());
    EXPECT_STREQ("jre.exe", command.c_str());

    std::string log = logText(scratch, "jinstall.log");
    size_t kitFailed = log.find("Unable to install JVM in " + kit + "\n");
    size_t kitEntry = log.find("JDK registry entry had correct jvm info: false\n");
    size_t pluginEntry = log.find("Java Plugin registry entry had correct jvm info: true\n");
    ASSERT_NE(std::string::npos, kitFailed) << log;
    ASSERT_NE(std::string::npos, kitEntry) << log;
    ASSERT_NE(std::string::npos, pluginEntry) << log;
    EXPECT_LT(kitFailed, kitEntry);
    EXPECT_LT(kitEntry, pluginEntry);
    EXPECT_NE(std::string::npos, log.find("testing  " + kit + "\\bin\\java.exe\n")) << log;
}

}  // namespace
}  // namespace testing
}  // namespace pnd
