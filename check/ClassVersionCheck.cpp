/*
 * Compares the Java release that the set's classes need with the oldest release the control file
 * admits, and adds a finding when the range reaches too low. The class files' major versions are
 * the evidence: one is read from the test class in the current directory, the other from the
 * installer's main class, looked up along the loader classpath. Both are turned into feature
 * numbers, so that 1.8 and 11 compare as 8 and 11. What is learned stays in the reading's class
 * needs, while the verdicts go to the findings.
 */
#include "check/ClassVersionCheck.h"

#include <stdio.h>
#include <string.h>

#include "check/JarReader.h"
#include "jvm/VersionRange.h"
#include "platform/platform.h"

namespace pnd {

namespace {

const char* const Control = "pnd.control";
const char* const TestClass = "TestJvm.class";

// The feature releases a runtime may report, oldest first, as the version
// texts the launcher compares.
const char* const Releases[] = {"1.1.8", "1.2.2", "1.3.1", "1.4.2", "1.5.0", "1.6.0", "1.7.0",
                                "1.8.0", "9",     "10",    "11",    "12",    "13",    "14",
                                "15",    "16",    "17",    "18",    "19",    "20",    "21",
                                "22",    "23",    "24",    "25",    "26",    "27"};

// Maps both numbering schemes to one number: "1.8.0" gives 8 and "1.1.8" gives 1, while "17" has
// no leading "1." and gives 17.
int featureOf(const char* version) {
    int first = 0, second = 0;
    const char* p = version;
    while (*p >= '0' && *p <= '9') first = first * 10 + (*p++ - '0');
    if (first != 1 || *p != '.') return first;
    ++p;
    while (*p >= '0' && *p <= '9') second = second * 10 + (*p++ - '0');
    return second;
}

// The oldest feature release the range admits; 0 when it admits none.
int oldestAdmitted(const VersionRange& range) {
    // The first match is the oldest only because the table is in ascending order; a new release
    // belongs at its end.
    for (const char* release : Releases)
        if (range.contains(release)) return featureOf(release);
    return 0;
}

// The class file's major version from its first 8 bytes; 0 for a file that
// is no class file.
int majorVersion(const unsigned char* head, size_t size) {
    if (size < 8 || head[0] != 0xCA || head[1] != 0xFE || head[2] != 0xBA || head[3] != 0xBE) return 0;
    // The major version is stored high byte first, after the minor version in bytes 4 and 5: 0x00
    // 0x34 gives 52.
    return head[6] << 8 | head[7];
}

int classFileVersion(const char* path) {
    unsigned char head[8];
    platform::File file(platform::openBinaryFile(path, "rb"));
    // A file that cannot be opened counts as zero bytes read, which majorVersion turns into 0
    // without looking at the unset buffer.
    size_t got = file ? fread(head, 1, sizeof head, file) : 0;
    return majorVersion(head, got);
}

bool isJar(const char* entry) {
    size_t length = strlen(entry);
    return length > 4 && (equalsIgnoreCase(entry + length - 4, ".jar") ||
                          equalsIgnoreCase(entry + length - 4, ".zip"));
}

// The main class of the installer's command: its first word that is no option.
bool mainClass(const char* command, PathText& out) {
    const char* p = command;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) return false;
        const char* end = p;
        while (*end && *end != ' ' && *end != '\t') ++end;
        if (*p != '-') {
            out.clear();
            // The name is built as a jar entry, with slashes: com.acme.Main becomes
            // com/acme/Main.class.
            for (const char* c = p; c < end; ++c)
                if (!out.append(*c == '.' ? '/' : *c)) return false;
            return out.append(".class");
        }
        p = end;
    }
}

class ClassVersionCheck {
public:
    ClassVersionCheck(SetReading& reading, Findings& findings)
        : reading_(reading), findings_(findings), needs_(reading.classes) {}
    void run();

private:
    void findInstaller();
    void judge(int major, const char* what, bool provenByTest);
    int boundLine() const;
    const char* boundKey() const;

    SetReading& reading_;
    Findings& findings_;
    ClassNeeds& needs_;
};

