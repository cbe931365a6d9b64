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

// Position of the last path element that is exactly "bin", or -1. Only a
// whole element counts, so that a directory such as C:\Robin keeps its name.
long lastBinElement(const PathText& path) {
    for (long i = (long)path.size() - 3; i >= 0; --i) {
        if (path[i] != 'b' || path[i + 1] != 'i' || path[i + 2] != 'n') continue;
        bool startsElement = i == 0 || path[i - 1] == '\\';
        bool endsElement = path[i + 3] == '\0' || path[i + 3] == '\\';
        if (startsElement && endsElement) return i;
    }
    return -1;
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
        long bin = lastBinElement(home);
        if (bin >= 0) {
            home.cut((size_t)bin);
            if (bin > 0 && home[bin - 1] == '\\') home.cut((size_t)bin - 1);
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
