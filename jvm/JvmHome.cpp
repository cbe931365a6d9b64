#include "jvm/JvmHome.h"

#include <cstring>


namespace pnd {

const char* lastBinElement(const char* path) {
    const char* last = nullptr;
    for (const char* p = path; (p = strstr(p, "bin")) != nullptr; p += 3) {
        bool startsElement = p == path || p[-1] == '\\';
        bool endsElement = p[3] == '\0' || p[3] == '\\';
        if (startsElement && endsElement) last = p == path ? p : p - 1;
    }
    return last;
}

void deriveJvmHome(Component& logger, const char* jvmProgram, PathText& home) {
    // A program path that does not fit has no home that could be named.
    if (!home.set(jvmProgram)) home.clear();
    long lastBackslash = home.findLast('\\');
    if (lastBackslash >= 0) {
        home.cut((size_t)lastBackslash);
        // Only the directory's own last element counts: an earlier "bin"
        // (C:\bin\jre) belongs to the home's own path.
        const char* bin = lastBinElement(home.c_str());
        if (bin && strlen(bin) == (*bin == '\\' ? 4u : 3u)) home.cut((size_t)(bin - home.c_str()));
    }
    logger.traceValue("jvm home dir", home.c_str());
}

}  // namespace pnd
