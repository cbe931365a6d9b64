// Each step called with the inputs the run's state gives it; its results go
// back into the run's state.
#include <new>

#include "jvm/InstalledJvmSearch.h"
#include "jvm/JvmInstallation.h"
#include "launch/AppletLaunch.h"
#include "launch/InstallerLaunch.h"
#include "run/Installation.h"
#include "security/SecurityFiles.h"

namespace pnd {

namespace {

JvmChoice choiceFrom(const PathText& commandName, const PathText& found) {
    JvmChoice choice;
    choice.commandName.set(commandName.c_str());
    choice.program.set(found.c_str());
    return choice;
}

// What a search or an installation chose goes back into the run's state.
bool takeChoice(const JvmChoice& choice, bool ok, PathText& commandName, PathText& found,
                PathText& home) {
    commandName.set(choice.commandName.c_str());
    found.set(choice.program.c_str());
    if (ok) home.set(choice.home.c_str());
    return ok;
}

}  // namespace

bool Installation::searchJvm(const VersionRange& range, const char* name, PathText& commandName,
                             PathText& found, const char* searchSwitch) {
    if (searchTurnedOff(searchSwitch)) {
        traceValue("Search for JVM:", searchSwitch);
        return false;
    }
    JvmChoice choice = choiceFrom(commandName, found);
    bool ok;
    {
        InstalledJvmSearch search;
        ok = search.run(range, name, windowsDirectory.c_str(), choice);
    }
    return takeChoice(choice, ok, commandName, found, jvmHome);
}

bool Installation::installJvm(const VersionRange& range, const char* version, const char* name,
                              PathText& commandName, const char* selfExtractor, const char* homeDir,
                              PathText& found) {
    JvmChoice choice = choiceFrom(commandName, found);
    bool ok = installSetJvm(range, version, name, selfExtractor, homeDir, windowsDirectory.c_str(),
                            choice);
    return takeChoice(choice, ok, commandName, found, jvmHome);
}

// Security files help the installed application but are never a reason to
// stop the installation: every failure is logged and the run goes on.
bool Installation::installSecurityFiles(const char* systemPolicy, const char* userPolicy,
                                        const char* keystore, bool pluginMode) {
    SecurityFiles* files = new (std::nothrow) SecurityFiles();
    if (!files) return true;
    files->placeSecurityFiles(systemPolicy, userPolicy, keystore, jvmHome.c_str(),
                              windowsDirectory.c_str(), pluginMode);
    delete files;
    return true;
}

bool Installation::launchApplet(const char* url) {
    return pnd::launchApplet(*this, url);
}

bool Installation::launchInstaller(const char* jvmProgram, const char* extraParameters,
                                   const char* classpathSwitch, const char* classpath,
                                   const char* javaCommand, const char* destination,
                                   bool quietMode) {
    InstallerCommand command = {jvmProgram, jvmHome.c_str(), extraParameters, classpathSwitch,
                                classpath,  javaCommand,     destination,     quietMode};
    InstallerLaunch launch(*this);
    bool ok = launch.launch(command);
    installerRan = launch.ran();
    installerExitCode = launch.exitCode();
    return ok;
}

}  // namespace pnd
