// The launcher's one start-up sequence, from the entry point to the exit
// code. The Windows program and the host program both call runLauncher; each
// brings only its front: its windows (or their lack) and its message pump.
#pragma once

#include "base/Buffer.h"
#include "shell/Launcher.h"

namespace pnd {

// The command line as Windows hands it to a program, for the host program:
// the arguments after the program name, joined by blanks, leading blanks
// removed.
void windowsCommandLine(int argc, char** argv, Buffer& commandLine);

// The wait text on a terminal, for the host program: the dialog's line breaks
// are CRs, a terminal wants LFs.
void writeWaitText(const char* text);

// A front offers the pump of runWaits (startTimer, stopTimer, nextMessage,
// hideWindows) and:
//   bool createMainWindow();  false when it cannot be made: the run
//                             then fails at once
//   void* mainWindow();       the window by which a second launcher for the
//                             same set finds this one's status, or null
//   void createStatusDialog();
//   void showWindows(bool quiet);
//   void showWaitText(const char* text, bool quiet, unsigned codePage);
template <class Front>
int runLauncher(Front& front, char* commandLine) {
    if (!enterNameableWorkingDirectory()) return ExitFailed;
    PathText workingDirectory;
    PathText startDirectory;
    prepareLauncherState(workingDirectory);
    // A second launcher for the same set brings the first one's status window
    // to the front and ends with 0, before it has made a window or touched a
    // file: the set is being installed.
    // Held to the process's end, and reachable until then.
    static platform::SetLock* setLock = nullptr;
    if (!claimSet(workingDirectory.c_str(), &setLock)) return ExitSucceeded;
    readStartDirectory(startDirectory);

    if (!front.createMainWindow()) return ExitFailed;
    platform::markSetOwnerWindow(setLock, front.mainWindow());
    markPackedFileWindow(front.mainWindow());
    front.createStatusDialog();

    // The text is chosen in quiet mode too, into the hidden dialog: the
    // language detection leaves its locale.log lines either way.
    bool quiet = scanQuietMode(commandLine);
    front.showWindows(quiet);
    LongText waitText;
    unsigned codePage = selectWaitText(waitText);
    front.showWaitText(waitText.c_str(), quiet, codePage);

    // Semaphores deleted by other programs wake the waits; where the system
    // cannot watch the directory, the waits see them at the next tick.
    platform::watchDirectory(workingDirectory.c_str());
    platform::Thread* worker = startWorker(commandLine);
    if (worker) runWaits(front, worker);
    platform::stopWatchingDirectory();
    handOffCleanup(startDirectory.c_str(), workingDirectory.c_str(), worker != nullptr);
    if (worker) platform::releaseThread(worker);
    platform::unmarkSetOwnerWindow(setLock, front.mainWindow());
    // The set's lock is held to the process's end.
    return exitCode(worker != nullptr);
}

}  // namespace pnd
