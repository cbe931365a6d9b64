// The platform probes on the host: the Windows family from PND_HOST_WINVER and
// the Windows directory from the host registry, PATH and the fall-backs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../unit/RunTestSupport.h"
#include "HostTestEnvironment.h"
#include "security/OsVersion.h"

namespace fs = std::filesystem;

namespace pnd {
namespace testing {
namespace {

// Checks how the Windows family is read from a packed version number and how the Windows directory
// is found from registry values, PATH, a fixed guess and finally the current directory. Most tests
// fill a case table, build a fresh ProbeFixture for each case, write the inputs through
// writeRegistry or setenv, and then call the probe on an Installation or OsVersion object. The
// directory tests set isNT by hand, because it selects which registry values and which directory
// name count. The trace file shows which source answered, so inputs must be in place before the
// probe runs.
struct RegValue {
    const char* key;  // below HKEY_LOCAL_MACHINE
    const char* name;
    std::string value;
};

const char* const NtKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
const char* const NtSetupKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SETUP";
const char* const Win9xSetupKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SETUP";

// Writes one section per value, so a key that holds several values has its header repeated. An
// empty list leaves just the REGEDIT4 header, a registry in which no source is found.
void writeRegistry(const std::string& path, const std::vector<RegValue>& values) {
    std::string text = "REGEDIT4\n\n";
    for (const RegValue& v : values)
        text += std::string("[HKEY_LOCAL_MACHINE\\") + v.key + "]\n\"" + v.name + "\"=\"" +
                registryText(v.value) + "\"\n\n";
    writeFile(path, text);
}

// A scratch directory with its own registry, version, PATH and trace.
struct ProbeFixture {
    // Members are built in declaration order and destroyed in reverse: dir comes first because the
    // paths derive from it, and registryPath precedes registry, which takes its address.
    ScratchDirectory dir;
    std::string registryPath = dir.file("registry.reg");
    ScopedVariable registry{"PND_HOST_REGISTRY", &registryPath};
    ScopedVariable boxes{"PND_HOST_BOXES", nullptr};
    // Environment names are case-sensitive on the host, so the three spellings are handled as
    // separate variables.
    ScopedVariable pathUpper{"PATH", nullptr};
    ScopedVariable pathLower{"path", nullptr};
    ScopedVariable pathMixed{"Path", nullptr};

