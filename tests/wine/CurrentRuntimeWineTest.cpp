// The search of today's runtimes in whole runs under Wine, on the real
// registry in both of its views: stand-in runtimes registered where current
// installers register them (the 32-bit view through Wow6432Node, which the
// 64-bit build reads as its other view), or named by JAVA_HOME. Each case
// checks which runtime started the installer, the trace's lines in order, and
// that the run left the registry and the Windows directory as they were.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "../unit/RunTestSupport.h"
#include "run/Installation.h"
#include "support/BoxRecorder.h"
#include "support/Environment.h"
#include "support/FakeJvm.h"
#include "support/TestRegistry.h"

namespace fs = std::filesystem;

namespace pnd {
namespace testing {
namespace {

// A stand-in runtime of the case, laid at <scratch>\rt\<id>.
struct Runtime {
    // Serves as the directory name under rt, as the mark "{A}" that expand() replaces with that
    // directory's path, and as the value that Case::taken is compared with.
    std::string id;
    std::string reported;  // what its test-class run reports; "" fails the run
    std::string release;   // JAVA_VERSION of its release file; "" writes none
};

// A registry value; "{A}" in the value stands for runtime A's home, and
// %PNDTEST_RT% in an expandable one for the directory of all of them.
struct Entry {
    Hive hive;
    std::string key;
    std::string name;
    std::string value;
    // Plain text is the default, so an entry gives a fifth value only when the type itself
    // matters, as in ExpandableHome and NumberAndBytesAreNoHome.
    ValueType type = ValueType::Text;
};

// The cases fill this by position, so a new member in the middle shifts the meaning of every
// initialiser after it. Several cases leave `lines` empty there and set it afterwards.
struct Case {
    const char* name;
    std::string control;  // lines after the common ones
    std::vector<Runtime> runtimes;
    std::vector<Entry> registry;
    std::string javaHome;  // "{A}" etc., or "" for none
    // An empty value also changes what the test demands of the run: it must then return false and
    // show exactly one message box, where otherwise it returns true and shows none.
    std::string taken;     // the runtime that starts the installer, "" for none
    // Lines of jinstall.log, in this order (others may lie between them).
    std::vector<std::string> lines;
    // Texts that may stand nowhere in the trace, not even as part of a line; `lines`, by contrast,
    // are compared with whole lines.
    std::vector<std::string> absent;
    // Keys the lookup of old runtimes may write when it takes a runtime.
    std::vector<std::string> registered;
};

// GoogleTest finds this by overload lookup and prints the case's name in a failure, not a dump of
// the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Hive LM = Hive::LocalMachine;
const Hive CU = Hive::CurrentUser;
const std::string Software = "SOFTWARE\\";
const std::string Other = "SOFTWARE\\Wow6432Node\\";
// The line that opens the search. Cases that must not search at all list it under `absent`.
const std::string Searching = "Looking for current Java runtimes";
// The trace names a key without Wow6432Node and gives the view in parentheses after it, so this
// beginning serves the expected lines of both views.
const std::string InMachine = "runtime home in HKEY_LOCAL_MACHINE\\SOFTWARE\\";

// ------------------------------------------------------------ snapshots

const char* hiveName(HKEY hive) {
    if (hive == HKEY_LOCAL_MACHINE) return "HKLM";
    if (hive == HKEY_CURRENT_USER) return "HKCU";
    return "HKCR";
}

// Appends the key itself, then its values, then its subkeys by recursion. A key that does not
// exist adds nothing, so one that a run creates or deletes shows up as a difference between two
// snapshots even when it holds no values.
void dumpTree(HKEY hive, const std::string& path, std::vector<std::string>& out) {
    HKEY key;
    if (RegOpenKeyExA(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    std::string prefix = std::string(hiveName(hive)) + "\\" + path;
    out.push_back(prefix);
    for (DWORD i = 0;; ++i) {
        // A value name may have 16,383 characters, so this holds the longest one and its
        // terminator.
        char name[16384];
        // Both lengths are set anew on each pass, because the call replaces the buffer size with
        // the length it found; a short name would otherwise leave too little room for the next
        // one.
        DWORD nameLength = sizeof name;
        BYTE data[4096];
        DWORD dataLength = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(key, i, name, &nameLength, NULL, &type, data, &dataLength) !=
            ERROR_SUCCESS)
            break;
        // The type number stands before the data, so a value rewritten with the same bytes but
        // another type counts as a change. The data is taken by length, which keeps the zero bytes
        // inside it.
        out.push_back(prefix + " " + name + "=" + std::to_string(type) + ":" +
                      std::string((const char*)data, dataLength));
    }
    // The names are gathered first and the key is closed before the recursion, so only one handle
    // is open at a time however deep the tree goes.
    std::vector<std::string> children;
    for (DWORD i = 0;; ++i) {
        // A key name has at most 255 characters, which leaves room here for the terminator.
        char name[256];
        DWORD nameLength = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameLength, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        children.push_back(name);
    }
    RegCloseKey(key);
    for (const std::string& child : children) dumpTree(hive, path + "\\" + child, out);
}

// Every key that the search reads and that a registration writes, in both views.
std::vector<std::string> registrySnapshot(const std::vector<std::string>& leftOut) {
    // The order is fixed by the loops and by the registry's own enumeration, so two snapshots of
    // an unchanged registry compare equal as plain vectors.
    std::vector<std::string> out;
    for (const char* view : {"SOFTWARE\\", "SOFTWARE\\Wow6432Node\\"}) {
        for (const char* root : {"JavaSoft", "Eclipse Adoptium", "Eclipse Foundation",
                                 "AdoptOpenJDK", "Microsoft\\JDK", "Azul Systems",
                                 "Amazon Corretto", "BellSoft", "Semeru", "SapMachine",
                                 "Netscape", "Microsoft\\Code Store Database"}) {
            dumpTree(HKEY_LOCAL_MACHINE, std::string(view) + root, out);
            dumpTree(HKEY_CURRENT_USER, std::string(view) + root, out);
        }
    }
    for (const char* key : {"CLSID\\{8AD9C840-044E-11D1-B3E9-00805F499D93}",
                            "JavaSoft.JavaBeansBridge", "JavaSoft.JavaBeansBridge.1"})
        dumpTree(HKEY_CLASSES_ROOT, key, out);
    // Drops what the case allows the run to write. The comparison is by prefix:
    // "SOFTWARE\JavaSoft\Java Runtime Environment" removes that key, its values and everything
    // below it, while its parent SOFTWARE\JavaSoft and the Wow6432Node copy stay under watch.
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const std::string& line) {
                                 for (const std::string& key : leftOut)
                                     if (line.rfind("HKLM\\" + key, 0) == 0) return true;
                                 return false;
                             }),
              out.end());
    return out;
}

// Names, sizes and times of the Windows directory and its System folder.
std::vector<std::string> windowsDirectorySnapshot() {
    char windows[MAX_PATH];
    UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    std::vector<std::string> out;
    // On a buffer that is too small the call returns the size it needs, not an error, so a length
    // at or above the buffer's size means that no path was written.
    if (length == 0 || length >= sizeof windows) return out;
    for (std::string directory : {std::string(windows), std::string(windows) + "\\System"}) {
        WIN32_FIND_DATAA entry;
        HANDLE scan = FindFirstFileA((directory + "\\*").c_str(), &entry);
        // A folder that cannot be listed is passed over, and the other one is still recorded.
        if (scan == INVALID_HANDLE_VALUE) continue;
        do {
            // The size and the last write time reveal a file that was rewritten under its old
            // name.
            out.push_back(directory + "\\" + entry.cFileName + " " +
                          std::to_string(entry.nFileSizeLow) + " " +
                          std::to_string(entry.ftLastWriteTime.dwLowDateTime) + " " +
                          std::to_string(entry.ftLastWriteTime.dwHighDateTime));
        } while (FindNextFileA(scan, &entry));
        FindClose(scan);
    }
    // FindFirstFile promises no order of names, so the list is sorted to make two snapshots
    // comparable.
    std::sort(out.begin(), out.end());
    return out;
}

// Splits at line feeds and drops one carriage return before each. "a\r\n\r\nb" gives "a", "" and
// "b"; a line feed at the very end adds no empty line, and a last line without one still counts.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// ------------------------------------------------------------ the cases

const char* const CommonControl =
    "jvmName=JRE\n"
    "jvmCommandName=java\n"
    "jvmClasspathSwitch=-cp\n"
    "loaderClasspath=install.jar\n"
    "loaderJavaCommand=SampleInstaller\n";

// A runtime registered by a current JDK installer: JavaSoft\JDK\<version>.
std::vector<Entry> jdkKey(const std::string& view, const std::string& version,
                          const std::string& home) {
    // The version is only the name of the key. It may be shorter than what the runtime reports:
    // VersionOutOfRange registers "1.8" for a runtime whose release file says 1.8.0_391.
    return {{LM, view + "JavaSoft\\JDK", "CurrentVersion", version},
            {LM, view + "JavaSoft\\JDK\\" + version, "JavaHome", home}};
}

// The first list is taken by value, so it can be extended here without touching the caller's.
std::vector<Entry> joined(std::vector<Entry> a, const std::vector<Entry>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The lines of one candidate proven and taken.
std::vector<std::string> taken(const std::string& placeLine, const std::string& version) {
    // The home is fixed as {A}, so this suits only cases in which runtime A wins. `version` is the
    // one known before the runtime is started, from its release file or else from the key's name,
    // and may be shorter than the version its test run reports.
    return {Searching,
            placeLine,
            "trying current runtime in {A}, version " + version,
            "testing  {A}\\bin\\java.exe",  // the label ends with a blank
            "test jvm ok: true",
            "current runtime in {A} fits: true",
            "Found current Java runtime: {A}\\bin\\java.exe",
            "Found correct version of JVM: {A}\\bin\\java.exe",
            "jvm home dir {A}"};
}

// A vendor's own key: 17.0.2 in the given view, its home `value` under `name`.
Case vendorCase(const char* caseName, const std::string& view, const std::string& key,
                const std::string& name, const std::string& viewName, const std::string& value) {
    Case c{caseName, "jvmMinVersion=11\n", {{"A", "17.0.2", "17.0.2"}},
           {{LM, view + key, name, value}}, "", "A", {}, {}, {}};
    // The expected line ends in {A} without a backslash even when `value` has one, so these cases
    // also check that the search trims it.
    c.lines = taken(InMachine + key + " (" + viewName + " view): {A}", "17.0.2");
    return c;
}

std::vector<Case> cases() {
    std::vector<Case> all;
    {
        // An old runtime of the other bitness: the lookup of old runtimes reads
        // only its own view.
        Case c{"OldKeyInTheOtherView", "jvmMinVersion=1.1\n", {{"A", "1.8.0_391", ""}},
               {{LM, Other + "JavaSoft\\Java Runtime Environment", "CurrentVersion", "1.8"},
                {LM, Other + "JavaSoft\\Java Runtime Environment\\1.8", "JavaHome", "{A}"},
                {LM, Other + "JavaSoft\\Java Runtime Environment\\1.8", "MicroVersion", "0"},
                {LM, Other + "JavaSoft\\Java Runtime Environment\\1.8.0_391", "JavaHome", "{A}"}},
               "", "A", {}, {}, {}};
        // There is no release file, so the version known before the test run is the "1.8" of the
        // key's name.
        c.lines = taken(InMachine + "JavaSoft\\Java Runtime Environment\\1.8 (32-bit view): {A}",
                        "1.8");
        // The lookup of old runtimes comes first and has to fail before the search begins, so its
        // line goes in front of "Looking for current Java runtimes".
        c.lines.insert(c.lines.begin(), "Java Plugin registry entry had correct jvm info: false");
        // After the insertion above, index 3 lies behind the 1.8 key's line and before "trying".
        // Both keys name the same home, and both are reported before that home is tried, as
        // version 1.8.
        c.lines.insert(c.lines.begin() + 3, InMachine +
                       "JavaSoft\\Java Runtime Environment\\1.8.0_391 (32-bit view): {A}");
        all.push_back(c);
    }
    {
        Case c{"JdkInTheOwnView", "jvmMinVersion=1.1\n", {{"A", "17.0.2", "17.0.2"}},
               jdkKey(Software, "17.0.2", "{A}"), "", "A", {}, {}, {}};
        c.lines = taken(InMachine + "JavaSoft\\JDK\\17.0.2 (64-bit view): {A}", "17.0.2");
        all.push_back(c);
    }
    {
        Case c{"JdkInTheOtherView", "jvmMinVersion=1.1\n", {{"A", "17.0.2", ""}},
               jdkKey(Other, "17.0.2", "{A}"), "", "A", {}, {}, {}};
        c.lines = taken(InMachine + "JavaSoft\\JDK\\17.0.2 (32-bit view): {A}", "17.0.2");
        all.push_back(c);
    }
    {
        // Only the version's own key is written, without a CurrentVersion beside it, so the search
        // has to find the key by listing its parent.
        Case c{"JreInTheUsersHive", "jvmMinVersion=11\n", {{"A", "21.0.1", ""}},
               {{CU, Software + "JavaSoft\\JRE\\21.0.1", "JavaHome", "{A}"}}, "", "A", {}, {}, {}};
        c.lines = taken("runtime home in HKEY_CURRENT_USER\\SOFTWARE\\JavaSoft\\JRE\\21.0.1 "
                        "(64-bit view): {A}",
                        "21.0.1");
        all.push_back(c);
    }
    // The vendors' own keys, in both views; the MSI installers write the home
    // with a trailing backslash.
    all.push_back(vendorCase("EclipseAdoptiumJdk", Software,
                             "Eclipse Adoptium\\JDK\\17.0.2.8\\hotspot\\MSI", "Path", "64-bit",
                             "{A}\\"));
    all.push_back(vendorCase("EclipseAdoptiumJre", Other,
                             "Eclipse Adoptium\\JRE\\17.0.2.8\\hotspot\\MSI", "Path", "32-bit",
                             "{A}\\"));
    all.push_back(vendorCase("EclipseFoundationJdk", Software,
                             "Eclipse Foundation\\JDK\\17.0.2.8\\hotspot\\MSI", "Path", "64-bit",
                             "{A}\\"));
    all.push_back(vendorCase("AdoptOpenJdkJdk", Other,
                             "AdoptOpenJDK\\JDK\\17.0.2.8\\openj9\\MSI", "Path", "32-bit",
                             "{A}\\"));
    all.push_back(vendorCase("AdoptOpenJdkJre", Software,
                             "AdoptOpenJDK\\JRE\\17.0.2.8\\hotspot\\MSI", "Path", "64-bit",
                             "{A}\\"));
    all.push_back(vendorCase("MicrosoftJdk", Software,
                             "Microsoft\\JDK\\17.0.2.8\\hotspot\\MSI", "Path", "64-bit", "{A}\\"));
    all.push_back(vendorCase("AzulZulu", Other, "Azul Systems\\Zulu\\zulu-17",
                             "InstallationPath", "32-bit", "{A}\\"));
    all.push_back(vendorCase("AmazonCorretto", Software, "Amazon Corretto\\JDK\\17.0.2.8.1",
                             "InstallationPath", "64-bit", "{A}"));
    all.push_back(vendorCase("BellSoftLiberica", Other,
                             "BellSoft\\Liberica\\JDK\\17.0.2+9\\x64", "InstallationPath",
                             "32-bit", "{A}"));
    all.push_back(vendorCase("Semeru", Software, "Semeru\\JDK\\17.0.2.8\\openj9\\MSI", "Path",
                             "64-bit", "{A}\\"));
    {
        // Nothing is registered here, so the environment variable is the only way to the runtime.
        // Its trailing backslash must be gone in the trace.
        Case c{"OnlyJavaHome", "jvmMinVersion=11\n", {{"A", "17.0.2", "17.0.2"}}, {}, "{A}\\",
               "A", {}, {}, {}};
        c.lines = taken("runtime home in JAVA_HOME: {A}", "17.0.2");
        all.push_back(c);
    }
    {
        // Tried newest first: the older one is never run.
        Case c{"NewerFitsOlderDoesNot", "jvmMinVersion=11\n",
               {{"A", "17.0.2", "17.0.2"}, {"B", "1.8.0_391", ""}},
               joined(jdkKey(Software, "17.0.2", "{A}"),
                      {{LM, Other + "JavaSoft\\Java Runtime Environment\\1.8.0_391", "JavaHome",
                        "{B}"}}),
               "", "A", {}, {"trying current runtime in {B}"}, {}};
        c.lines = {Searching, "trying current runtime in {A}, version 17.0.2",
                   "current runtime in {A} fits: true"};
        all.push_back(c);
    }
    {
        // With 11 as both minimum and maximum, 11.0.2 fits because a bound is compared only as far
        // as it goes, while 17.0.2 exceeds the maximum.
        Case c{"OlderFitsNewerDoesNot", "jvmMinVersion=11\njvmMaxVersion=11\n",
               {{"A", "17.0.2", "17.0.2"}, {"B", "11.0.2", "11.0.2"}},
               joined(jdkKey(Other, "11.0.2", "{B}"), jdkKey(Software, "17.0.2", "{A}")), "",
               "B", {}, {}, {}};
        // The newer one's known version cannot fit: it is not started.
        c.lines = {Searching,
                   "found version 17.0.2",
                   "current runtime in {A} fits: false",
                   "trying current runtime in {B}, version 11.0.2",
                   "current runtime in {B} fits: true",
                   "Found correct version of JVM: {B}\\bin\\java.exe"};
        c.absent = {"testing  {A}", "trying current runtime in {A}"};
        all.push_back(c);
    }
    {
        // The newest one's test run writes nothing, as a broken runtime's would.
        Case c{"NewerProofFails", "jvmMinVersion=11\n",
               {{"A", "", "21"}, {"B", "17.0.2", ""}},
               joined(jdkKey(Software, "21", "{A}"),
                      {{LM, Software + "Azul Systems\\Zulu\\zulu-17", "InstallationPath",
                        "{B}"}}),
               "", "B", {}, {}, {}};
        // Version 21 passes the range and is tried first, but its test run leaves no result, so
        // the search has to go on to the next one. B has no release file, and its 17 comes from
        // the key name zulu-17.
        c.lines = {Searching,
                   "trying current runtime in {A}, version 21",
                   "Unable to open jvmGood.txt",
                   "current runtime in {A} fits: false",
                   "trying current runtime in {B}, version 17",
                   "current runtime in {B} fits: true",
                   "Found correct version of JVM: {B}\\bin\\java.exe"};
        all.push_back(c);
    }
    {
        // The key says 1.8, but the release file's 1.8.0_391 is what the trace reports. Its first
        // part, 1, is below 11, so the runtime is refused without a test run and the installation
        // fails.
        Case c{"VersionOutOfRange", "jvmMinVersion=11\n", {{"A", "1.8.0_391", "1.8.0_391"}},
               jdkKey(Software, "1.8", "{A}"), "", "", {},
               {"Found current Java runtime:", "testing  {A}", "trying current runtime in {A}"},
               {}};
        c.lines = {Searching,
                   "found version 1.8.0_391",
                   "current runtime in {A} fits: false",
                   "No current Java runtime fits",
                   "Correct version of JVM was not found in common locations"};
        all.push_back(c);
    }
    {
        // expand() replaces only marks in braces, so the percent signs reach the registry as they
        // are and the search itself must resolve the variable.
        Case c{"ExpandableHome", "jvmMinVersion=11\n", {{"A", "17.0.2", "17.0.2"}},
               {{LM, Other + "JavaSoft\\JDK\\17.0.2", "JavaHome", "%PNDTEST_RT%\\A",
                 ValueType::ExpandableText}},
               "", "A", {}, {}, {}};
        c.lines = taken(InMachine + "JavaSoft\\JDK\\17.0.2 (32-bit view): {A}", "17.0.2");
        all.push_back(c);
    }
    {
        // A number and bytes are no home, though the bytes spell a newer one:
        // the vendor's next value names the home.
        const std::string corretto = Other + "Amazon Corretto\\17";
        // B is the newer one, so it would be tried first if its bytes were read as a home. The
        // bare "{B}" under `absent` bars its path from the whole trace.
        Case c{"NumberAndBytesAreNoHome", "jvmMinVersion=11\n",
               {{"A", "17.0.2", "17.0.2"}, {"B", "21", "21"}},
               {{LM, corretto, "JavaHome", "17", ValueType::Number},
                {LM, corretto, "InstallationPath", "{B}", ValueType::Bytes},
                {LM, corretto, "Path", "{A}"}},
               "", "A", {}, {"{B}"}, {}};
        c.lines = taken(InMachine + "Amazon Corretto\\17 (32-bit view): {A}", "17.0.2");
        all.push_back(c);
    }
    {
        // The quotes are part of the variable's value and must not appear in the home that the
        // trace reports.
        Case c{"QuotedJavaHome", "jvmMinVersion=11\n", {{"A", "17.0.2", "17.0.2"}}, {},
               "\"{A}\"", "A", {}, {}, {}};
        c.lines = taken("runtime home in JAVA_HOME: {A}", "17.0.2");
        all.push_back(c);
    }
    // The runtime fits, is registered and is named by JAVA_HOME as well, so only the switch can be
    // the reason that none is taken.
    all.push_back(Case{"SearchSwitchedOff", "jvmMinVersion=11\nsearchForJvm=no\n",
                       {{"A", "17.0.2", "17.0.2"}}, jdkKey(Software, "17.0.2", "{A}"), "{A}",
                       "", {"Search for JVM: no"}, {Searching, "JRE registry entry"}, {}});
    // Here too the runtime would fit and could be found in two ways. The expected line shows that
    // the plug-in's registry entry was looked up, and the absent ones that neither the JRE entry
    // nor the search followed.
    all.push_back(Case{"PluginModeIsNotSearched",
                       "jvmMinVersion=11\njvmName=Java Plug-in\nappletUrl=page.html\n",
                       {{"A", "17.0.2", "17.0.2"}}, jdkKey(Software, "17.0.2", "{A}"), "{A}",
                       "", {"Java Plugin registry entry had correct jvm info: false"},
                       {Searching, "JRE registry entry"}, {}});
    {
        // A runtime of the lookup of old runtimes is taken as before; today's
        // runtime beside it is not even tried.
        const std::string runtimeKey = Software + "JavaSoft\\Java Runtime Environment";
        // B is both registered and named by JAVA_HOME, so it would be found if the search ran. The
        // key of the old runtime is left out of the snapshots because taking A may write there.
        Case c{"OldRuntimeFoundFirst", "jvmMinVersion=1.2\n",
               {{"A", "1.2.2", ""}, {"B", "17.0.2", "17.0.2"}},
               joined({{LM, runtimeKey, "CurrentVersion", "1.2"},
                       {LM, runtimeKey + "\\1.2", "JavaHome", "{A}"},
                       {LM, runtimeKey + "\\1.2", "MicroVersion", "2"}},
                      jdkKey(Software, "17.0.2", "{B}")),
               "{B}", "A", {"JRE registry entry had correct jvm info: true",
                            "Found correct version of JVM: {A}\\bin\\java.exe"},
               {Searching, "testing  {B}"}, {runtimeKey}};
        all.push_back(c);
    }
    return all;
}

// ------------------------------------------------------------ the test

class CurrentRuntimeWine : public ::testing::TestWithParam<Case> {};

// The order matters: runtimes, registry, environment and files are laid first, then the snapshots
// are taken, then the installer runs, and only after it has ended are its trace, the starts and
// the second snapshots read.
TEST_P(CurrentRuntimeWine, TakesTheRightRuntimeAndChangesNothing) {
    const Case& c = GetParam();
    ScratchDirectory scratch;
    TestRegistry registry;
    std::map<std::string, std::string> homes;
    // Captures the map by reference, so it knows the homes added below. It may be used only after
    // that loop; before it, a mark would stay in the text unreplaced.
    auto expand = [&](std::string text) {
        for (const auto& home : homes) {
            std::string mark = "{" + home.first + "}";
            for (size_t at; (at = text.find(mark)) != std::string::npos;)
                text.replace(at, mark.size(), home.second);
        }
        return text;
    };
    for (const Runtime& runtime : c.runtimes) {
        std::string home = scratch.file("rt\\" + runtime.id);
        homes[runtime.id] = home;
        for (const char* name : {"java.exe", "javaw.exe"})
            layFakeJvm(home + "\\bin", name, runtime.reported);
        // The version is on the second line, in quotes and with a carriage return, so the reader
        // has to look for the name JAVA_VERSION and strip the rest.
        if (!runtime.release.empty())
            writeFile(home + "\\release", "IMPLEMENTOR=\"Test\"\r\nJAVA_VERSION=\"" +
                                              runtime.release + "\"\r\n");
    }
    // Has to be set before the run, as the home in ExpandableHome is resolved through it.
    ScopedVariable runtimesDirectory("PNDTEST_RT", scratch.file("rt"));
    for (const Entry& entry : c.registry)
        registry.setTyped(entry.hive, entry.key, entry.name, entry.type, expand(entry.value));
    // JAVA_HOME as the case gives it, absent when it gives none.
    const std::string javaHome = expand(c.javaHome);
    // A null pointer removes the variable for the test. A JAVA_HOME of the machine itself would
    // otherwise add a runtime that the case knows nothing of.
    ScopedVariable javaHomeSetting("JAVA_HOME", javaHome.empty() ? nullptr : &javaHome);
    writeFile(scratch.file("pnd.control"), std::string(CommonControl) + c.control);
    writeFile(scratch.file("TestJvm.class"), "placeholder class");
    writeFile(scratch.file("install.jar"), "installer archive");
    writeFile(scratch.file("page.html"), "<html></html>");
    // The user's own trace: it outlives the run.
    writeFile(scratch.file("jinstall.log"), "");

    // Taken after the case's own entries are written, so that any difference later comes from the
    // run alone.
    std::vector<std::string> registryBefore = registrySnapshot(c.registered);
    std::vector<std::string> windowsBefore = windowsDirectorySnapshot();
    bool result;
    std::vector<RecordedBox> boxes;
    {
        // Declared before the installation and so destroyed after it: boxes are still recorded
        // while the installation is being torn down. The list is copied out because it is needed
        // after the recorder is gone.
        BoxRecorder recorder;
        Installation run;
        result = run.runInstallation(false, "");
        boxes = recorder.boxes();
    }

    std::vector<std::string> log = linesOf(logLines(scratch.file("jinstall.log")));
    std::string trace;
    for (const std::string& line : log) trace += line + "\n";
    if (c.taken.empty()) {
        EXPECT_FALSE(result) << trace;
        // Stops the test here when there is no box, since the next line reads the first one. Only
        // the beginning of its text is compared.
        ASSERT_EQ(1u, boxes.size()) << trace;
        EXPECT_EQ(0u, boxes[0].text.find("The correct version of the "));
    } else {
        EXPECT_TRUE(result) << trace;
        // GoogleTest evaluates the streamed message only when the check fails, so boxes[0] is not
        // read while the list is empty.
        EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    }
    for (const auto& home : homes) {
        // Test runs must not count as starts here: in NewerProofFails runtime A is tested, and its
        // list still has to be empty.
        std::vector<FakeJvmStart> starts = readFakeJvmStarts(home.second + "\\bin");
        if (home.first != c.taken) {
            EXPECT_TRUE(starts.empty()) << home.first << " started\n" << trace;
            continue;
        }
        ASSERT_EQ(1u, starts.size()) << trace;
        EXPECT_EQ("java.exe -cp install.jar SampleInstaller", starts[0].commandLine);
        std::string slashed = home.second;
        // The properties file is expected with forward slashes, as a backslash is an escape
        // character in Java properties: rt\A becomes rt/A.
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        EXPECT_EQ("nativeJvmHomeDir=" + slashed + "\r\nnativeJvmInstalled=false\r\n",
                  starts[0].nativeProperties);
    }

    size_t at = 0;
    for (const std::string& wanted : c.lines) {
        std::string line = expand(wanted);
        // Each search begins behind the last match, which enforces the order and keeps one line of
        // the trace from satisfying two expected ones.
        auto found = std::find(log.begin() + (long)at, log.end(), line);
        // Has to end the test, not just record a failure: with nothing found, the next starting
        // position would lie beyond the end of the log.
        ASSERT_NE(log.end(), found) << "missing, or out of order: " << line << "\n" << trace;
        at = (size_t)(found - log.begin()) + 1;
    }
    for (const std::string& unwanted : c.absent)
        EXPECT_EQ(std::string::npos, trace.find(expand(unwanted))) << unwanted << "\n" << trace;

    EXPECT_EQ(registryBefore, registrySnapshot(c.registered));
    EXPECT_EQ(windowsBefore, windowsDirectorySnapshot());
}

// The generator turns each case's name into part of the test's name, so names must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CurrentRuntimeWine, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace testing
}  // namespace pnd
