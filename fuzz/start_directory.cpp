// startdir.txt, written by the program that unpacked the installation set.
#include <cstring>

#include "FuzzSupport.h"
#include "shell/Launcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pnd::fuzzing::resetScratch();
    pnd::fuzzing::writeBytes("startdir.txt", data, size);
    pnd::PathText startDirectory;
    pnd::readStartDirectory(startDirectory);
    if (strlen(startDirectory.c_str()) > 259) abort();
    return 0;
}
