// Configuration and registration of a chosen JVM, read back from the registry
// (the host's registry file, or the real registry under Wine): the version
// keys, the 1.1 launcher copies, and in Java Plug-in mode the browser pieces,
// the COM class, the distribution unit and the user's settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/Component.h"
#include "jvm/PluginRegistration.h"
#include "jvm/RuntimeRegistration.h"
#include "platform/platform.h"
#include "support/BoxRecorder.h"
#include "support/FakeJvm.h"
#include "support/Scratch.h"
#include "support/TestRegistry.h"
#include "util/FileHelpers.h"

namespace fs = std::filesystem;
using pnd::PathText;
using pnd::testing::BoxRecorder;
using pnd::testing::fileExistsOnDisk;
using pnd::testing::Hive;
using pnd::testing::lower;
using pnd::testing::joinNative;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;
using pnd::testing::TestRegistry;
using pnd::testing::withoutTimestamps;
using pnd::testing::writeFile;
using pnd::testing::RuntimeKey;
using pnd::testing::KitKey;
using pnd::testing::PluginKey;

namespace {

// Read under the classes root. The GUID in it also ends UnitKey and is the value expected in the
// CLSID keys of both program names, so the three must change together.
const std::string ClassKey = "CLSID\\{8AD9C840-044E-11D1-B3E9-00805F499D93}";
const std::string UnitKey =
    "SOFTWARE\\Microsoft\\Code Store Database\\Distribution Units\\"
    "{8AD9C840-044E-11D1-B3E9-00805F499D93}";
const std::string UserKey = "Software\\JavaSoft\\Java Plugin";
const std::string NavigatorKey = "SOFTWARE\\Netscape\\Netscape Navigator";

// For traces where other lines may stand around the expected ones. Tests that know the whole log
// compare it for equality instead.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The runtime library a home of that kind keeps in bin\<kind>.
void layRuntimeLibrary(const std::string& home, const char* kind) {
    // The kind's directory has to exist before the file can be written. The tests check only the
    // registered path and never read the library back, so its contents don't matter.
    std::string directory = joinNative(joinNative(home, "bin"), kind);
    fs::create_directories(directory);
    writeFile(joinNative(directory, "jvm.dll"), "jvm");
}

// A directory name for a JVM home: with capitals where the file system ignores
// case, so that the registered lower-case home still names the same files.
std::string homeName(const char* name) {
#ifdef _WIN32
    return name;
#else
    return lower(name);
#endif
}

// Google Test builds a new fixture object for each test, so registry values, files and logs of one
// test are not seen through the members of the next. The plug-in and parameterised fixtures below
// all build on this one.
class JvmRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        // The trace file starts out empty, while errors.log is not created here. Tests can
        // therefore take the mere existence of errors.log as a sign that an error was reported.
        writeFile(scratch.file("jinstall.log"), "");
        windows = scratch.file("windows");
        // Stands in for the Windows directory, the target of the launcher copies. Its system
        // subdirectory is left to the tests that need it, so that others can check that this
        // directory stayed empty.
        fs::create_directories(windows);
    }

    // Reads one value back as text. The marker for an absent value keeps it apart from a value
    // that is present but empty, a difference that matters for the Plug-in's MicroVersion, which
    // must exist as "".
    std::string value(Hive hive, const std::string& key, const std::string& name) {
        std::string data;
        if (!registry.get(hive, key, name, &data)) return "<missing>";
        return data;
    }
    std::string machine(const std::string& key, const std::string& name) {
        return value(Hive::LocalMachine, key, name);
    }
    std::string classes(const std::string& key, const std::string& name) {
        return value(Hive::ClassesRoot, key, name);
    }

    // Members are constructed in this order and destroyed in reverse, so the scratch directory
    // exists before the registry object and outlives it.
    ScratchDirectory scratch;
    TestRegistry registry;
    // Empty until SetUp has run; a derived SetUp must call the base one before using it.
    std::string windows;
};

}  // namespace

// ------------------------------------------------------------ version keys

