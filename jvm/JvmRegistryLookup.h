// Finds an installed JVM through the JavaSoft registry keys of runtimes,
// development kits and the Java Plug-in, family by family, proves each
// candidate with the probe and configures the first one accepted; then, when
// none was, through the places of today's runtimes.
#pragma once

#include "core/Component.h"
#include "jvm/VersionRange.h"
#include "base/Text.h"

namespace pnd {

class JvmRegistryLookup : public Component {
public:
    // The whole search: the JavaSoft keys, then today's runtimes. The JVM
    // program's name is given back unchanged when nothing was found.
    bool search(const char* windowsDirectory, const VersionRange& range, const char* name,
                PathText& commandName, PathText& found);
    bool lookupAll(const char* windowsDirectory, const VersionRange& range, const char* name,
                   PathText& commandName, PathText& found);
    bool lookupKey(const char* baseKey, const char* windowsDirectory, const VersionRange& range,
                   const char* name, PathText& commandName, PathText& found);
    // `family` receives the key's current version with its micro part
    // appended when accepted, and is empty otherwise.
    bool tryCurrentVersion(const char* baseKey, const VersionRange& range, PathText& commandName,
                           PathText& found, PathText& family, PathText& home);
    // `family` names the subkey on entry; the micro part is appended to it.
    bool tryVersionFamily(const char* baseKey, const VersionRange& range, PathText& commandName,
                          PathText& found, PathText& family, PathText& home);
};

}  // namespace pnd
