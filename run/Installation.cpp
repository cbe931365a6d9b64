#include "run/Installation.h"

#include <new>

#include "config/ControlFile.h"
#include "jvm/JvmInstallation.h"
#include "util/LogNames.h"
#include "core/StatusDisplay.h"
#include "platform/platform.h"
#include "util/RunStamp.h"

namespace pnd {

Installation::Installation()
    : isNT(false), quiet(false), installerRan(false), installerExitCode(0) {}

void Installation::endDisplay() {
    releaseShowSemaphore();
    platform::passedStep("run");
}

bool Installation::runInstallation(bool quietMode, const char* destination) {
    // The control file as this run finds it, before the run rewrites it: the
    // markers a killed run of this set left name it.
    StampText found;
    controlFileStamp(found);
    bool ended = false;
    if (completionPending(ended)) {
        // A run killed in its clean-up has run the installer (or failed) and
        // may have deleted the set's files, the control file among them: its
        // clean-up is finished, the installation is not run again.
        trace("finishing the clean-up of an interrupted run");
        complete(ended);
        endDisplay();
        return ended;
    }

    // Only a trace of the user's own receives these two lines: the run has not
    // created jinstall.log yet.
    trace("");
    trace("Preparing Java install wizard");
    quiet = quietMode;

    bool ok = prepareEnvironment();
    bool pluginMode = false;
    if (ok) {
        ok = getConfiguration();
        carryExtractionMark(found.c_str());
        platform::passedStep("configuration");
        if (ok)
            pluginMode = configuration.isPluginMode();
        else
            logError("unable to get parameters");
    }

    if (ok) ok = findJvm();
    if (ok) platform::passedStep("search");

    const Configuration& c = configuration;
    if (ok)
        installSecurityFiles(c.systemSecurityPolicyFilename.c_str(),
                             c.userSecurityPolicyFilename.c_str(), c.keystoreFilename.c_str(),
                             pluginMode);
    if (ok) platform::passedStep("security");

    if (ok) {
        if (pluginMode)
            ok = launchApplet(c.appletUrl.c_str());
        else
            ok = launchInstaller(foundJvm.c_str(), c.jvmExtraParameters.c_str(),
                                 c.jvmClasspathSwitch.c_str(), c.loaderClasspath.c_str(),
                                 c.loaderJavaCommand.c_str(), destination, quiet);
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
    if (!platform::fileExists(logs::Install)) {
        // The marker comes first. A run killed between the two leaves a marker
        // without a log, which the next start simply makes again; the other
        // order would leave a log of the launcher's own that the next start
        // takes for the user's (kept for ever, and the console program chosen).
        platform::File(platform::openTextFile("jinstall.sem", "a")).close();
        platform::passedStep("trace-marked");
        platform::File(platform::openTextFile(logs::Install, "a")).close();
        platform::passedStep("trace");
    }
    detectPlatform();
    findWindowsDirectory();
    return true;
}

bool Installation::getConfiguration() {
    ControlFile* controlFile = new (std::nothrow) ControlFile;
    if (!controlFile) return false;
    bool ok = controlFile->load(configuration);
    if (ok) jvmCommandName.set(configuration.jvmCommandName.c_str());
    delete controlFile;
    return ok;
}

namespace {

// What the run asks the user to install: the set's own version, else the
// versions the control file accepts (jvmVersion is empty only for a set that
// gives a minimum and no required version).
void wantedVersion(const Configuration& c, LongText& wanted) {
    const VersionRange& range = c.range;
    if (!c.jvmVersion.empty())
        wanted.set(c.jvmVersion.c_str());
    else if (!range.max.empty())
        wanted.format("%s to %s", range.min.c_str(), range.max.c_str());
    else
        wanted.format("%s or newer", range.min.c_str());
}

}  // namespace

bool Installation::findJvm() {
    const Configuration& c = configuration;
    if (searchJvm(c.range, c.jvmName.c_str(), jvmCommandName, foundJvm, c.searchForJvm.c_str()))
        return true;
    bool ok = false;
    if (!c.jvmSelfExtractor.empty() && platform::fileExists(c.jvmSelfExtractor.c_str()))
        ok = installJvm(c.range, c.jvmVersion.c_str(), c.jvmName.c_str(), jvmCommandName,
                        c.jvmSelfExtractor.c_str(), c.jvmHomeDir.c_str(), foundJvm);
    if (!ok) {
        LongText message;
        message.format("The correct version of the %s was not found on your system.",
                       c.jvmName.c_str());
        logError(message.c_str());
        showError(message.c_str());
        LongText wanted;
        wantedVersion(c, wanted);
        message.format("Please install %s %s and then restart this installation program.",
                       c.jvmName.c_str(), wanted.c_str());
        logError(message.c_str());
    }
    return ok;
}

}  // namespace pnd
