// cleanup.exe, which removes an installation set's directory after the
// launcher: a Windows program without a window. Its entry is the launcher's
// (programs/win32/Entry.cpp), which calls this with the command line after
// the program's name.
#include "cleanup/Cleanup.h"

int launcherMain(char* commandLine) { return pnd::runCleanup(commandLine); }
