// The process-wide record shared by the user-interface thread and the worker.
#pragma once

#include <atomic>

#include "base/Text.h"

namespace pnd {

struct LauncherState {
    PathText installSemaphorePath;  // working directory\__pndinstall.sem
    // Set by the worker as its last deed, before it wakes the waits: its
    // thread's end follows at once.
    std::atomic<bool> workerEnded;
    // The run's result, set by the worker before it ends.
    std::atomic<bool> runSucceeded;
    // Set by the worker when the Java installer ran and ended: the code it
    // ended with becomes the launcher's.
    std::atomic<bool> installerRan;
    std::atomic<int> installerExitCode;
};

extern LauncherState launcherState;

}  // namespace pnd
