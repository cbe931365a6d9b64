// The stub of a packed installation set. On Windows its entry is the
// launcher's (programs/win32/Entry.cpp), which calls this with the command
// line after the program's name; the host joins its arguments into one.
#include "pack/Stub.h"

#ifdef _WIN32
int launcherMain(char* commandLine) { return pnd::runStub(commandLine); }
#else
#include "shell/StartUp.h"

int main(int argc, char** argv) {
    pnd::Buffer commandLine;
    pnd::windowsCommandLine(argc, argv, commandLine);
    return pnd::runStub(commandLine.c_str());
}
#endif