TEST_F(JvmRegistration, Runtime118CopiesItsLaunchers) {
#ifdef _WIN32
    std::string home = scratch.file("Program Files\\JavaSoft\\JRE1.1\\1.1.8");
#else
    // Spelled in lower case because the registration lower-cases the home, and on a case-sensitive
    // file system the result must still name the directory made here. The blank in the path is
    // part of the test.
    std::string home = scratch.file("program files/javasoft/jre1.1/1.1.8");
#endif
    std::string bin = joinNative(home, "bin");
    fs::create_directories(bin);
    writeFile(joinNative(bin, "jrew.exe"), "jrew launcher");
    writeFile(joinNative(bin, "jre.exe"), "jre launcher");
    writeFile(joinNative(bin, "msvcrt.dll"), "runtime library");
    // Holds no msvcrt.dll yet, so the runtime's own copy is expected to land here.
    fs::create_directories(joinNative(windows, "system"));

    // The command is passed in and may be replaced by configureJvm. Here jrew.exe exists in the
    // bin directory, so the name must come back unchanged.
    PathText command("jrew.exe");
    pnd::RuntimeRegistration installer;
    ASSERT_TRUE(installer.configureJvm("1.1.8", "JRE", command, home.c_str(), windows.c_str()));
    EXPECT_STREQ("jrew.exe", command.c_str());
    EXPECT_EQ("1.1", machine(RuntimeKey, "CurrentVersion"));
    EXPECT_EQ(lower(home), machine(RuntimeKey + "\\1.1", "JavaHome"));
    // The version is split into a family that names the key and a micro part stored in it: 1.1.8
    // gives the key 1.1 and the value 8.
    EXPECT_EQ("8", machine(RuntimeKey + "\\1.1", "MicroVersion"));
    EXPECT_EQ("<missing>", machine(RuntimeKey + "\\1.1", "RuntimeLib"));
    EXPECT_EQ("jrew launcher", readFile(joinNative(windows, "jrew.exe")));
    EXPECT_EQ("jre launcher", readFile(joinNative(windows, "jre.exe")));
    EXPECT_EQ("runtime library", readFile(joinNative(joinNative(windows, "system"), "msvcrt.dll")));
    // The kind "JRE" touches the runtime key alone; neither the kit nor the Plug-in may appear in
    // the registry.
    EXPECT_FALSE(registry.keyExists(Hive::LocalMachine, KitKey));
    EXPECT_FALSE(registry.keyExists(Hive::LocalMachine, PluginKey));
    // An empty trace shows that the three copies succeeded. It also shows that no runtime library
    // was looked for: this home has no jvm.dll, yet nothing is logged about it.
    EXPECT_EQ("", logText(scratch, "jinstall.log"));
}

// Every program of the machine uses the system's own C runtime: a 1.1
// runtime's copy only goes where the system directory has none. Its launchers
// replace older ones as before.
TEST_F(JvmRegistration, Runtime11KeepsTheSystemsOwnMsvcrtAndReplacesItsLaunchers) {
    std::string home = scratch.file("jre118");
    std::string bin = joinNative(home, "bin");
    fs::create_directories(bin);
    writeFile(joinNative(bin, "jrew.exe"), "jrew launcher");
    writeFile(joinNative(bin, "jre.exe"), "jre launcher");
    writeFile(joinNative(bin, "msvcrt.dll"), "the runtime's old library");
    std::string system = joinNative(windows, "system");
    fs::create_directories(system);
    // Source and target hold different text, so reading the target back tells which of the two
    // copies survived.
    writeFile(joinNative(system, "msvcrt.dll"), "the system's library");
    // Only jrew.exe has an older copy. The test thus covers both overwriting a launcher and
    // copying one to a place where there was none.
    writeFile(joinNative(windows, "jrew.exe"), "an older jrew");

    PathText command("jrew.exe");
    pnd::RuntimeRegistration installer;
    ASSERT_TRUE(installer.configureJvm("1.1.8", "JRE", command, home.c_str(), windows.c_str()));
    EXPECT_EQ("the system's library", readFile(joinNative(system, "msvcrt.dll")));
    EXPECT_EQ("jrew launcher", readFile(joinNative(windows, "jrew.exe")));
    EXPECT_EQ("jre launcher", readFile(joinNative(windows, "jre.exe")));
    // Leaving the system's library in place is a normal outcome and writes no trace line.
    EXPECT_EQ("", logText(scratch, "jinstall.log"));
}

// A launcher that can't be copied is not fatal: configureJvm still returns true and the other
// launcher is still copied.
TEST_F(JvmRegistration, MissingLauncherOfA11RuntimeOnlyLeavesLogLines) {
    std::string home = scratch.file("jre118");
    std::string bin = joinNative(home, "bin");
    fs::create_directories(bin);
    // The program named by the command has to exist in the home, or configureJvm would refuse the
    // home before any copy. That is why the command is jre.exe and the missing file is jrew.exe.
    writeFile(joinNative(bin, "jre.exe"), "jre launcher");

    PathText command("jre.exe");
    pnd::RuntimeRegistration installer;
    ASSERT_TRUE(installer.configureJvm("1.1.8", "JRE", command, home.c_str(), windows.c_str()));
    EXPECT_EQ("jre launcher", readFile(joinNative(windows, "jre.exe")));
    // jrew.exe is missing; msvcrt.dll is copied only when the runtime has one.
    std::string source = lower(home) + "\\bin\\jrew.exe";
    // The message shows the source under the lower-cased home but the target under the Windows
    // directory as it was passed in.
    std::string target = windows + "\\jrew.exe";
    // Equality, not a search, so the test also proves that the absent msvcrt.dll left no line of
    // its own.
    EXPECT_EQ("unable to copy file from " + source + "\n                      to " + target + "\n",
              logText(scratch, "jinstall.log"));
    EXPECT_FALSE(fileExistsOnDisk(joinNative(joinNative(windows, "system"), "msvcrt.dll")));
}

