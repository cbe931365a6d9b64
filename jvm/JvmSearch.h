// The JVM search of the run: the registry lookup of old runtimes, then the
// search of today's runtimes, with the JVM program's name given back
// unchanged when nothing was found.
#pragma once

#include "core/Component.h"
#include "base/Text.h"

namespace pnd {

class JvmSearch : public Component {
public:
    bool search(const char* windowsDirectory, const char* requiredVersion,
                const char* minVersion, const char* maxVersion, const char* name,
                PathText& commandName, PathText& found);
};

}  // namespace pnd
