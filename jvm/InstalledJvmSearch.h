// The run's search for an installed JVM: the registry lookup with its trace,
// and for the JVM it chose the home and native.properties.
#pragma once

#include "core/Component.h"
#include "jvm/JvmChoice.h"
#include "jvm/VersionRange.h"

namespace pnd {

// True when a JVM of the range was found; `choice` then names it. The search
// switch "no" or "none" (any case) skips the search. `choice.commandName`
// keeps its entry value when nothing was found.
bool searchInstalledJvm(Component& logger, const char* searchSwitch, const VersionRange& range,
                        const char* name, const char* windowsDirectory, JvmChoice& choice);

}  // namespace pnd