TEST_F(JvmRegistration, Runtime122JavawNamesItsRuntimeLibrary) {
    std::string home = scratch.file(homeName("JRE122"));
    fs::create_directories(joinNative(home, "bin"));
    // configureJvm looks for the program under the home before it registers anything, so the file
    // must be there.
    writeFile(joinNative(joinNative(home, "bin"), "javaw.exe"), "javaw");
    layRuntimeLibrary(home, "classic");

    PathText command("javaw.exe");
    pnd::RuntimeRegistration installer;
    ASSERT_TRUE(installer.configureJvm("1.2.2", "JRE", command, home.c_str(), windows.c_str()));
    EXPECT_EQ(lower(home) + "\\bin\\classic\\jvm.dll",
              machine(RuntimeKey + "\\1.2", "RuntimeLib"));
    EXPECT_EQ("2", machine(RuntimeKey + "\\1.2", "MicroVersion"));
    // The launcher copies belong to 1.1 runtimes. For 1.2.2 nothing at all may be put into the
    // Windows directory.
    EXPECT_TRUE(fs::is_empty(windows));
}

struct RuntimeLibCase {
    const char* program;
    const char* version;
    std::vector<const char*> libraries;  // the bin\<kind>\jvm.dll the home has
    // Null covers two situations that differ in the trace: a home without any library, and a
    // program or version for which none is looked up.
    const char* registered;              // the kind RuntimeLib names, or null for none
};

// Google Test finds this overload by argument type and uses it to describe the parameter, which
// would otherwise be printed as raw bytes.
void PrintTo(const RuntimeLibCase& c, std::ostream* os) {
    *os << c.program << " " << c.version << " with";
    for (const char* kind : c.libraries) *os << " " << kind;
}

class JvmRegistrationRuntimeLib : public JvmRegistration,
                                  public ::testing::WithParamInterface<RuntimeLibCase> {};

TEST_P(JvmRegistrationRuntimeLib, NamesTheLibraryTheHomeHasForJavaProgramsFrom12) {
    const RuntimeLibCase& c = GetParam();
    // registerRuntime is called directly, without configureJvm's search for the program, so the
    // home needs no launcher. In the row without libraries the directory isn't even created.
    std::string home = scratch.file("jvm");
    for (const char* kind : c.libraries) layRuntimeLibrary(home, kind);
    pnd::RuntimeRegistration installer;
    installer.windowsDirectory.set(windows.c_str());
    ASSERT_TRUE(installer.registerRuntime(c.version, "JRE", c.program, home.c_str(),
                                          windows.c_str()));
    PathText family;
    PathText micro;
    // RuntimeLib lies under the family's key, so the version is split here instead of adding the
    // family to each row of the table.
    pnd::splitVersion(c.version, family.buffer(), family.capacity(), micro.buffer(),
                      micro.capacity());
    // splitVersion wrote through the raw buffer, so the text object must be brought up to date
    // before c_str() is used. The micro part isn't read afterwards and needs no such call.
    family.sync();
    std::string runtimeLib = machine(RuntimeKey + "\\" + family.c_str(), "RuntimeLib");
    std::string trace = logText(scratch, "jinstall.log");
    // A registered library must show up both in the registry and, with the same path, in the
    // trace.
    if (c.registered) {
        std::string library = lower(home) + "\\bin\\" + c.registered + "\\jvm.dll";
        EXPECT_EQ(library, runtimeLib);
        EXPECT_TRUE(contains(trace, "runtime library: " + library + "\n")) << trace;
    } else {
        EXPECT_EQ("<missing>", runtimeLib);
    }
    // A home without one says so in the trace.
    bool none = c.libraries.empty();
    // The condition is what the home has, not what was registered. The jre.exe row has a classic
    // library and gets no RuntimeLib, but it must not produce this line either.
    EXPECT_EQ(none, contains(trace, "RuntimeLib not written: " + lower(home) + "\n")) << trace;
}

// Versions are compared as text. 17.0.9 counts as later than 1.2 because "7" sorts after ".",
// while 1.10 counts as earlier because "1" sorts before "2" in the third place, so that row gets
// no library. The 1.3 row has both classic and client and must choose classic, since the
// client-first order starts at 1.4.
INSTANTIATE_TEST_SUITE_P(
    Cases, JvmRegistrationRuntimeLib,
    ::testing::Values(RuntimeLibCase{"javaw.exe", "1.2.2", {"classic"}, "classic"},
                      RuntimeLibCase{"java.exe", "1.3", {"classic", "client"}, "classic"},
                      // Runtimes from 1.4 on: client first, else server.
                      RuntimeLibCase{"javaw.exe", "1.8.0_391", {"client", "server"}, "client"},
                      RuntimeLibCase{"javaw.exe", "17.0.9", {"server"}, "server"},
                      RuntimeLibCase{"java.exe", "1.6.0", {"server"}, "server"},
                      // A home without one: nothing is named, the trace says so.
                      RuntimeLibCase{"javaw.exe", "1.8.0", {}, nullptr},
                      RuntimeLibCase{"jre.exe", "1.2.2", {"classic"}, nullptr},
                      RuntimeLibCase{"jrew.exe", "1.3.1", {"classic"}, nullptr},
                      RuntimeLibCase{"java.exe", "1.1.8", {"classic"}, nullptr},
                      // "java" is tested with its case, the family as text.
                      RuntimeLibCase{"Java.exe", "1.2.2", {"classic"}, nullptr},
                      RuntimeLibCase{"java.exe", "1.10.1", {"client"}, nullptr}));

