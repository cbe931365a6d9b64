// The program associated with a document, found the way Windows finds it: the
// class named by the default value of HKEY_CLASSES_ROOT\<extension> (".html"
// for a web page; the host registry of PND_HOST_REGISTRY), then the default
// value of HKEY_CLASSES_ROOT\<class>\shell\open\command, whose program path
// is the quoted first part or everything up to the first blank.
#include <string.h>

#include "platform/platform.h"
#include "base/Text.h"

namespace pnd {
namespace platform {

static bool defaultValue(const char* subkey, LongText& out) {
    Key key(openRegistryKey(ClassesRoot, subkey));
    return key && queryRegistryText(key, "", out) && !out.empty();
}

bool findExecutable(const char* document, const char* directory, char* out, size_t capacity) {
    if (out && capacity > 0) out[0] = '\0';
    if (!document || !out || capacity == 0) return false;

    // A relative document is looked for in the given directory.
    PathText located;
    bool relative = document[0] != '/' && document[0] != '\\';
    if (relative && directory && *directory) {
        if (!located.format("%s\\%s", directory, document)) return false;
    } else if (!located.set(document)) {
        return false;
    }
    if (!fileExists(located.c_str()) || isDirectory(located.c_str())) return false;

    const char* name = located.c_str();
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    const char* extension = strrchr(name, '.');
    if (!extension) return false;

    LongText documentClass, command, subkey;
    if (!defaultValue(extension, documentClass)) return false;
    if (!subkey.format("%s\\shell\\open\\command", documentClass.c_str())) return false;
    if (!defaultValue(subkey.c_str(), command)) return false;

    const char* start = command.c_str();
    while (*start == ' ') ++start;
    const char* end;
    if (*start == '"') {
        ++start;
        end = strchr(start, '"');
        if (!end) end = start + strlen(start);
    } else {
        end = strchr(start, ' ');
        if (!end) end = start + strlen(start);
    }
    size_t length = (size_t)(end - start);
    if (length == 0 || length >= capacity) return false;
    memcpy(out, start, length);
    out[length] = '\0';
    return true;
}

}  // namespace platform
}  // namespace pnd
