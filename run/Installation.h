// The one object that carries an installation: the configuration read from
// the control file, the run's results, and the run sequence. The worker thread
// creates it, calls runInstallation once and deletes it.
#pragma once

#include "core/Component.h"
#include "base/Text.h"

namespace pnd {

// Written when a run's clean-up begins, deleted by the hand-off.
extern const char* const CompletionMarkerName;

typedef Text<100> ShortValueText;  // searchForJvm: 99 characters

class Installation : public Component {
public:
    Installation();

    bool runInstallation(bool quiet, const char* destination);

    // Environment: jinstall.log and its marker, the platform probes. Always true.
    bool prepareEnvironment();
    bool getConfiguration();

    // Platform probes.
    bool detectPlatform();
    bool findWindowsDirectory();
    // True when an element of PATH ends in `name` (lower case) at its first
    // occurrence and exists; the element, in lower case, goes to `out`.
    bool findDirectoryInPath(const char* name, PathText& out);

    // JVM search and native.properties.
    bool searchJvm(const char* requiredVersion, const char* minVersion, const char* maxVersion,
                   const char* name, PathText& commandName, PathText& found,
                   const char* searchSwitch);
    void deriveJvmHome(const char* jvmProgram, PathText& home);
    void writeNativeProperties(bool installed, const char* home);

    // JVM installation from the self-extractor.
    bool installJvm(const char* requiredVersion, const char* minVersion, const char* maxVersion,
                    const char* version, const char* name, PathText& commandName,
                    const char* selfExtractor, const char* homeDir, PathText& found);

    // Security policy and keystore files. Always true.
    bool installSecurityFiles(const char* systemPolicy, const char* userPolicy,
                              const char* keystore, bool pluginMode);

    // The launches.
    bool launchApplet(const char* url);
    bool launchInstaller(const char* jvmProgram, const char* extraParameters,
                         const char* classpathSwitch, const char* classpath,
                         const char* javaCommand, const char* startGuiCommand,
                         const char* checkGuiRunningCommand, const char* destination, bool quiet);

    // Completion and clean-up. The run's result goes to __pndcomplete.sem
    // before its clean-up begins; the hand-off at the end of the process
    // deletes it. A start that finds it finishes that clean-up.
    void markCompletion(bool ok);
    bool completionPending(bool& ok);
    void complete(bool ok);
    void removeEmptyErrorLog();
    void removeInstallationFiles(bool ok);
    void copyLogsToStartDirectory();
    void copyLogFiles(const char* startDirectory);

    bool isPluginMode() const;
    // Deletes __pndshow.sem, which ends the status display.
    void endDisplay();

    // The nineteen configuration strings, named after the control-file keys.
    bool isNT;
    VersionText jvmRequiredVersion;
    VersionText jvmMinVersion;
    VersionText jvmMaxVersion;
    VersionText jvmVersion;
    PathText jvmCommandName;
    VersionText jvmName;
    LongText jvmSelfExtractor;
    PathText jvmHomeDir;
    LongText jvmExtraParameters;
    LongText loaderClasspath;
    LongText jvmClasspathSwitch;
    LongText loaderJavaCommand;
    PathText systemSecurityPolicyFilename;
    PathText userSecurityPolicyFilename;
    PathText keystoreFilename;
    LongText appletUrl;
    LongText startGuiCommand;
    LongText checkGuiRunningCommand;
    ShortValueText searchForJvm;
    // The run's results.
    PathText foundJvm;
    PathText jvmHome;
    PathText controlFileName;
    PathText windowsDirectory;
    bool quiet;
};

}  // namespace pnd