// The values before and after are families such as 1.2, while the version to register is a full
// one such as 1.2.2.
struct CurrentVersionCase {
    const char* present;  // null: no value before
    const char* version;
    const char* after;
};

void PrintTo(const CurrentVersionCase& c, std::ostream* os) { *os << "present=" << (c.present ? c.present : "none") << " version=" << c.version; }

class JvmRegistrationCurrentVersion
    : public JvmRegistration,
      public ::testing::WithParamInterface<CurrentVersionCase> {};

// CurrentVersion names the highest family registered, so installing an older runtime next to a
// newer one must not take the newer one's place.
TEST_P(JvmRegistrationCurrentVersion, RaisedButNeverLowered) {
    const CurrentVersionCase& c = GetParam();
    // With null the value is left out entirely, which is not the same as setting it to an empty
    // text.
    if (c.present) registry.set(Hive::LocalMachine, RuntimeKey, "CurrentVersion", c.present);
    pnd::RuntimeRegistration installer;
    installer.windowsDirectory.set(windows.c_str());
    std::string home = scratch.file("jvm");
    ASSERT_TRUE(installer.registerRuntime(c.version, "JRE", "javaw.exe", home.c_str(),
                                          windows.c_str()));
    // The call succeeds in each row, including the one where the existing value wins; keeping the
    // higher family isn't an error.
    EXPECT_EQ(c.after, machine(RuntimeKey, "CurrentVersion"));
}

// In order: 1.1.8 leaves 1.2 alone, 1.2.2 raises 1.1 to 1.2, a first runtime sets its own family,
// and 1.3.1 over 1.3 changes nothing because the families are equal.
INSTANTIATE_TEST_SUITE_P(Cases, JvmRegistrationCurrentVersion,
                         ::testing::Values(CurrentVersionCase{"1.2", "1.1.8", "1.2"},
                                           CurrentVersionCase{"1.1", "1.2.2", "1.2"},
                                           CurrentVersionCase{nullptr, "1.3.0", "1.3"},
                                           CurrentVersionCase{"1.3", "1.3.1", "1.3"}));

struct RegisteredHomeCase {
    const char* home;
    const char* registered;
};

// Slashes in the printed name: test names must not carry backslashes.
void PrintTo(const RegisteredHomeCase& c, std::ostream* os) {
    // Only the printed form changes; the test itself passes the home with its backslashes.
    for (const char* p = c.home; *p; ++p) *os << (*p == '\\' ? '/' : *p);
}

class JvmRegistrationHome : public JvmRegistration,
                            public ::testing::WithParamInterface<RegisteredHomeCase> {};

// The homes are plain text and need not exist on the machine: the registered form is worked out
// from the string.
TEST_P(JvmRegistrationHome, LowerCaseWithoutBinDirectory) {
    const RegisteredHomeCase& c = GetParam();
    pnd::RuntimeRegistration installer;
    ASSERT_TRUE(installer.registerRuntime("1.2.2", "JRE", "javaw.exe", c.home, windows.c_str()));
    EXPECT_EQ(c.registered, machine(RuntimeKey + "\\1.2", "JavaHome"));
}

// The home is lower-cased and cut before a "bin" directory, whatever its case and whatever follows
// it: C:\JDK\BIN\x loses both \BIN and \x and becomes c:\jdk. A home without such a directory is
// just lower-cased.
INSTANTIATE_TEST_SUITE_P(
    Cases, JvmRegistrationHome,
    ::testing::Values(
        RegisteredHomeCase{"C:\\jdk1.2\\bin", "c:\\jdk1.2"},
        RegisteredHomeCase{"C:\\Program Files\\JavaSoft\\JRE\\1.2",
                           "c:\\program files\\javasoft\\jre\\1.2"},
        RegisteredHomeCase{"C:\\JDK\\BIN\\x", "c:\\jdk"},
        // Only a whole "bin" directory ends the home.
        RegisteredHomeCase{"C:\\Binaries\\jre", "c:\\binaries\\jre"}));

// A kit also serves as a runtime when its program is java.exe, so the same home goes under both
// keys. The kind is given in lower case here and in capitals in the next test, and both must be
// recognised.
TEST_F(JvmRegistration, KitWithJavaProgramRegistersTheRuntimeToo) {
    pnd::RuntimeRegistration installer;
    std::string home = scratch.file("jdk");
    ASSERT_TRUE(installer.registerRuntime("1.2.2", "jdk", "java.exe", home.c_str(),
                                          windows.c_str()));
    EXPECT_EQ("1.2", machine(KitKey, "CurrentVersion"));
    EXPECT_EQ(lower(home), machine(KitKey + "\\1.2", "JavaHome"));
    EXPECT_EQ("1.2", machine(RuntimeKey, "CurrentVersion"));
    EXPECT_EQ(lower(home), machine(RuntimeKey + "\\1.2", "JavaHome"));
}

