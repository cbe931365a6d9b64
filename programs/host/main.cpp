// The launcher on the host: the same start-up, worker, waits and hand-off as
// the Windows program, without windows. The wait text goes to the standard
// output unless quiet mode was asked for; every "message" of the waits is a
// 100 ms tick, so the exit code is 1 like the Windows program's usual one.
#include "platform/platform.h"
#include "shell/Launcher.h"
#include "base/Buffer.h"
#include "base/Text.h"

// The benchmarks build a copy with a shorter tick, to tell the launcher's own
// cost apart from the waits' ticks.
#ifndef PND_HOST_TICK_MILLISECONDS
#define PND_HOST_TICK_MILLISECONDS 100
#endif

namespace {

class TickPump {
public:
    void startTimer() {}
    void stopTimer() {}
    bool nextMessage() {
        pnd::platform::sleepMilliseconds(PND_HOST_TICK_MILLISECONDS);
        lastValue_ = 1;  // the timer's identifier
        return true;
    }
    void hideWindows() {}
    int exitCode() const { return lastValue_; }

private:
    int lastValue_ = 0;
};

void showWaitText(const char* text) {
    // The dialog's line breaks are CRs; a terminal wants LFs.
    pnd::LongText shown;
    for (const char* p = text; *p; ++p) shown.append(*p == '\r' ? '\n' : *p);
    shown.append('\n');
    pnd::platform::writeStandardOutput(shown.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // The command line as Windows hands it to the program: the arguments
    // after the program name, joined by blanks, leading blanks removed.
    pnd::Buffer commandText;
    for (int i = 1; i < argc; ++i) {
        if (!commandText.empty()) commandText.append(' ');
        const char* argument = argv[i];
        if (commandText.empty())
            while (*argument == ' ') ++argument;
        commandText.append(argument);
    }
    char emptyText[1] = {'\0'};
    char* commandLine = commandText.empty() ? emptyText : commandText.buffer();

    pnd::LongText waitText;
    pnd::PathText workingDirectory;
    pnd::PathText startDirectory;
    pnd::prepareLauncherState(workingDirectory);
    // A second launcher for the same set ends at once, silently and with 0.
    pnd::platform::SetLock* setLock = nullptr;
    if (!pnd::claimSet(workingDirectory.c_str(), &setLock)) return 0;
    pnd::readStartDirectory(startDirectory);

    // The text is chosen in quiet mode too, as the Windows program sets it
    // into its hidden dialog: the language detection leaves its locale.log
    // lines either way.
    bool quiet = pnd::scanQuietMode(commandLine);
    pnd::selectWaitText(waitText);
    if (!quiet) showWaitText(waitText.c_str());

    TickPump pump;
    pnd::platform::Thread* worker = pnd::startWorker(commandLine);
    if (worker) pnd::runWaits(pump, worker);
    pnd::handOffCleanup(startDirectory.c_str(), workingDirectory.c_str(), worker != nullptr);
    if (worker) pnd::platform::releaseThread(worker);
    // The set's lock is held to the process's end.
    return pump.exitCode();
}
