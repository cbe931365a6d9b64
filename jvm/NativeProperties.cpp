#include "jvm/NativeProperties.h"

#include <cstdio>

#include "base/Text.h"
#include "platform/platform.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

const char* const NativePropertiesFile = "native.properties";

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
        else {
            char escape[7];
            formatText(escape, sizeof escape, "\\u%04lX", unit & 0xFFFFUL);
            fputs(escape, file);
        }
    }
}

}  // namespace

void writeNativeProperties(bool installed, const char* home) {
    PathText path;
    if (!workingFilePath(NativePropertiesFile, path)) return;
    platform::File file(platform::openTextFile(path.c_str(), "w"));
    if (!file) return;
    fputs("nativeJvmHomeDir=", file);
    writePropertyPath(file, home);
    fputs("\n", file);
    fputs(installed ? "nativeJvmInstalled=true\n" : "nativeJvmInstalled=false\n", file);
}

}  // namespace pnd