// The counterpart of the test above: the same version and kind, but with vm.exe as program the
// runtime key must not even be created.
TEST_F(JvmRegistration, KitWithOtherProgramRegistersOnlyTheKit) {
    pnd::RuntimeRegistration installer;
    std::string home = scratch.file("jdk");
    ASSERT_TRUE(installer.registerRuntime("1.2.2", "JDK", "vm.exe", home.c_str(),
                                          windows.c_str()));
    EXPECT_EQ("2", machine(KitKey + "\\1.2", "MicroVersion"));
    EXPECT_FALSE(registry.keyExists(Hive::LocalMachine, RuntimeKey));
}

// An unknown kind isn't a failure. The call returns true, registers nothing and reports no error,
// although java.exe would count as a Java program for a kit.
TEST_F(JvmRegistration, OtherKindWritesNothing) {
    pnd::RuntimeRegistration installer;
    std::string home = scratch.file("vm");
    EXPECT_TRUE(installer.registerRuntime("1.2.2", "Other VM", "java.exe", home.c_str(),
                                          windows.c_str()));
    // Asking for the parent key covers whatever might have been written below it.
    EXPECT_FALSE(registry.keyExists(Hive::LocalMachine, "SOFTWARE\\JavaSoft"));
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("errors.log")));
}

// ------------------------------------------------------------ configureJvm

TEST_F(JvmRegistration, JreCommandBecomesJavawWithSemaphore) {
    // The semaphore is empty because its presence alone matters. With it, a jre.exe that is
    // missing from the home may be replaced by javaw.exe.
    writeFile(scratch.file("jinstall.sem"), "");
    std::string home = scratch.file("jre");
    fs::create_directories(joinNative(home, "bin"));
    writeFile(joinNative(joinNative(home, "bin"), "javaw.exe"), "javaw");
    layRuntimeLibrary(home, "classic");

    // The bin directory has no jre.exe, so the call can succeed only through the replacement, and
    // the new name must reach the caller through this object.
    PathText command("jre.exe");
    pnd::RuntimeRegistration installer;
    ASSERT_TRUE(installer.configureJvm("1.2.2", "JRE", command, home.c_str(), windows.c_str()));
    EXPECT_STREQ("javaw.exe", command.c_str());
    // The program name decides the runtime library.
    EXPECT_EQ(lower(home) + "\\bin\\classic\\jvm.dll",
              machine(RuntimeKey + "\\1.2", "RuntimeLib"));
}

TEST_F(JvmRegistration, NoProgramUnderTheHomeIsReported) {
    std::string home = scratch.file("jre");
    fs::create_directories(joinNative(home, "bin"));
    // javaw.exe stands in for jre.exe only while jinstall.sem exists.
    writeFile(joinNative(joinNative(home, "bin"), "javaw.exe"), "javaw");

    // Must exist before configureJvm runs, so that the error box is recorded.
    BoxRecorder boxes;
    PathText command("jre.exe");
    pnd::RuntimeRegistration installer;
    EXPECT_FALSE(installer.configureJvm("1.2.2", "JRE", command, home.c_str(), windows.c_str()));
    // After a refusal the caller still has the command it passed in.
    EXPECT_STREQ("jre.exe", command.c_str());
    // The message names the home as it was given, not in the lower-case form used for the
    // registry.
    EXPECT_EQ("Unable to install JVM in " + home + "\n", logText(scratch, "errors.log"));
    auto shown = boxes.boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Pindora Installer: Error", shown[0].caption);
    // The text ends with a suffix that depends on the language, so it is fetched for the
    // installer's own language instead of being written out.
    EXPECT_EQ(std::string("Unable to install JVM.") + pnd::errorBoxSuffix(installer.languageName()),
              shown[0].text);
    // The program is looked for before the first registry write, so a refused home leaves no
    // partial registration behind.
    EXPECT_FALSE(registry.keyExists(Hive::LocalMachine, "SOFTWARE\\JavaSoft"));
}

// ------------------------------------------------------------ Java Plug-in

class JvmRegistrationPlugin : public JvmRegistration {
protected:
    void SetUp() override {
        // Has to come first: it sets the Windows directory that the last line of this method
        // builds on.
        JvmRegistration::SetUp();
#ifdef _WIN32
        home = scratch.file("Program Files\\Plug-in 1.2");
#else
        home = scratch.file("program files/plug-in 1.2");
#endif
        bin = joinNative(home, "bin");
        fs::create_directories(bin);
        writeFile(joinNative(bin, "javaw.exe"), "javaw");
        // ActPanel.dll is not laid out here. Its copy is a required step of the Plug-in mode, and
        // the failure tests need it to be absent.
        writeFile(joinNative(bin, "beans.ocx"), "beans");
        // Written with a capital, unlike in the 1.1 tests. On a case-sensitive file system these
        // are two different directories, and each mode uses its own spelling.
        fs::create_directories(joinNative(windows, "System"));
    }

