// The run: the only place that knows the order of the steps and holds the
// run's state (the configuration read from the control file and what each
// step found). The worker thread creates it, calls runInstallation once and
// deletes it. Each step lives in its own folder and takes its inputs from here.
#pragma once

#include "base/Text.h"
#include "config/Configuration.h"
#include "core/Component.h"
#include "jvm/VersionRange.h"

namespace pnd {

// Written when a run's clean-up begins, deleted by the hand-off.
extern const char* const CompletionMarkerName;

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

    // The search, else the installation of the set's JVM; false, with the
    // run's box, when neither gave a JVM.
    bool findJvm();

    // The steps, with the inputs the run's state gives them. `commandName`
    // and `found` receive the JVM program's name and path, jvmHome its home.
    bool searchJvm(const VersionRange& range, const char* name, PathText& commandName,
                   PathText& found, const char* searchSwitch);
    bool installJvm(const VersionRange& range, const char* version, const char* name,
                    PathText& commandName, const char* selfExtractor, const char* homeDir,
                    PathText& found);
    // Security policy and keystore files. Always true.
    bool installSecurityFiles(const char* systemPolicy, const char* userPolicy,
                              const char* keystore, bool pluginMode);
    bool launchApplet(const char* url);
    bool launchInstaller(const char* jvmProgram, const char* extraParameters,
                         const char* classpathSwitch, const char* classpath,
                         const char* javaCommand, const char* destination, bool quiet);

    // Completion and clean-up. The run's result goes to __pndcomplete.sem
    // before its clean-up begins, with the stamp of the control file the run
    // read; the hand-off at the end of the process deletes it. A start that
    // finds it finishes that clean-up, unless pnd.control is there and is
    // not that file: then a new set was unpacked, the marker is deleted and
    // the set installed.
    void markCompletion(bool ok);
    bool completionPending(bool& ok);
    void complete(bool ok);
    void removeEmptyErrorLog();
    void removeInstallationFiles(bool ok);
    void copyLogsToStartDirectory();
    void copyLogFiles(const char* startDirectory);

    bool isPluginMode() const { return configuration.isPluginMode(); }
    // Deletes __pndshow.sem, which ends the status display.
    void endDisplay();

    Configuration configuration;
    bool isNT;
    // The run's results.
    PathText jvmCommandName;  // the JVM program's name, as the JVM steps found it
    PathText foundJvm;
    PathText jvmHome;
    PathText windowsDirectory;
    bool quiet;
    // Set when the Java installer was started and has ended.
    bool installerRan;
    int installerExitCode;
};

}  // namespace pnd
