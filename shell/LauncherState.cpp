#include "shell/LauncherState.h"

namespace pnd {

LauncherState launcherState{PathText(staticEmpty), {}, {}, {}, {}};

}  // namespace pnd