    // The directory as the registration spells it, with a backslash before bin on any platform. It
    // is also what installNetscapePlugin takes as its source.
    std::string registeredBin() { return lower(home) + "\\bin"; }

    // The bean control's path as the registration must write it.
    std::string beansControl() {
        char shortForm[261];
        std::string directory = registeredBin();
        // Where the platform can't give a short name the long form stays, so the expectation holds
        // on file systems with and without short names.
        if (pnd::platform::shortPathName(directory.c_str(), shortForm, sizeof shortForm))
            directory = shortForm;
        // Only the directory is shortened; the file name is added afterwards in its long form.
        return directory + "\\beans.ocx";
    }

    std::string home;
    std::string bin;
};

// The complete successful run in Plug-in mode. The five tables are read back one by one, and the
// trace shows that table 1 is written at the start and again at the end.
TEST_F(JvmRegistrationPlugin, WritesEveryTableInOrder) {
    // Without this file the copy into the System directory would fail, and none of the tables
    // after the first would be written.
    writeFile(joinNative(bin, "ActPanel.dll"), "act panel");
    layRuntimeLibrary(home, "classic");

    PathText command("javaw.exe");
    pnd::RuntimeRegistration installer;
    ASSERT_TRUE(installer.configureJvm("1.2.2", "Java Plug-in", command, home.c_str(),
                                       windows.c_str()));

    // Table 1, the Plug-in's own key: "Home" and an empty micro part.
    EXPECT_EQ("1.2", machine(PluginKey, "CurrentVersion"));
    EXPECT_EQ(lower(home), machine(PluginKey + "\\1.2", "Home"));
    EXPECT_EQ("<missing>", machine(PluginKey + "\\1.2", "JavaHome"));
    // The version is 1.2.2, yet its micro part 2 isn't stored. The value must be there and empty,
    // which is not what an absent one would give here.
    EXPECT_EQ("", machine(PluginKey + "\\1.2", "MicroVersion"));
    EXPECT_EQ(lower(home) + "\\bin\\classic\\jvm.dll", machine(PluginKey + "\\1.2", "RuntimeLib"));
    // The Windows System directory gets the panel.
    EXPECT_EQ("act panel", readFile(joinNative(joinNative(windows, "System"), "ActPanel.dll")));

    // Table 2.
    EXPECT_EQ("JavaBeansBridge Object", classes(ClassKey, ""));
    // This key and Programmable below carry nothing that is checked; being present is all that is
    // asked of them.
    EXPECT_TRUE(registry.keyExists(Hive::ClassesRoot, ClassKey + "\\Control"));
    // The control and the toolbox bitmap must name the same file, in the short form where there is
    // one.
    EXPECT_EQ(beansControl(), classes(ClassKey + "\\InprocServer32", ""));
    EXPECT_EQ("Apartment", classes(ClassKey + "\\InprocServer32", "ThreadingModel"));
    EXPECT_EQ("0", classes(ClassKey + "\\MiscStatus", ""));
    EXPECT_EQ("18833", classes(ClassKey + "\\MiscStatus\\1", ""));
    EXPECT_EQ("JavaSoft.JavaBeansBridge.1", classes(ClassKey + "\\ProgID", ""));
    EXPECT_TRUE(registry.keyExists(Hive::ClassesRoot, ClassKey + "\\Programmable"));
    EXPECT_EQ(beansControl(), classes(ClassKey + "\\ToolboxBitmap32", ""));
    EXPECT_EQ("{F9F89440-044F-11D1-B3E9-00805F499D93}", classes(ClassKey + "\\TypeLib", ""));
    EXPECT_EQ("1.2", classes(ClassKey + "\\Version", ""));
    EXPECT_EQ("JavaSoft.JavaBeansBridge", classes(ClassKey + "\\VersionIndependentProgID", ""));
#ifdef _WIN32
    // The short form holds no blank although the home lies under "Program Files".
    EXPECT_EQ(std::string::npos, classes(ClassKey + "\\InprocServer32", "").find(' '));
#endif

    // Table 3.
    EXPECT_EQ("MSICD", machine(UnitKey, "Installer"));
    EXPECT_TRUE(registry.keyExists(Hive::LocalMachine, UnitKey + "\\Contains"));
    EXPECT_EQ("1,1,0,0", machine(UnitKey + "\\InstalledVersion", ""));
    EXPECT_EQ("Tue, 09 Dec 1997 11:43:07 GMT", machine(UnitKey + "\\InstalledVersion", "LastModified"));
    pnd::LongText codebase;
    // Whether a download server is set depends on the configuration, so both outcomes are
    // accepted. CODEBASE and INF are written together or not at all.
    if (pnd::pluginCodebaseUrl(pnd::pluginDownloadServer(), codebase)) {
        EXPECT_EQ(codebase.c_str(), machine(UnitKey + "\\DownloadInformation", "CODEBASE"));
        EXPECT_EQ("C:\\WINNT\\Downloaded Program Files\\jinstall.inf",
                  machine(UnitKey + "\\DownloadInformation", "INF"));
    } else {
        EXPECT_EQ("<missing>", machine(UnitKey + "\\DownloadInformation", "CODEBASE"));
        EXPECT_EQ("<missing>", machine(UnitKey + "\\DownloadInformation", "INF"));
        // The library line is expected twice, once for the Plug-in's key and once for the runtime
        // key. The server message between them fixes the order: distribution unit after the first,
        // before the second.
        std::string library = "runtime library: " + lower(home) + "\\bin\\classic\\jvm.dll\n";
        EXPECT_EQ(library + "no Java Plug-in download server set: CODEBASE and INF not written\n" +
                      library,
                  logText(scratch, "jinstall.log"));
    }

    // Table 4.
    EXPECT_EQ("JavaBeansBridge Object", classes("JavaSoft.JavaBeansBridge", ""));
    EXPECT_EQ("{8AD9C840-044E-11D1-B3E9-00805F499D93}",
              classes("JavaSoft.JavaBeansBridge\\CLSID", ""));
    EXPECT_EQ("JavaSoft.JavaBeansBridge.1", classes("JavaSoft.JavaBeansBridge\\CurVer", ""));
    EXPECT_EQ("JavaBeansBridge Object", classes("JavaSoft.JavaBeansBridge.1", ""));
    EXPECT_EQ("{8AD9C840-044E-11D1-B3E9-00805F499D93}",
              classes("JavaSoft.JavaBeansBridge.1\\CLSID", ""));

    // Table 5.
    const char* settings[][2] = {{"Java Runtime", "Default"}, {"Debug Mode", "0"},
                                 {"Debug Port", "2502"},      {"JIT Enabled", "1"},
                                 {"JIT path", "symcjit"}};
    // The name of the setting is added to a failure, since one line checks all five.
    for (auto& setting : settings)
        EXPECT_EQ(setting[1], value(Hive::CurrentUser, UserKey, setting[0])) << setting[0];

    // Table 1 again, for the runtime key, with the empty micro part too.
    EXPECT_EQ("1.2", machine(RuntimeKey, "CurrentVersion"));
    EXPECT_EQ(lower(home), machine(RuntimeKey + "\\1.2", "JavaHome"));
    EXPECT_EQ("", machine(RuntimeKey + "\\1.2", "MicroVersion"));
    // The file is not created by the fixture, so its absence means that no step reported an error.
    EXPECT_FALSE(fileExistsOnDisk(scratch.file("errors.log")));
}

