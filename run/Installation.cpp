#include "run/Installation.h"

#include <new>

#include "config/ControlFile.h"
#include "core/StatusDisplay.h"
#include "platform/platform.h"

namespace pnd {

Installation::Installation() : isNT(false), quiet(false) {}

bool Installation::isPluginMode() const { return jvmName.equalsIgnoreCase("Java Plug-in"); }

void Installation::endDisplay() {
    releaseShowSemaphore();
    platform::passedStep("run");
}

bool Installation::runInstallation(bool quietMode, const char* destination) {
    bool ended = false;
    if (completionPending(ended)) {
        // A run killed in its clean-up has run the installer (or failed) and
        // may have deleted the set's files, the control file among them: its
        // clean-up is finished, the installation is not run again.
        log("jinstall.log", "finishing the clean-up of an interrupted run");
        complete(ended);
        endDisplay();
        return ended;
    }

    // Only a trace of the user's own receives these two lines: the run has not
    // created jinstall.log yet.
    log("jinstall.log", "");
    log("jinstall.log", "Preparing Java install wizard");
    quiet = quietMode;

    bool ok = prepareEnvironment();
    bool pluginMode = false;
    if (ok) {
        ok = getConfiguration();
        platform::passedStep("configuration");
        if (ok)
            pluginMode = isPluginMode();
        else
            logError("errors.log", "jinstall.log", "unable to get parameters");
    }

    if (ok && !searchJvm(jvmRequiredVersion.c_str(), jvmMinVersion.c_str(),
                         jvmMaxVersion.c_str(), jvmName.c_str(), jvmCommandName, foundJvm,
                         searchForJvm.c_str())) {
        ok = false;
        if (!jvmSelfExtractor.empty() && platform::fileExists(jvmSelfExtractor.c_str()))
            ok = installJvm(jvmRequiredVersion.c_str(), jvmMinVersion.c_str(),
                            jvmMaxVersion.c_str(), jvmVersion.c_str(), jvmName.c_str(),
                            jvmCommandName, jvmSelfExtractor.c_str(), jvmHomeDir.c_str(),
                            foundJvm);
        if (!ok) {
            LongText message;
            message.format("The correct version of the %s was not found on your system.",
                           jvmName.c_str());
            logError("errors.log", "jinstall.log", message.c_str());
            showError(message.c_str());
            message.format("Please install %s %s and then restart this installation program.",
                           jvmName.c_str(), jvmVersion.c_str());
            logError("errors.log", "jinstall.log", message.c_str());
        }
    }
    if (ok) platform::passedStep("search");

    if (ok) installSecurityFiles(systemSecurityPolicyFilename.c_str(),
                                 userSecurityPolicyFilename.c_str(), keystoreFilename.c_str(),
                                 pluginMode);
    if (ok) platform::passedStep("security");

    if (ok) {
        if (pluginMode)
            ok = launchApplet(appletUrl.c_str());
        else
            ok = launchInstaller(foundJvm.c_str(), jvmExtraParameters.c_str(),
                                 jvmClasspathSwitch.c_str(), loaderClasspath.c_str(),
                                 loaderJavaCommand.c_str(), startGuiCommand.c_str(),
                                 checkGuiRunningCommand.c_str(), destination, quiet);
    }

    // From here on only the clean-up is left; a start after a kill finishes
    // it instead of running again.
    markCompletion(ok);
    platform::passedStep("ran");
    complete(ok);
    endDisplay();
    return ok;
}

bool Installation::prepareEnvironment() {
    if (!platform::fileExists("jinstall.log")) {
        // The marker comes first. A run killed between the two leaves a marker
        // without a log, which the next start simply makes again; the other
        // order would leave a log of the launcher's own that the next start
        // takes for the user's (kept for ever, and the console program chosen).
        FILE* file = platform::openTextFile("jinstall.sem", "a");
        if (file) fclose(file);
        platform::passedStep("trace-marked");
        file = platform::openTextFile("jinstall.log", "a");
        if (file) fclose(file);
        platform::passedStep("trace");
    }
    detectPlatform();
    findWindowsDirectory();
    return true;
}

bool Installation::getConfiguration() {
    ControlFile* controlFile = new (std::nothrow) ControlFile;
    if (!controlFile) return false;
    bool ok = controlFile->load(jvmRequiredVersion, jvmMinVersion, jvmMaxVersion, jvmVersion,
                               jvmName, jvmCommandName, jvmSelfExtractor, jvmHomeDir,
                               jvmExtraParameters, jvmClasspathSwitch, loaderClasspath,
                               loaderJavaCommand, systemSecurityPolicyFilename,
                               userSecurityPolicyFilename, keystoreFilename, appletUrl,
                               startGuiCommand, checkGuiRunningCommand, searchForJvm,
                               controlFileName);
    delete controlFile;
    return ok;
}

}  // namespace pnd
