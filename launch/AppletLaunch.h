// Java Plug-in mode: opens the applet page in the browser and waits until
// the user closed it.
#pragma once

#include "core/Component.h"

namespace pnd {

// The status display ends (the show semaphore is released) before the browser
// starts. False when no browser could be started.
bool launchApplet(Component& logger, const char* url);

}  // namespace pnd
