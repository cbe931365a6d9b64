// The process-wide record shared by the user-interface thread and the worker.
#pragma once

#include "base/Text.h"

namespace pnd {

struct LauncherState {
    PathText installSemaphorePath;  // working directory\__pndinstall.sem
};

extern LauncherState launcherState;

}  // namespace pnd
