// The stub of a packed installation set. On Windows its entry is the
// launcher's (programs/win32/Entry.cpp), which calls this with the command
// line after the program's name, and it shows the launcher's status dialog
// (its resources are programs/win32/stub.rc) while an unpacking takes
// noticeable time; the host joins its arguments into one command line and
// shows nothing.
#include "pack/Stub.h"
#include "platform/platform.h"

#ifdef _WIN32
namespace {

void showStatusWindow(const char* waitText, unsigned codePage, bool (*finished)(void*),
                      void* job) {
    using namespace pnd::platform;
    // The dialog alone, owned by no window: the stub has no main window of
    // its own to wait in.
    createStatusDialog();
    showWindows();
    showWaitText(waitText, codePage);
    startTimer();
    while (!finished(job) && nextMessage()) {
    }
    stopTimer();
    hideWindows();
}

}  // namespace

int launcherMain(char* commandLine) {
    // Before any DLL loads: none of the download folder may stand in for one.
    pnd::platform::restrictLibrarySearch();
    return pnd::runStub(commandLine, showStatusWindow);
}
#else
#include "shell/StartUp.h"

int main(int argc, char** argv) {
    pnd::Buffer commandLine;
    pnd::windowsCommandLine(argc, argv, commandLine);
    return pnd::runStub(commandLine.c_str(), nullptr);
}
#endif
