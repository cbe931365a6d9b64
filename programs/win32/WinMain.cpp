// The launcher's Windows program: its front is the platform's windows and
// message loop. Every decision (what to wait for, when to stop, what to hand
// over) is taken in shell/.
#include "platform/platform.h"
#include "shell/StartUp.h"

namespace {

namespace platform = pnd::platform;

struct WindowsFront {
    bool createMainWindow() { return platform::createMainWindow(); }
    void* mainWindow() { return platform::mainWindow(); }
    void createStatusDialog() { platform::createStatusDialog(); }
    void showWindows(bool quiet) {
        if (!quiet) platform::showWindows();
    }
    void showWaitText(const char* text, bool, unsigned codePage) {
        platform::showWaitText(text, codePage);
    }
    void startTimer() { platform::startTimer(); }
    void stopTimer() { platform::stopTimer(); }
    bool nextMessage() { return platform::nextMessage(); }
    void hideWindows() { platform::hideWindows(); }
};

}  // namespace

int launcherMain(char* commandLine) {
    platform::restrictLibrarySearch();
    WindowsFront front;
    return pnd::runLauncher(front, commandLine);
}
