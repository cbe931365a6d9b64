#include "jvm/JvmProbe.h"

#include <cstdio>
#include <cstring>

#include "launch/CommandRunner.h"
#include "platform/platform.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

const char* const TestClassFile = "TestJvm.class";
const char* const TestResultFile = "jvmGood.txt";
// The test class's name is its file name without ".class".
const char* const TestClassName = "TestJvm";

// Lines of jvmGood.txt are read 998 characters at a time, as one line.
const size_t TestResultLineCapacity = 999;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The version rule with its trace line: a rejected version is logged.
bool versionAccepted(Component& component, const VersionRange& range, const char* version) {
    bool accepted = range.contains(version);
    if (!accepted) component.traceValue("found version", version);
    return accepted;
}

}  // namespace

const char* jreStandIn(bool launchersOwnTrace) {
    return launchersOwnTrace ? "javaw.exe" : "java.exe";
}

bool JvmProbe::checkJvm(const VersionRange& range, const char* versionText, const char* home,
                        PathText& commandName, PathText& found) {
    PathText entryCommandName(commandName.c_str());
    bool result = false;
    if (locateJvmCommand(range, home, commandName, found)) {
        result = versionAccepted(*this, range, versionText);
        if (!result) traceValue("incorrect jvm version", versionText);
    }
    if (!result) commandName.set(entryCommandName.c_str());
    return result;
}

bool JvmProbe::locateJvmCommand(const VersionRange& range, const char* home, PathText& commandName,
                                PathText& found) {
    // A candidate path that does not fit is no candidate: it is skipped like a
    // missing file, never tried in a cut form.
    if (found.format("%s\\%s", home, commandName.c_str()) &&
        testCandidate(range, found.c_str()))
        return true;
    if (found.format("%s\\bin\\%s", home, commandName.c_str()) &&
        testCandidate(range, found.c_str()))
        return true;
    if (!commandName.startsWith("jre")) return false;

    PathText substitute(jreStandIn(markerFileExists("jinstall.sem")));
    if ((found.format("%s\\%s", home, substitute.c_str()) &&
         testCandidate(range, found.c_str())) ||
        (found.format("%s\\bin\\%s", home, substitute.c_str()) &&
         testCandidate(range, found.c_str()))) {
        commandName.set(substitute.c_str());
        return true;
    }
    return false;
}

bool JvmProbe::testCandidate(const VersionRange& range, const char* candidate) {
    if (!platform::fileExists(candidate)) return false;
    return runTestClass(range, candidate);
}

bool JvmProbe::runTestClass(const VersionRange& range, const char* candidate) {
    if (!platform::fileExists(TestClassFile)) return true;
    traceValue("testing ", candidate);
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
        logErrorFlag(message.c_str(), false);
    } else {
        traceFlag("test jvm launched ok", true);
        result = readTestResult(TestResultFile, range);
        if (result)
            traceFlag("test jvm ok", true);
        else
            logError("Jvm isn't installed properly.");
    }
    platform::deleteFile(TestResultFile);
    return result;
}

bool JvmProbe::readTestResult(const char* fileName, const VersionRange& range) {
    platform::File file(platform::openTextFile(fileName, "r"));
    if (!file) {
        traceValue("Unable to open", fileName);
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
        result = versionAccepted(*this, range, version.c_str());
    }
    return result;
}

}  // namespace pnd
