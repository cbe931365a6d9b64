// The process-wide record shared by the user-interface thread and the worker.
#pragma once

#include "base/Text.h"
#include "core/StatusDisplay.h"

namespace pnd {

struct LauncherState {
    PathText installSemaphorePath;  // working directory\__pndinstall.sem
    // The show semaphore's one path (core/StatusDisplay.h) under its older name.
    PathText& showSemaphorePath;
};

extern LauncherState launcherState;

}  // namespace pnd
