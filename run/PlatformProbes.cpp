#include <cstring>
#include <new>

#include "platform/platform.h"
#include "run/Installation.h"
#include "security/OsVersion.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

struct DirectorySource {
    const char* key;
    const char* value;
    // What the trace names it by ("got home directory from <name>"); null:
    // the source is not traced.
    const char* name;
};

const DirectorySource NtSources[] = {
    {"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "SystemRoot", "SystemRoot"},
    {"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "PathName", "PathName"},
    {"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "WinDir", "WinDir"},
    {"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SETUP", "WinDir", "Setup WinDir"},
};

const DirectorySource Windows9xSources[] = {
    {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SETUP", "WinDir", nullptr},
};

// The value read into `out`; `out` is left empty when the key or the value is
// missing or does not fit.
void readSource(const DirectorySource& source, PathText& out) {
    out.clear();
    platform::Key key(platform::openRegistryKey(platform::LocalMachine, source.key));
    if (key) platform::queryRegistryText(key, source.value, out);
}

}  // namespace

bool Installation::findWindowsDirectory() {
    windowsDirectory.clear();

    const DirectorySource* sources = isNT ? NtSources : Windows9xSources;
    size_t count = isNT ? sizeof NtSources / sizeof NtSources[0]
                        : sizeof Windows9xSources / sizeof Windows9xSources[0];
    for (size_t i = 0; i < count; ++i) {
        readSource(sources[i], windowsDirectory);
        if (!windowsDirectory.empty()) {
            if (sources[i].name) traceValue("got home directory from", sources[i].name);
            return true;
        }
    }
    trace("unable to get windows directory from registry");

    if (findDirectoryInPath(isNT ? "winnt" : "windows", windowsDirectory)) return true;

    const char* guess = isNT ? "c:\\winnt" : "c:\\windows";
    if (platform::fileExists(guess)) {
        windowsDirectory.set(guess);
        return true;
    }

    currentDirectory(windowsDirectory);
    trace("unable to get windows directory");
    return !windowsDirectory.empty();
}

bool Installation::findDirectoryInPath(const char* name, PathText& out) {
    size_t nameLength = strlen(name);
    return forEachPathElement(pathVariable(), [&](char* element) {
        lowerAsciiInPlace(element);
        const char* first = strstr(element, name);
        size_t length = strlen(element);
        if (!first || (size_t)(first - element) + nameLength != length ||
            length >= out.capacity() || !platform::fileExists(element))
            return false;
        out.set(element);
        return true;
    });
}

bool Installation::detectPlatform() {
    OsVersion* version = new (std::nothrow) OsVersion;
    // Without the probe the run goes on as on the 95/98 family, as it does
    // for a version that matches no known family.
    if (!version) {
        isNT = false;
        return true;
    }
    isNT = version->isWindowsNT();
    delete version;
    return true;
}

}  // namespace pnd
