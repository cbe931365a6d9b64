// The host's fault seam: a test names a step in PND_HOST_STOP_AFTER and the
// launcher dies of SIGKILL right after it, exactly as a run killed from the
// task manager would (no destructor, no flush, no clean-up). PND_HOST_STEPS
// names a file to which every step passed is appended, one name a line, so a
// test can tell which steps a run has.
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>

#include "platform/host/hostpath.h"
#include "platform/platform.h"

namespace pnd {
namespace platform {

void passedStep(const char* step) {
    const char* record = getenv("PND_HOST_STEPS");
    char path[host::HostPathCapacity];
    if (record && *record && host::hostPath(record, path, sizeof path)) {
        FILE* file = fopen(path, "ab");
        if (file) {
            fprintf(file, "%s\n", step);
            fclose(file);
        }
    }
    const char* stop = getenv("PND_HOST_STOP_AFTER");
    if (!stop || strcmp(stop, step) != 0) return;
    kill(getpid(), SIGKILL);
    // Nothing of the run may go on, not even for the moment the signal takes.
    for (;;) pause();
}

}  // namespace platform
}  // namespace pnd
