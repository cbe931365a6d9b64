// The run's JVM search step and native.properties, through which the Java
// installer learns which JVM the launcher chose and whether it installed it.
#include <cstdio>

#include "jvm/JvmSearch.h"
#include "platform/platform.h"
#include "run/Installation.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

const char* const LogFile = "jinstall.log";
const char* const NativePropertiesFile = "native.properties";

// True when the directory's own last element is exactly "bin": only there
// does the program lie in its runtime's bin directory. An earlier "bin"
// (C:\bin\jre) belongs to the home's own path, and a name such as
// C:\Robin keeps its letters.
bool endsInBinElement(const PathText& directory) {
    size_t length = directory.size();
    if (length < 3) return false;
    size_t start = length - 3;
    if (directory[start] != 'b' || directory[start + 1] != 'i' || directory[start + 2] != 'n')
        return false;
    return start == 0 || directory[start - 1] == '\\';
}

}  // namespace

bool Installation::searchJvm(const char* requiredVersion, const char* minVersion,
                             const char* maxVersion, const char* name, PathText& commandName,
                             PathText& found, const char* searchSwitch) {
    if (searchSwitch[0] != '\0' &&
        (equalsIgnoreCase(searchSwitch, "no") || equalsIgnoreCase(searchSwitch, "none"))) {
        logValue(LogFile, "Search for JVM:", searchSwitch);
        return false;
    }
    bool result;
    {
        JvmSearch search;
        result = search.search(windowsDirectory.c_str(), requiredVersion, minVersion, maxVersion,
                               name, commandName, found);
    }
    if (result) {
        logValue(LogFile, "Found correct version of JVM:", found.c_str());
        deriveJvmHome(found.c_str(), jvmHome);
        writeNativeProperties(false, jvmHome.c_str());
    } else {
        log(LogFile, "Correct version of JVM was not found in common locations");
    }
    return result;
}

void Installation::deriveJvmHome(const char* jvmProgram, PathText& home) {
    // A program path that does not fit has no home that could be named.
    if (!home.set(jvmProgram)) home.clear();
    long lastBackslash = home.findLast('\\');
    if (lastBackslash >= 0) {
        home.cut((size_t)lastBackslash);
        if (endsInBinElement(home)) {
            size_t bin = home.size() - 3;
            home.cut(bin);
            if (bin > 0) home.cut(bin - 1);
        }
    }
    logValue(LogFile, "jvm home dir", home.c_str());
}

void Installation::writeNativeProperties(bool installed, const char* home) {
    PathText path;
    if (!workingFilePath(NativePropertiesFile, path)) return;
    FILE* file = platform::openTextFile(path.c_str(), "w");
    if (!file) return;
    // Java properties read a backslash as an escape; forward slashes serve
    // as separators on Windows too.
    fputs("nativeJvmHomeDir=", file);
    for (const char* c = home; *c; ++c) fputc(*c == '\\' ? '/' : *c, file);
    fputs("\n", file);
    fputs(installed ? "nativeJvmInstalled=true\n" : "nativeJvmInstalled=false\n", file);
    fclose(file);
}

}  // namespace pnd
