#include "shell/LauncherState.h"

namespace pnd {

LauncherState launcherState;

}  // namespace pnd