TEST_F(JvmRegistrationPlugin, NavigatorGetsTheBrowserPlugin) {
    writeFile(joinNative(bin, "ActPanel.dll"), "act panel");
    writeFile(joinNative(bin, "NPJava32.dll"), "browser plug-in");
    std::string plugins = scratch.file("navigator plugins");
    fs::create_directories(plugins);
    // The version text is used unchanged as the name of the subkey, blank and brackets included.
    // The key in the next statement must therefore repeat it exactly.
    registry.set(Hive::LocalMachine, NavigatorKey, "CurrentVersion", "4.7 (en)");
    registry.set(Hive::LocalMachine, NavigatorKey + "\\4.7 (en)\\Main", "Plugins Directory",
                 plugins);

    pnd::RuntimeRegistration installer;
    // Runs the browser step alone, without the version keys and COM tables of a full
    // configuration.
    ASSERT_TRUE(pnd::PluginRegistration(installer).installNetscapePlugin(registeredBin().c_str()));
    EXPECT_EQ("browser plug-in", readFile(joinNative(plugins, "NPJava32.dll")));
}

// A machine without this browser is a normal case: the step reports success and leaves no trace
// line.
TEST_F(JvmRegistrationPlugin, WithoutNavigatorNothingIsCopied) {
    // A version without a Main key, and no version at all, both copy nothing.
    pnd::RuntimeRegistration installer;
    // First call: the registry has no CurrentVersion at all.
    EXPECT_TRUE(pnd::PluginRegistration(installer).installNetscapePlugin(registeredBin().c_str()));
    // From here on there is a version but no Main key below it, so the plug-ins directory is still
    // unknown.
    registry.set(Hive::LocalMachine, NavigatorKey, "CurrentVersion", "4.7 (en)");
    EXPECT_TRUE(pnd::PluginRegistration(installer).installNetscapePlugin(registeredBin().c_str()));
    EXPECT_EQ("", logText(scratch, "jinstall.log"));
}

struct PluginFailureCase {
    // Becomes part of the test's name, so it may hold only letters and digits.
    const char* title;
    bool navigator;     // Navigator with a plug-ins directory, without NPJava32.dll
    bool actPanel;      // ActPanel.dll in the bin directory
    const char* missing;  // the file whose copy fails
};

void PrintTo(const PluginFailureCase& c, std::ostream* os) { *os << c.title; }

class JvmRegistrationPluginFailure
    : public JvmRegistrationPlugin,
      public ::testing::WithParamInterface<PluginFailureCase> {};

