// cleanup.exe, which removes an installation set's directory after the
// launcher: a Windows program without a window. Its entry is the launcher's
// (programs/win32/Entry.cpp), which calls this with the command line after
// the program's name.
#include "cleanup/Cleanup.h"
#include "platform/platform.h"

int launcherMain(char* commandLine) {
    // Its copy runs from the temporary directory, where anyone may have put a DLL.
    pnd::platform::restrictLibrarySearch();
    return pnd::runCleanup(commandLine);
}
