// Java Plug-in mode: opens the applet page in the browser and waits until
// the user closed it.
#pragma once

#include "core/Component.h"

namespace pnd {

// `showSemaphorePath` (may be empty) is deleted before the browser starts,
// which ends the status display. False when no browser could be started.
bool launchApplet(Component& logger, const char* url, const char* showSemaphorePath);

}  // namespace pnd
