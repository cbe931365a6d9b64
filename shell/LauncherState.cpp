#include "shell/LauncherState.h"

namespace pnd {

LauncherState launcherState = {PathText(), showSemaphorePath()};

}  // namespace pnd
