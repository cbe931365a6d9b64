// The launcher's own sequence around the installation run: start-up of the
// user-interface thread, the worker thread's body, the semaphore files, the
// waits and the clean-up hand-off. runLauncher (shell/StartUp.h) calls them
// in their order for both entry points.
#pragma once

#include "core/Phrases.h"
#include "platform/platform.h"
#include "util/StartDirectory.h"
#include "base/Text.h"

namespace pnd {

// ------------------------------------------------------------------ start-up

// The launcher's exit code when the Java installer did not run: the run
// succeeded (the applet's page was opened, or a second start found the set
// being installed), or it failed. When the installer ran and ended, its own
// exit code is the launcher's.
const int ExitSucceeded = 0;
const int ExitFailed = 1;
// Once the waits are over: the installer's exit code where it ran, else
// whether the worker started and its run succeeded.
int exitCode(bool workerStarted);

// Fills both semaphore paths of launcherState from the working directory. A
// path that does not fit stays empty: that semaphore file is then never
// created and counts as missing. False when either did not fit.
bool buildSemaphorePaths(const char* workingDirectory);

// Takes the working directory once (for the logs and the hand-off) and builds
// the semaphore paths from it.
void prepareLauncherState(PathText& workingDirectory);

// Makes the working directory one that the launcher's file calls can name:
// a name with letters outside the ANSI code page gives way to the short
// (8.3) name. False, after an error line and the error box, when it has no
// such name: the launcher then ends at once, with the exit code 1.
bool enterNameableWorkingDirectory();

// readStartDirectory (util/StartDirectory.h) reads startdir.txt.

// Detects the user's language and copies its wait text; the text's code page.
unsigned selectWaitText(LongText& text);

// The user-interface side's scan: a word that is followed by a blank and
// contains "-q" selects quiet mode. The last word is never tested.
bool scanQuietMode(const char* commandLine);

// ------------------------------------------------------------ one run per set

// Takes the set's lock before any file of the set is touched. True when this
// launcher may run: it holds the lock (kept in *lock until the process ends),
// or no lock could be made at all and it runs as launchers always did. False
// when another launcher already runs in this set: that one's status window
// has been brought to the front, and this one must end at once, touching
// nothing and writing no log.
bool claimSet(const char* workingDirectory, platform::SetLock** lock);

// The stub of a packed file names the file in this variable for the launcher
// it starts, which marks its main window with it (and removes the variable,
// so that the installer does not inherit it): a second start of the same
// file brings this launcher's status window to the front.
const char PackedFileVariable[] = "PND_PACKED_FILE";
void markPackedFileWindow(void* mainWindow);

// ------------------------------------------------------------- the worker

struct ParsedCommandLine {
    bool quiet;
    // Points into the parsed text, or to "" when there is no destination.
    const char* destination;
};

// The worker's parse of the command-line text, in place: the text is
// destroyed, and the destination is gathered at its front. A destination is
// never longer than the text it came from, so it is kept whole whatever its
// length.
ParsedCommandLine parseCommandLine(char* commandLine);

// Creates the Installation, runs it once and deletes it; the run's result.
bool runInstaller(bool quiet, const char* destination);

// The worker thread's body; `commandLine` is the writable command-line text,
// owned by the worker from its start.
void workerMain(void* commandLine);

// The worker's last deed: deletes __pndinstall.sem and wakes the waits.
void endWorker();

// -------------------------------------------------------- semaphore files

// Creates (or truncates) a semaphore file holding "ok\n" in text mode. An
// empty path creates nothing and gives false.
bool createSemaphoreFile(const char* path);
bool semaphoreExists(const char* path);

// Creates both semaphore files, then starts the worker thread. The files come
// first so that even a worker that ends at once finds __pndinstall.sem to
// delete and the display wait is sure to end. When the thread cannot be
// started, both files are deleted again and null is returned.
platform::Thread* startWorker(char* commandLine);

// ------------------------------------------------------------------ waits

enum WaitPhase { DisplayWait, GraceWait, HiddenWait };

// The grace period ends at the latest with this many messages; before, when
// the worker is done or the installer it started shows a window.
const int GraceMessages = 201;

// How long a wait gives the worker's thread to end once the worker has done
// its last deed: at most a tick.
const unsigned WorkerEndMilliseconds = 100;

// The end test of one wait.
class WaitEnd {
public:
    WaitEnd(WaitPhase phase, platform::Thread* worker);
    // Before any message: only the hidden wait can be over already.
    bool metAtStart() const;
    // After each processed message.
    bool metAfterMessage();
    // The quit message ends the display and the grace wait at once. The hidden
    // wait never lets the process end while the worker still runs, so there a
    // quit message only ends it when its own test is met.
    bool metOnQuit() const;

private:
    bool workerDone() const;

    WaitPhase phase_;
    platform::Thread* worker_;
    int messages_;
};

// Runs one wait with a message pump, which offers:
//   void startTimer();   the 100 ms tick that keeps messages coming
//   void stopTimer();
//   bool nextMessage();  fetches and handles one message; false for quit
template <class Pump>
void runWait(Pump& pump, WaitPhase phase, platform::Thread* worker) {
    WaitEnd end(phase, worker);
    if (end.metAtStart()) return;
    pump.startTimer();
    for (;;) {
        if (!pump.nextMessage()) {
            // The timer is left running: the next wait starts it again.
            if (end.metOnQuit()) return;
            continue;
        }
        if (end.metAfterMessage()) {
            pump.stopTimer();
            return;
        }
    }
}

// Once the worker has ended: a __pndinstall.sem that it could not delete is
// tried once more, and a second failure is logged.
void removeLeftInstallSemaphore();

// The three waits: display, grace period, then hidden until the worker is
// done. The pump also offers void hideWindows().
template <class Pump>
void runWaits(Pump& pump, platform::Thread* worker) {
    runWait(pump, DisplayWait, worker);
    runWait(pump, GraceWait, worker);
    pump.hideWindows();
    runWait(pump, HiddenWait, worker);
    removeLeftInstallSemaphore();
}

// ------------------------------------------------------------- hand-off

// True when __cleanup.exe is to remove the working directory: the start
// directory is named and is another directory (isOtherDirectory), by the same
// rule by which the logs are copied there.
bool handsOffCleanup(const char* startDirectory, const char* workingDirectory);

// Starts __cleanup.exe on the working directory without waiting, or deletes
// __cleanup.exe and cleanup.exe. Failures are ignored. When the run has
// ended, startdir.txt and then __pndcomplete.sem go first: both are kept
// until now so that a run killed at any earlier moment leaves the next start
// the same start directory and the knowledge that only the clean-up was
// left. A worker that never started leaves them as they are.
void handOffCleanup(const char* startDirectory, const char* workingDirectory, bool runEnded);

}  // namespace pnd
