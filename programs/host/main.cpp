// The launcher on the host: the same start-up, worker, waits and hand-off as
// the Windows program, without windows. The wait text goes to the standard
// output unless quiet mode was asked for; every "message" of the waits is a
// 100 ms tick or the worker's wake.
#include "shell/StartUp.h"

// The benchmarks build a copy with a shorter tick, to tell the launcher's own
// cost apart from the waits' ticks.
#ifndef PND_HOST_TICK_MILLISECONDS
#define PND_HOST_TICK_MILLISECONDS 100
#endif

namespace {

class HostFront {
public:
    bool createMainWindow() { return true; }
    void* mainWindow() { return nullptr; }
    void createStatusDialog() {}
    void showWindows(bool) {}
    void showWaitText(const char* text, bool quiet, unsigned) {
        if (!quiet) pnd::writeWaitText(text);
    }

    void startTimer() {}
    void stopTimer() {}
    bool nextMessage() {
        pnd::platform::sleepUntilWoken(PND_HOST_TICK_MILLISECONDS);
        return true;
    }
    void hideWindows() {}
};

}  // namespace

int main(int argc, char** argv) {
    pnd::Buffer commandLine;
    pnd::windowsCommandLine(argc, argv, commandLine);
    char emptyText[1] = {'\0'};
    HostFront front;
    return pnd::runLauncher(front, commandLine.empty() ? emptyText : commandLine.buffer());
}
