#include "jvm/JvmProbe.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

const char* const LogFile = "jinstall.log";
const char* const ErrorFile = "errors.log";
const char* const TestClassFile = "TestJvm.class";
const char* const TestResultFile = "jvmGood.txt";
// The test class's name is its file name without ".class".
const char* const TestClassName = "TestJvm";

// Lines of jvmGood.txt are read 998 characters at a time, as one line.
const size_t TestResultLineCapacity = 999;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Case-insensitive byte comparison of the version, cut to the bound's length,
// with the bound: negative when it sorts before, positive when after.
int compareCut(const char* version, const char* bound) {
    size_t length = strlen(bound);
    for (size_t i = 0; i < length; ++i) {
        unsigned char v = (unsigned char)lowerAscii(version[i]);
        unsigned char b = (unsigned char)lowerAscii(bound[i]);
        if (v != b) return v < b ? -1 : 1;
        if (v == '\0') return 0;
    }
    return 0;
}

bool markerExists(const char* name) {
    PathText path;
    if (!workingFilePath(name, path)) return platform::fileExists(name);
    return platform::fileExists(path.c_str());
}

// The version rule with its trace line: a rejected version is logged.
bool versionAccepted(Component& component, const char* requiredVersion, const char* minVersion,
                     const char* maxVersion, const char* version) {
    bool accepted = versionInRange(requiredVersion, minVersion, maxVersion, version);
    if (!accepted) component.logValue(LogFile, "found version", version);
    return accepted;
}

}  // namespace

bool versionInRange(const char* requiredVersion, const char* minVersion, const char* maxVersion,
                    const char* version) {
    if (requiredVersion[0] != '\0') {
        // A shorter version sorts before the required one, so it never equals it.
        return compareCut(version, requiredVersion) == 0;
    }
    if (compareCut(version, minVersion) < 0) return false;
    if (maxVersion[0] == '\0') return true;
    return compareCut(version, maxVersion) <= 0;
}

const char* startFailureReason(int errorNumber) {
    switch (errorNumber) {
        case 2: return "File or path is not found";
        case 7: return "Argument list exceeds 1024 bytes";
        case 8: return "Specified file is not executable or has invalid executable-file format";
        case 12: return "Not enough memory is available to execute new process";
        case 22: return "Mode argument is invalid";
        default: return "Unknown error";
    }
}

bool JvmProbe::checkJvm(const char* requiredVersion, const char* minVersion,
                        const char* maxVersion, const char* versionText, const char* home,
                        PathText& commandName, PathText& found) {
    PathText entryCommandName(commandName.c_str());
    bool result = false;
    if (locateJvmCommand(requiredVersion, minVersion, maxVersion, home, commandName, found)) {
        result = versionAccepted(*this, requiredVersion, minVersion, maxVersion, versionText);
        if (!result) logValue(LogFile, "incorrect jvm version", versionText);
    }
    if (!result) commandName.set(entryCommandName.c_str());
    return result;
}

bool JvmProbe::locateJvmCommand(const char* requiredVersion, const char* minVersion,
                                const char* maxVersion, const char* home, PathText& commandName,
                                PathText& found) {
    // A candidate path that does not fit is no candidate: it is skipped like a
    // missing file, never tried in a cut form.
    if (found.format("%s%s%s", home, "\\", commandName.c_str()) &&
        testCandidate(requiredVersion, minVersion, maxVersion, found.c_str()))
        return true;
    if (found.format("%s%s%s%s%s", home, "\\", "bin", "\\", commandName.c_str()) &&
        testCandidate(requiredVersion, minVersion, maxVersion, found.c_str()))
        return true;
    if (!commandName.startsWith("jre")) return false;

    PathText substitute;
    substitute.format(markerExists("jinstall.sem") ? "%sw.exe" : "%s.exe", "java");
    if ((found.format("%s%s%s", home, "\\", substitute.c_str()) &&
         testCandidate(requiredVersion, minVersion, maxVersion, found.c_str())) ||
        (found.format("%s%s%s%s%s", home, "\\", "bin", "\\", substitute.c_str()) &&
         testCandidate(requiredVersion, minVersion, maxVersion, found.c_str()))) {
        commandName.set(substitute.c_str());
        return true;
    }
    return false;
}

bool JvmProbe::testCandidate(const char* requiredVersion, const char* minVersion,
                             const char* maxVersion, const char* candidate) {
    if (!platform::fileExists(candidate)) return false;
    return runTestClass(requiredVersion, minVersion, maxVersion, candidate);
}

bool JvmProbe::runTestClass(const char* requiredVersion, const char* minVersion,
                            const char* maxVersion, const char* candidate) {
    if (!platform::fileExists(TestClassFile)) return true;
    logValue(LogFile, "testing ", candidate);
    platform::deleteFile(TestResultFile);

    PathText directory;
    currentDirectory(directory);
    // The program's command line carries no quotes of its own: a directory
    // with a blank would reach the test class as several words, and the
    // class could not write its result. The class path's rule applies.
    LongText directoryArgument;
    if (strchr(directory.c_str(), ' '))
        directoryArgument.format("\"%s\"", directory.c_str());
    else
        directoryArgument.set(directory.c_str());

    // Gone for the rest of the process: every later child starts without it.
    platform::putEnvironment("CLASSPATH=");

    const char* programName = strrchr(candidate, '\\');
    programName = programName ? programName + 1 : candidate;
    const char* argv[] = {programName, "-cp", ".", TestClassName, directoryArgument.c_str(),
                          nullptr};

    bool result = false;
    int errorNumber = 0;
    if (platform::spawnProgram(platform::SpawnWait, candidate, argv, &errorNumber) == -1) {
        LongText message;
        message.format("Error running JVM: %s", startFailureReason(errorNumber));
        logErrorFlag(ErrorFile, LogFile, message.c_str(), false);
    } else {
        logFlag(LogFile, "test jvm launched ok", true);
        result = readTestResult(TestResultFile, requiredVersion, minVersion, maxVersion);
        if (result)
            logFlag(LogFile, "test jvm ok", true);
        else
            logError(ErrorFile, LogFile, "Jvm isn't installed properly.");
    }
    platform::deleteFile(TestResultFile);
    return result;
}

bool JvmProbe::readTestResult(const char* fileName, const char* requiredVersion,
                              const char* minVersion, const char* maxVersion) {
    FILE* file = platform::openTextFile(fileName, "r");
    if (!file) {
        logValue(LogFile, "Unable to open", fileName);
        return false;
    }
    bool result = false;
    char line[TestResultLineCapacity];
    while (!result && fgets(line, sizeof line, file)) {
        Text<TestResultLineCapacity> lowered(line);
        lowerAsciiInPlace(lowered.buffer());
        long word = lowered.find("version");
        if (word < 0) continue;
        const char* start = lowered.c_str() + word + strlen("version");
        while (*start && !isDigit(*start)) ++start;
        // A line in which no digit follows the word names no version.
        if (!*start) continue;
        Text<TestResultLineCapacity> version(start);
        size_t end = version.size();
        while (end > 0 && !isDigit(version[end - 1])) --end;
        version.cut(end);
        result = versionAccepted(*this, requiredVersion, minVersion, maxVersion, version.c_str());
    }
    fclose(file);
    return result;
}

}  // namespace pnd
