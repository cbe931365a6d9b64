// Makes a chosen JVM ready for use and registers it with Windows; installs
// the installation set's JVM from its self-extractor.
#pragma once

#include "core/Component.h"
#include "platform/platform.h"
#include "base/Text.h"

namespace pnd {

class JvmInstaller : public Component {
public:
    JvmInstaller();

    // Configuration and registration.
    // The program's name under the home directory (the command name, or for a
    // jre command the java alternative), at the home or in its bin directory.
    bool findProgram(const char* home, const PathText& commandName, PathText& programName);
    bool configureJvm(const char* versionText, const char* name, PathText& commandName,
                      const char* home, const char* windowsDirectoryArgument);
    bool copyIfPresent(const char* source, const char* destination);
    bool registerRuntime(const char* versionText, const char* kind, const char* programName,
                         const char* home, const char* windowsDirectoryArgument);
    bool registerVersionKey(const char* baseKey, const char* homeValueName, const char* family,
                            const char* micro, const char* registeredHome,
                            const char* programName);
    bool registerJre(const char* family, const char* micro, const char* registeredHome,
                     const char* programName);
    bool registerPlugin(const char* family, const char* micro, const char* registeredHome,
                        const char* programName, const char* windowsDirectoryArgument);
    bool installNetscapePlugin(const char* binDirectory);
    bool registerPluginComponents(const char* family, const char* binDirectory,
                                  const char* windowsDirectoryArgument);
    bool registerBeansBridgeClass(const char* family, const char* binDirectory);
    bool registerDistributionUnit();
    bool registerBeansBridgeProgIds();
    bool writePluginUserSettings();
    bool openKey(platform::RegistryRoot root, const char* subkey, platform::RegistryKey** key);
    bool setStringValue(platform::RegistryKey* key, const char* name, const char* text);

    // Installation from the self-extractor.
    bool isInstalled() const { return installed; }
    bool install(const char* requiredVersion, const char* minVersion, const char* maxVersion,
                 const char* version, const char* name, PathText& commandName,
                 const char* selfExtractor, const char* homeDir, PathText& found,
                 const char* windowsDirectoryArgument);
    bool chooseInstallDirectory(const char* requiredVersion, const char* minVersion,
                                const char* maxVersion, const char* version, const char* name,
                                PathText& commandName, PathText& installDirectory,
                                PathText& found, bool& existing);
    bool tryProgramFiles(const char* requiredVersion, const char* minVersion,
                         const char* maxVersion, const char* version, const char* name,
                         PathText& commandName, PathText& installDirectory, PathText& found,
                         bool& existing);
    bool tryBaseDirectory(const char* requiredVersion, const char* minVersion,
                          const char* maxVersion, const char* version, const char* name,
                          PathText& commandName, PathText& installDirectory, PathText& found,
                          bool& existing);
    bool makeSubdirectory(PathText& directory, const char* name);

    // While the self-extractor runs, __pndjvm.sem of the working directory
    // names the directory it extracts into. A run killed before the JVM was
    // registered leaves it, and the next start extracts into that directory
    // again instead of choosing another one beside what the dead run left.
    void markExtraction(const char* installDirectory);
    bool interruptedExtraction(PathText& installDirectory);
    void forgetExtraction();

    PathText windowsDirectory;
    bool installed;
    bool foundExisting;
};

}  // namespace pnd