    ProbeFixture() {
        boxesPath = dir.file("boxes.txt");
        // boxesPath is declared after boxes, so it could not be handed to that member's
        // initializer; the variable gets its value here instead.
        setenv("PND_HOST_BOXES", boxesPath.c_str(), 1);
        writeRegistry(registryPath, {});
        // The log starts out empty, so trace() returns just what the probe under test wrote.
        writeFile(dir.file("jinstall.log"), "");
    }
    std::string boxesPath;
    std::string trace() const { return logLines(dir.file("jinstall.log")); }
};

struct NtSourceCase {
    const char* name;
    std::vector<RegValue> values;
    std::string expected;
    // Without the line ending; the test appends it before comparing.
    std::string logLine;
};

// Each case drops or empties the sources ahead of the expected one while later ones stay filled,
// so a wrong order would return a different drive letter. The last case also fills the Windows 9x
// key, which must not win on NT.
TEST(PlatformProbeWindowsDirectory, NtSourcesInOrder) {
    const NtSourceCase cases[] = {
        {"SystemRoot first",
         {{NtKey, "SystemRoot", "C:\\WINNT"},
          {NtKey, "PathName", "D:\\PATHNAME"},
          {NtKey, "WinDir", "E:\\WINDIR"},
          {NtSetupKey, "WinDir", "F:\\SETUP"}},
         "C:\\WINNT", "got home directory from SystemRoot"},
        {"PathName second",
         {{NtKey, "PathName", "D:\\PathName"},
          {NtKey, "WinDir", "E:\\WINDIR"},
          {NtSetupKey, "WinDir", "F:\\SETUP"}},
         "D:\\PathName", "got home directory from PathName"},
        {"an empty SystemRoot is no source",
         {{NtKey, "SystemRoot", ""}, {NtKey, "WinDir", "E:\\WinDir"}},
         "E:\\WinDir", "got home directory from WinDir"},
        {"the setup key last",
         {{NtSetupKey, "WinDir", "F:\\Setup Dir"}, {Win9xSetupKey, "WinDir", "C:\\W95"}},
         "F:\\Setup Dir", "got home directory from Setup WinDir"},
    };
    for (const NtSourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeFixture f;
        writeRegistry(f.registryPath, c.values);
        Installation run;
        run.isNT = true;
        EXPECT_TRUE(run.findWindowsDirectory());
        EXPECT_STREQ(run.windowsDirectory.c_str(), c.expected.c_str());
        // Compares the whole trace, so an extra line from a second source or a fall-back would
        // fail too.
        EXPECT_EQ(f.trace(), c.logLine + "\r\n");
    }
}

// SystemRoot is filled as well, but must be ignored when isNT is false. The empty trace also rules
// out the fall-backs, which log that the registry gave nothing.
TEST(PlatformProbeWindowsDirectory, Windows9xSourceWithoutLogLine) {
    ProbeFixture f;
    writeRegistry(f.registryPath, {{NtKey, "SystemRoot", "C:\\WINNT"},
                                   {Win9xSetupKey, "WinDir", "C:\\WINDOWS"}});
    Installation run;
    run.isNT = false;
    EXPECT_TRUE(run.findWindowsDirectory());
    EXPECT_STREQ(run.windowsDirectory.c_str(), "C:\\WINDOWS");
    EXPECT_EQ(f.trace(), "");
}

// The first value has 3 + 300 = 303 characters. It must be passed over whole, not cut to fit, and
// the search goes on to PathName.
TEST(PlatformProbeWindowsDirectory, ValueTooLongForADirectoryIsNoSource) {
    ProbeFixture f;
    writeRegistry(f.registryPath, {{NtKey, "SystemRoot", "C:\\" + std::string(300, 'w')},
                                   {NtKey, "PathName", "C:\\WINNT"}});
    Installation run;
    run.isNT = true;
    EXPECT_TRUE(run.findWindowsDirectory());
    EXPECT_STREQ(run.windowsDirectory.c_str(), "C:\\WINNT");
}

struct PathCase {
    const char* name;
    bool nt;
    std::vector<std::string> directories;  // created below the scratch directory
    std::vector<std::string> elements;     // PATH, relative to the scratch directory
    const char* hit;                        // relative, lower case; null: no hit
};

// Calls findDirectoryInPath directly, so neither the registry nor the fixed guess can supply a
// hit. An element counts when its last part is the wanted name, its parent does not have that same
// name, and the directory exists. The third case creates a plain windows directory but leaves it
// out of PATH, so it must not be found.
TEST(PlatformProbeWindowsDirectory, PathRule) {
    const PathCase cases[] = {
        {"the windows element", false, {"WINDOWS/COMMAND"}, {"WINDOWS", "WINDOWS/COMMAND"},
         "windows"},
        {"command first, then windows", false, {"WINDOWS/COMMAND"},
         {"WINDOWS/COMMAND", "WINDOWS"}, "windows"},
        {"no windowsx or windows\\windows", false, {"windowsx", "windows/windows", "windows"},
         {"windowsx", "windows/windows", "other"}, nullptr},
        {"an element that does not exist", false, {}, {"windows"}, nullptr},
        {"winnt on NT", true, {"winnt", "windows"}, {"windows", "WinNT"}, "winnt"},
        {"windows is no hit on NT", true, {"windows"}, {"windows"}, nullptr},
        {"empty elements", false, {"windows"}, {"", "", "windows", ""}, "windows"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeFixture f;
        // The host's file names keep their case; the rule looks in lower case.
        for (const std::string& d : c.directories) {
            std::string lower = d;
            // The cast keeps tolower defined for characters that are negative as plain char.
            for (char& ch : lower) ch = (char)tolower((unsigned char)ch);
            fs::create_directories(f.dir.file(lower));
        }
        std::string path;
        // Separators go between elements even when these are empty: the last case yields two
        // semicolons, the windows path and a closing semicolon.
        for (size_t i = 0; i < c.elements.size(); ++i)
            path += (i ? ";" : "") + (c.elements[i].empty() ? "" : f.dir.file(c.elements[i]));
        setenv("PATH", path.c_str(), 1);

        Installation run;
        run.isNT = c.nt;
        PathText out;
        bool found = run.findDirectoryInPath(c.nt ? "winnt" : "windows", out);
        EXPECT_EQ(found, c.hit != nullptr);
        // The hit comes back in lower case: the element WinNT is expected as winnt.
        if (c.hit) EXPECT_EQ(std::string(out.c_str()), f.dir.file(c.hit));
    }
}

TEST(PlatformProbeWindowsDirectory, PathAtAndPastFiveThousandBytesIsSearchedWhole) {
    // The Windows directory is the last element, so it ends at PATH's last byte.
    for (size_t total : {5000u, 5001u, 9000u}) {
        SCOPED_TRACE(total);
        ProbeFixture f;
        std::string windows = f.dir.file("windows");
        fs::create_directories(windows);
        // The 14 stands for the 13 characters of "/nonexistent/" and the semicolon. With a windows
        // path of 30 characters and a total of 5000, that makes 4956 times 'd', and 13 + 4956 + 1
        // + 30 = 5000.
        std::string filler = "/nonexistent/" + std::string(total - windows.size() - 14, 'd');
        std::string path = filler + ";" + windows;
        ASSERT_EQ(total, path.size());
        setenv("PATH", path.c_str(), 1);
        Installation run;
        run.isNT = false;
        EXPECT_TRUE(run.findWindowsDirectory());
        EXPECT_EQ(std::string(run.windowsDirectory.c_str()), windows);
        // The registry failure is logged, but not the second line of the last resort, so the
        // directory came from PATH.
        EXPECT_EQ(f.trace(), "unable to get windows directory from registry\r\n");
    }
}

TEST(PlatformProbeWindowsDirectory, PathElementOf260CharactersServesAndOf261DoesNot) {
    for (size_t length : {260u, 261u}) {
        SCOPED_TRACE(length);
        ProbeFixture f;
        std::string parent = f.dir.path() + "/";
        // The 8 is the length of "/windows". With a parent of 20 characters, 232 times 'p' gives
        // 260 in total. Both directories really exist, so length alone decides.
        std::string windows = parent + std::string(length - parent.size() - 8, 'p') + "/windows";
        ASSERT_EQ(length, windows.size());
        fs::create_directories(windows);
        setenv("PATH", windows.c_str(), 1);
        Installation run;
        PathText out;
        EXPECT_EQ(length == 260, run.findDirectoryInPath("windows", out));
        // A refused element must leave out empty, not hold a shortened path.
        EXPECT_EQ(length == 260 ? windows : "", std::string(out.c_str()));
    }
}

TEST(PlatformProbeWindowsDirectory, FixedGuess) {
    // On the host "c:\windows" is the relative path c:/windows.
    for (bool nt : {false, true}) {
        SCOPED_TRACE(nt);
        ProbeFixture f;
        // Created below the scratch directory, which is the current directory here. The guess
        // needs an existing directory; without one the search ends as in
        // LastResortIsTheCurrentDirectory.
        fs::create_directories(f.dir.file(nt ? "c:/winnt" : "c:/windows"));
        Installation run;
        run.isNT = nt;
        EXPECT_TRUE(run.findWindowsDirectory());
        EXPECT_STREQ(run.windowsDirectory.c_str(), nt ? "c:\\winnt" : "c:\\windows");
        EXPECT_EQ(f.trace(), "unable to get windows directory from registry\r\n");
    }
}

// PATH holds an existing directory, but its last part is command, and no c:/windows is created, so
// neither source serves. The probe still returns true, and the second log line is the sign that it
// gave up searching.
TEST(PlatformProbeWindowsDirectory, LastResortIsTheCurrentDirectory) {
    ProbeFixture f;
    fs::create_directories(f.dir.file("windows/command"));
    std::string path = f.dir.file("windows/command");
    setenv("PATH", path.c_str(), 1);
    Installation run;
    run.isNT = false;
    EXPECT_TRUE(run.findWindowsDirectory());
    EXPECT_EQ(std::string(run.windowsDirectory.c_str()), f.dir.path());
    EXPECT_EQ(f.trace(),
              "unable to get windows directory from registry\r\n"
              "unable to get windows directory\r\n");
}

// The top bit of packed decides the family, and the lowest byte is the major version. 0x00000003
// and 0x80000003 share major version 3, yet the first is NT and the second is not. Outside NT, the
// cases with major version 3 and 0 are bad, while those with 4 are accepted.
struct VersionCase {
    const char* packed;
    bool nt;
    bool badVersion;
};

TEST(PlatformProbeOsVersion, FamilyFromThePackedVersion) {
    const VersionCase cases[] = {
        {"0x0A280105", true, false},   // XP
        {"0x00000004", true, false},   // NT 4
        {"0x00000003", true, false},   // NT 3.51: the family bit decides
        {"0xC0000A04", false, false},  // 98
        {"0xC3B60004", false, false},  // 95
        {"0x80000003", false, true},   // Win32s
        {"0x80000000", false, true},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.packed);
        ProbeFixture f;
        setenv("PND_HOST_WINVER", c.packed, 1);
        OsVersion version;
        EXPECT_EQ(version.isWindowsNT(), c.nt);
        EXPECT_EQ(version.probes, 1);
        // Read before detectPlatform runs below, so the trace holds just what this OsVersion
        // object logged.
        EXPECT_EQ(f.trace(), c.badVersion ? "Bad version of windows\r\n" : "");

        Installation run;
        // Detection succeeds even for a bad version; that is reported in the trace, not through
        // the return value.
        EXPECT_TRUE(run.detectPlatform());
        EXPECT_EQ(run.isNT, c.nt);
        // The fixture has no ScopedVariable for this name, so it is removed by hand; otherwise the
        // version would carry over into later tests of the same process.
        unsetenv("PND_HOST_WINVER");
    }
}

// The first answer is kept in the object. Changing the variable from a bad version to an NT one
// alters neither the answer nor the probe count and logs no second line; a new object reads the
// new value.
TEST(PlatformProbeOsVersion, ProbesOnce) {
    ProbeFixture f;
    setenv("PND_HOST_WINVER", "0x80000003", 1);
    OsVersion version;
    EXPECT_FALSE(version.isWindowsNT());
    setenv("PND_HOST_WINVER", "0x0A280105", 1);
    EXPECT_FALSE(version.isWindowsNT());
    EXPECT_EQ(version.probes, 1);
    EXPECT_EQ(f.trace(), "Bad version of windows\r\n");
    OsVersion fresh;
    EXPECT_TRUE(fresh.isWindowsNT());
    unsetenv("PND_HOST_WINVER");
}

TEST(PlatformProbeEnvironment, PreparesTraceAndProbes) {
    ProbeFixture f;
    // The fixture's log is removed so that prepareEnvironment has to create the trace itself.
    fs::remove(f.dir.file("jinstall.log"));
    setenv("PND_HOST_WINVER", "0x0A280105", 1);
    writeRegistry(f.registryPath, {{NtKey, "SystemRoot", "C:\\WINDOWS"}});
    Installation run;
    EXPECT_TRUE(run.prepareEnvironment());
    EXPECT_TRUE(run.isNT);
    // Depends on the order inside prepareEnvironment: SystemRoot is consulted on NT, so the family
    // must be known before the directory search.
    EXPECT_STREQ(run.windowsDirectory.c_str(), "C:\\WINDOWS");
    EXPECT_TRUE(fileExistsOnDisk(f.dir.file("jinstall.sem")));
    EXPECT_EQ(f.trace(), "got home directory from SystemRoot\r\n");
    unsetenv("PND_HOST_WINVER");
}

}  // namespace
}  // namespace testing
}  // namespace pnd
