#include <cstdio>
#include <cstring>
#include <new>

#include "core/Component.h"
#include "core/StatusDisplay.h"
#include "run/Installation.h"
#include "shell/Launcher.h"
#include "shell/LauncherState.h"
#include "util/FileHelpers.h"
#include "util/LogNames.h"
#include "util/StartDirectory.h"

namespace pnd {

// ------------------------------------------------------------------ start-up

bool buildSemaphorePaths(const char* workingDirectory) {
    bool installFits = joinPath(launcherState.installSemaphorePath, workingDirectory,
                                "__pndinstall.sem");
    bool showFits = joinPath(showSemaphorePath(), workingDirectory, "__pndshow.sem");
    return installFits && showFits;
}

void prepareLauncherState(PathText& workingDirectory) {
    launcherState.workerEnded = false;
    launcherState.runSucceeded = false;
    launcherState.installerRan = false;
    launcherState.installerExitCode = 0;
    rememberWorkingDirectory();
    currentDirectory(workingDirectory);
    buildSemaphorePaths(workingDirectory.c_str());
}

int exitCode(bool workerStarted) {
    // A deployment tool reads the installer's own outcome (3010: restart
    // needed) from the launcher, and the stub passes it on.
    if (workerStarted && launcherState.installerRan) return launcherState.installerExitCode;
    return workerStarted && launcherState.runSucceeded ? ExitSucceeded : ExitFailed;
}

bool enterNameableWorkingDirectory() {
    if (platform::ensureAnsiCurrentDirectory()) return true;
    // The working directory is not remembered: the logs' bare names then mean
    // files of the current directory, which the system still finds by itself.
    PathText shown;
    currentDirectory(shown);
    Component component;
    component.logErrorValue("Working directory cannot be named in the system's code page:",
                            shown.c_str());
    component.showError(
        "The name of the installation directory holds characters that this system cannot "
        "show to the installer. Move the installation files to a directory with a plain "
        "name, such as C:\\Setup, and start again.");
    return false;
}

// ------------------------------------------------------------ one run per set

bool claimSet(const char* workingDirectory, platform::SetLock** lock) {
    bool busy = false;
    *lock = platform::lockSet(workingDirectory, &busy);
    if (busy) {
        platform::showSetOwner(workingDirectory);
        return false;
    }
    platform::passedStep("lock");
    return true;
}

void markPackedFileWindow(void* mainWindow) {
    const char* packedFile = platform::getEnvironment(PackedFileVariable);
    if (!packedFile) return;
    platform::markPackedFileWindow(packedFile, mainWindow);
    LongText removal;
    removal.format("%s=", PackedFileVariable);
    platform::putEnvironment(removal.c_str());
}

// -------------------------------------------------------- semaphore files

bool createSemaphoreFile(const char* path) {
    if (!path[0]) return false;
    platform::File file(platform::openTextFile(path, "w"));
    if (!file) return false;
    bool written = fputs("ok\n", file) >= 0;
    return file.close() && written;
}

bool semaphoreExists(const char* path) { return path[0] && platform::fileExists(path); }

static void deleteSemaphoreFile(const char* path) {
    if (path[0]) platform::deleteFile(path);
}

platform::Thread* startWorker(char* commandLine) {
    createSemaphoreFile(launcherState.installSemaphorePath.c_str());
    createSemaphoreFile(showSemaphorePath().c_str());
    platform::passedStep("semaphores");
    platform::Thread* worker = platform::startThread(workerMain, commandLine);
    if (!worker) {
        deleteSemaphoreFile(launcherState.installSemaphorePath.c_str());
        deleteSemaphoreFile(showSemaphorePath().c_str());
    }
    return worker;
}

// ------------------------------------------------------------- the worker

bool runInstaller(bool quiet, const char* destination) {
    Installation* installation = new (std::nothrow) Installation;
    if (!installation) return false;
    bool ok = installation->runInstallation(quiet, destination);
    launcherState.installerExitCode = installation->installerExitCode;
    launcherState.installerRan = installation->installerRan;
    delete installation;
    return ok;
}

void workerMain(void* commandLine) {
    ParsedCommandLine parsed = parseCommandLine(static_cast<char*>(commandLine));
    // Every run leaves a copy for the hand-off, whatever becomes of the
    // installation; without cleanup.exe the hand-off just does nothing.
    // The current directory is still the working directory here.
    copyFile("cleanup.exe", "__cleanup.exe");
    platform::passedStep("cleanup-copy");
    launcherState.runSucceeded = runInstaller(parsed.quiet, parsed.destination);
    endWorker();
    platform::passedStep("worker");
}

void endWorker() {
    // The worker's last action: it tells the user-interface thread it is done.
    deleteSemaphoreFile(launcherState.installSemaphorePath.c_str());
    launcherState.workerEnded = true;
    platform::wakeWaits();
}

// ------------------------------------------------------------------ waits

WaitEnd::WaitEnd(WaitPhase phase, platform::Thread* worker)
    : phase_(phase), worker_(worker), messages_(0) {}

bool WaitEnd::workerDone() const {
    // The thread's own end says that the worker is through, whether or not
    // its semaphore could be created or deleted; the semaphore speaks only
    // where there is no thread to ask. A worker that has done its last deed
    // and woken this thread ends in a moment: that moment is waited for
    // rather than the next tick.
    if (worker_)
        return platform::threadFinished(worker_) ||
               (launcherState.workerEnded && platform::waitForThread(worker_, WorkerEndMilliseconds));
    return !semaphoreExists(launcherState.installSemaphorePath.c_str());
}

bool WaitEnd::metAtStart() const { return phase_ == HiddenWait && workerDone(); }

bool WaitEnd::metAfterMessage() {
    switch (phase_) {
    case DisplayWait:
        return !semaphoreExists(launcherState.installSemaphorePath.c_str()) ||
               !semaphoreExists(showSemaphorePath().c_str());
    case GraceWait: {
        // A worker that has ended is done, even when its semaphore stayed.
        // The grace period bridges the time until the installer shows its
        // own window; once it does, the status dialog only stands in its way.
        bool over = messages_ >= GraceMessages - 1 ||
                    !semaphoreExists(launcherState.installSemaphorePath.c_str()) ||
                    (worker_ && workerDone()) || platform::watchedProgramShowsWindow();
        ++messages_;
        return over;
    }
    case HiddenWait:
        return workerDone();
    }
    return true;
}

bool WaitEnd::metOnQuit() const { return phase_ != HiddenWait || workerDone(); }

void removeLeftInstallSemaphore() {
    const char* path = launcherState.installSemaphorePath.c_str();
    if (!semaphoreExists(path) || platform::deleteFile(path)) return;
    Component component;
    component.logErrorValue("unable to delete", path);
}

// ------------------------------------------------------------- hand-off

bool handsOffCleanup(const char* startDirectory, const char* workingDirectory) {
    return isOtherDirectory(startDirectory, workingDirectory);
}

namespace {

void startCleanupProgram(const char* startDirectory, const char* workingDirectory) {
    // The command line carries no quotes, and cleanup.exe takes its first
    // word: a directory with blanks goes as its 8.3 form, one word that
    // names the same directory also for a program that reads its raw
    // command line. Without a short form, the directory goes as it is.
    PathText shortForm;
    const char* directory = workingDirectory;
    if (strchr(workingDirectory, ' ') && platform::shortPathName(workingDirectory, shortForm) &&
        !strchr(shortForm.c_str(), ' '))
        directory = shortForm.c_str();
    const char* argv[] = {"__cleanup.exe", directory, nullptr};
    handOnStartDirectory(startDirectory);
    int errorNumber = 0;
    PathText copy;
    if (joinPath(copy, workingDirectory, "__cleanup.exe"))
        platform::spawnProgram(platform::SpawnNoWait, copy.c_str(), argv, &errorNumber);
}

void deleteFileIn(const char* directory, const char* name) {
    PathText path;
    if (joinPath(path, directory, name)) platform::deleteFile(path.c_str());
}

void deleteCleanupPrograms(const char* workingDirectory) {
    deleteFileIn(workingDirectory, "__cleanup.exe");
    deleteFileIn(workingDirectory, "cleanup.exe");
}

}  // namespace

void handOffCleanup(const char* startDirectory, const char* workingDirectory, bool runEnded) {
    if (handsOffCleanup(startDirectory, workingDirectory))
        startCleanupProgram(startDirectory, workingDirectory);
    else
        deleteCleanupPrograms(workingDirectory);
    platform::passedStep("handed-off");
    if (!runEnded) return;
    // Only now is the run through with its start directory and its marker: a
    // run killed before this point leaves both, and the next start hands the
    // set over again.
    deleteFileIn(workingDirectory, "startdir.txt");
    deleteFileIn(workingDirectory, CompletionMarkerName);
}

}  // namespace pnd