// Walks the classpath from left to right and stops at the first entry that yields a class version,
// as Java takes a class from the first entry holding it. Plugin mode, or a command without a main
// class, leaves the installer's version unset.
void ClassVersionCheck::findInstaller() {
    const Configuration& c = reading_.effective;
    if (c.isPluginMode() || !mainClass(c.loaderJavaCommand.c_str(), needs_.installerClass)) return;
    const char* rest = c.loaderClasspath.c_str();
    for (;;) {
        const char* separator = strchr(rest, ';');
        size_t length = separator ? (size_t)(separator - rest) : strlen(rest);
        PathText entry;
        bool fits = true;
        // An entry too long for the buffer is skipped, and the walk goes on with the next one.
        for (size_t i = 0; i < length && fits; ++i) fits = entry.append(rest[i] == '/' ? '\\' : rest[i]);
        if (fits && !entry.empty()) {
            int major = 0;
            if (platform::isDirectory(entry.c_str())) {
                PathText file;
                if (file.format("%s\\%s", entry.c_str(), needs_.installerClass.c_str())) {
                    // Only this copy gets backslashes; installerClass keeps its slashes because
                    // later jar entries are looked up by it.
                    for (char* p = file.buffer(); *p; ++p)
                        if (*p == '/') *p = '\\';
                    if (platform::fileExists(file.c_str())) major = classFileVersion(file.c_str());
                }
            } else if (isJar(entry.c_str()) && platform::fileExists(entry.c_str())) {
                unsigned char head[8];
                size_t got = 0;
                JarRead read = readJarEntryStart(entry.c_str(), needs_.installerClass.c_str(), head,
                                                 sizeof head, &got);
                // A jar that cannot be read tells nothing: the runtime judges it.
                if (read == JarEntryRead) major = majorVersion(head, got);
            }
            if (major) {
                needs_.installer = major;
                needs_.installerFrom.set(entry.c_str());
                return;
            }
        }
        if (!separator) return;
        rest = separator + 1;
    }
}

// Must choose the same key as boundKey, so that the finding's line and its advice agree. A
// required version in effect that is not written under its own key is put down to jvmVersion.
int ClassVersionCheck::boundLine() const {
    const Configuration& w = reading_.written;
    if (!reading_.effective.range.required.empty())
        return lineOfKey(reading_, w.range.required.empty() ? "jvmVersion" : "jvmRequiredVersion");
    return lineOfKey(reading_, "jvmMinVersion");
}

const char* ClassVersionCheck::boundKey() const {
    if (reading_.effective.range.required.empty()) return "jvmMinVersion";
    return reading_.written.range.required.empty() ? "jvmVersion" : "jvmRequiredVersion";
}

// A class that needs a newer Java than the control file admits fails on the
// older runtimes with a class-version error. The test run rejects the
// runtimes too old for the test class, so a class no newer than it only
// costs those runtimes their test run.
void ClassVersionCheck::judge(int major, const char* what, bool provenByTest) {
    int needed = javaForClassVersion(major);
    // Nothing is reported for an unknown class version or a range that admits no listed release.
    // Major 55 needs Java 11, so an oldest admitted release of 8 is reported and 11 is not.
    if (!needed || !needs_.admitted || needs_.admitted >= needed) return;
    // The value as the control file writes versions: 1.8, then 11.
    Text<16> value, neededName, admittedName;
    // Differs from javaName, which is for the message's prose: Java 8 is written "1.8" here but
    // named "8" there.
    value.format(needed <= 8 ? "1.%d" : "%d", needed);
    javaName(needed, neededName);
    javaName(needs_.admitted, admittedName);
    if (provenByTest)
        findings_.add(Control, boundLine(), SeverityWarning, "class-version",
                      "%s has class file version %d, which needs Java %s, and the control file "
                      "admits Java %s: the test run rejects the older runtimes; write %s=%s",
                      what, major, neededName.c_str(), admittedName.c_str(), boundKey(),
                      value.c_str());
    else
        findings_.add(Control, boundLine(), SeverityError, "class-version",
                      "%s has class file version %d, which needs Java %s, but the control file "
                      "admits Java %s: on an older runtime the installer stops with a class "
                      "version error; write %s=%s",
                      what, major, neededName.c_str(), admittedName.c_str(), boundKey(),
                      value.c_str());
}

void ClassVersionCheck::run() {
    // Comes first because judge compares against it; likewise the test class is read before the
    // installer is judged.
    needs_.admitted = oldestAdmitted(reading_.effective.range);
    if (platform::fileExists(TestClass)) needs_.testClass = classFileVersion(TestClass);
    findInstaller();
    if (needs_.installer) {
        Text<600> what;
        what.format("the installer's main class %s in '%s'", needs_.installerClass.c_str(),
                    needs_.installerFrom.c_str());
        // With the test class at 52, an installer class at 52 is only a warning, since the test
        // run already turns older runtimes away; one at 55 is an error.
        judge(needs_.installer, what.c_str(), needs_.testClass >= needs_.installer);
    }
    if (needs_.testClass) judge(needs_.testClass, TestClass, true);
}

}  // namespace

// 45 is Java 1.1 (and 1.0), 46 1.2, and so on: each release one more.
int javaForClassVersion(int major) { return major >= 45 && major <= 200 ? major - 44 : 0; }

void javaName(int feature, Text<16>& out) { out.format(feature < 5 ? "1.%d" : "%d", feature); }

void checkClassVersions(SetReading& reading, Findings& findings) {
    ClassVersionCheck check(reading, findings);
    check.run();
}

}  // namespace pnd
