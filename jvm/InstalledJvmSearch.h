// The run's search for an installed JVM: the registry lookup with its trace,
// and for the JVM it chose the home and native.properties.
#pragma once

#include "core/Component.h"
#include "jvm/JvmChoice.h"
#include "jvm/VersionRange.h"

namespace pnd {

// True when the control file's search switch ("no" or "none", any case)
// turns the search off.
bool searchTurnedOff(const char* searchSwitch);

class InstalledJvmSearch : public Component {
public:
    // True when a JVM of the range was found; `choice` then names it.
    // `choice.commandName` keeps its entry value when nothing was found.
    bool run(const VersionRange& range, const char* name, const char* windowsDirectory,
             JvmChoice& choice);
};

}  // namespace pnd
