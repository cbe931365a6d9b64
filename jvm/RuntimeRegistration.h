// Makes a chosen JVM ready for use and registers it with Windows: finds its
// program under the home directory and writes the JavaSoft keys (for a Java
// Plug-in, through PluginRegistration, its browser pieces too).
#pragma once

#include "base/Text.h"
#include "core/Component.h"
#include "platform/platform.h"

namespace pnd {

class RuntimeRegistration : public Component {
public:
    // The program's name under the home directory (the command name, or for a
    // jre command the java alternative), at the home or in its bin directory.
    bool findProgram(const char* home, const PathText& commandName, PathText& programName);
    bool configureJvm(const char* versionText, const char* name, PathText& commandName,
                      const char* home, const char* windowsDirectoryArgument);
    bool copyIfPresent(const char* source, const char* destination);
    // The runtime's bin\<program> into the Windows directory, when it is there.
    void copyToWindowsDirectory(const char* registeredHome, const char* program);
    bool registerRuntime(const char* versionText, const char* kind, const char* programName,
                         const char* home, const char* windowsDirectoryArgument);
    bool registerVersionKey(const char* baseKey, const char* homeValueName, const char* family,
                            const char* micro, const char* registeredHome, const char* programName);
    bool registerJre(const char* family, const char* micro, const char* registeredHome,
                     const char* programName);
    bool openKey(platform::RegistryRoot root, const char* subkey, platform::RegistryKey** key);
    bool setStringValue(platform::RegistryKey* key, const char* name, const char* text);
    // "RuntimeLib": the jvm.dll the home has, nothing when it has none.
    void registerRuntimeLibrary(platform::RegistryKey* key, const char* registeredHome);

    PathText windowsDirectory;
};

}  // namespace pnd
