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

// Java reads a properties file as Latin-1 and a backslash as an escape.
// Forward slashes serve as separators on Windows too, and every character
// beyond ASCII is written as \uXXXX of its Unicode value, so that a path in
// any ANSI code page comes back as the same directory. A text that cannot be
// converted is written with its bytes as they are.
void writePropertyPath(FILE* file, const char* path) {
    wchar_t units[PathText::capacity()];
    size_t length = 0;
    if (!platform::ansiToUnicode(path, units, PathText::capacity(), &length)) {
        for (const char* c = path; *c; ++c) fputc(*c == '\\' ? '/' : *c, file);
        return;
    }
    for (size_t i = 0; i < length; ++i) {
        unsigned long unit = (unsigned long)units[i];
        if (unit == '\\')
            fputc('/', file);
        else if (unit < 0x80)
            fputc((int)unit, file);
        else
            fprintf(file, "\\u%04lX", unit & 0xFFFFUL);
    }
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
    fputs("nativeJvmHomeDir=", file);
    writePropertyPath(file, home);
    fputs("\n", file);
    fputs(installed ? "nativeJvmInstalled=true\n" : "nativeJvmInstalled=false\n", file);
    fclose(file);
}

}  // namespace pnd
