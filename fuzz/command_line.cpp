// The command-line text, as both threads read it: the user-interface thread's
// quiet scan and the worker's in-place parse.
#include <cstring>

#include "FuzzSupport.h"
#include "shell/Launcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pnd::fuzzing::OwnedText scanned(data, size);
    bool quiet = pnd::scanQuietMode(scanned.bytes);

    pnd::fuzzing::OwnedText parsed(data, size);
    size_t length = strlen(parsed.bytes);
    pnd::ParsedCommandLine result = pnd::parseCommandLine(parsed.bytes);
    // Both threads decide quiet mode alike: the status window is shown
    // exactly when the installer runs without -q.
    if (result.quiet != quiet) abort();
    // The destination lies inside the text it came from, or is the empty text.
    if (!result.destination) abort();
    if (*result.destination) {
        if (result.destination < parsed.bytes || result.destination > parsed.bytes + length)
            abort();
        if (strlen(result.destination) > length) abort();
    }
    return 0;
}