// A failed copy stops the Plug-in configuration, and each of the two levels reports it: first the
// Plug-in step, then configureJvm, which returns false.
TEST_P(JvmRegistrationPluginFailure, TwoBoxesAndNothingOfTheComTables) {
    const PluginFailureCase& c = GetParam();
    std::string plugins = scratch.file("plugins");
    // Navigator is set up only in the row that wants the browser copy to fail. With it, the row
    // about ActPanel.dll would fail on NPJava32.dll too, as that file is never laid out here.
    if (c.navigator) {
        fs::create_directories(plugins);
        registry.set(Hive::LocalMachine, NavigatorKey, "CurrentVersion", "4.7");
        registry.set(Hive::LocalMachine, NavigatorKey + "\\4.7\\Main", "Plugins Directory",
                     plugins);
    }
    if (c.actPanel) writeFile(joinNative(bin, "ActPanel.dll"), "act panel");

    BoxRecorder boxes;
    PathText command("javaw.exe");
    pnd::RuntimeRegistration installer;
    EXPECT_FALSE(installer.configureJvm("1.2.2", "Java Plug-in", command, home.c_str(),
                                        windows.c_str()));

    std::string source = registeredBin() + "\\" + c.missing;
    // The target follows from the missing file: the browser plug-in goes to Navigator's directory,
    // the panel to the System directory.
    std::string target = std::string(c.navigator ? plugins : windows + "\\System") + "\\" +
                         c.missing;
    std::string log = logText(scratch, "jinstall.log");
    // The copy failure and the two messages it causes must follow each other directly. What the
    // trace holds before them is left open.
    EXPECT_TRUE(contains(log, "unable to copy file from " + source + "\n"
                              "                      to " + target + "\n"
                              "Unable to configure Java Plug-in\n"
                              "Unable to install JVM in " + home + "\n"))
        << log;
    // The error log gets the two messages but not the detail about the copy, which is only in the
    // trace.
    EXPECT_EQ("Unable to configure Java Plug-in\nUnable to install JVM in " + home + "\n",
              logText(scratch, "errors.log"));

    auto shown = boxes.boxes();
    // One box for each level, the inner failure first. Both carry the same language suffix.
    ASSERT_EQ(2u, shown.size());
    std::string suffix = pnd::errorBoxSuffix(installer.languageName());
    EXPECT_EQ("Pindora Installer: Error", shown[0].caption);
    EXPECT_EQ("Unable to configure JVM" + suffix, shown[0].text);
    EXPECT_EQ("Pindora Installer: Error", shown[1].caption);
    EXPECT_EQ("Unable to install JVM." + suffix, shown[1].text);

    // The Plug-in's version key was written before the failure and stays.
    EXPECT_EQ(lower(home), machine(PluginKey + "\\1.2", "Home"));
    // The copies come before the COM class, the distribution unit and the user's settings, so a
    // failure leaves none of these. The runtime key is missing as well because it is written last.
    EXPECT_FALSE(registry.keyExists(Hive::ClassesRoot, ClassKey));
    EXPECT_FALSE(registry.keyExists(Hive::LocalMachine, UnitKey));
    EXPECT_FALSE(registry.keyExists(Hive::ClassesRoot, "JavaSoft.JavaBeansBridge"));
    EXPECT_FALSE(registry.keyExists(Hive::CurrentUser, UserKey));
    EXPECT_FALSE(registry.keyExists(Hive::LocalMachine, RuntimeKey));
    EXPECT_STREQ("javaw.exe", command.c_str());
}

// The last argument names each test after its title; without it they would only be numbered.
INSTANTIATE_TEST_SUITE_P(
    Cases, JvmRegistrationPluginFailure,
    ::testing::Values(PluginFailureCase{"MissingActPanel", false, false, "ActPanel.dll"},
                      PluginFailureCase{"MissingBrowserPlugin", true, true, "NPJava32.dll"}),
    [](const ::testing::TestParamInfo<PluginFailureCase>& info) { return info.param.title; });

// ------------------------------------------------------------ the download server

TEST(JvmRegistrationCodebase, UrlOnTheConfiguredServer) {
    const struct {
        const char* server;
        const char* url;  // null: no URL
    } cases[] = {
        {"", nullptr},
        {"downloads.example.org", "http://downloads.example.org/products/plugin/1.1/jinstall-11-win32.cab"},
        {"http://downloads.example.org/", "http://downloads.example.org/products/plugin/1.1/jinstall-11-win32.cab"},
        {"https://mirror.example.org", "https://mirror.example.org/products/plugin/1.1/jinstall-11-win32.cab"},
        {"example.org:8080", "http://example.org:8080/products/plugin/1.1/jinstall-11-win32.cab"},
    };
    for (const auto& c : cases) {
        pnd::LongText url;
        EXPECT_EQ(c.url != nullptr, pnd::pluginCodebaseUrl(c.server, url)) << c.server;
        // On a refusal the output must be empty, so a caller that reads it anyway finds no
        // half-built address.
        EXPECT_STREQ(c.url ? c.url : "", url.c_str()) << c.server;
    }
    std::string tooLong(990, 'x');
    pnd::LongText url;
    EXPECT_FALSE(pnd::pluginCodebaseUrl(tooLong.c_str(), url));
    EXPECT_STREQ("", url.c_str());
}
