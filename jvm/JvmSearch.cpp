#include "jvm/JvmSearch.h"

#include "jvm/CurrentRuntimeSearch.h"
#include "jvm/JvmRegistryLookup.h"

namespace pnd {

bool JvmSearch::search(const char* windowsDirectory, const char* requiredVersion,
                       const char* minVersion, const char* maxVersion, const char* name,
                       PathText& commandName, PathText& found) {
    PathText entryCommandName(commandName.c_str());
    bool result;
    {
        JvmRegistryLookup lookup;
        result = lookup.lookupAll(windowsDirectory, requiredVersion, minVersion, maxVersion, name,
                                  commandName, found);
    }
    // Today's runtimes register where the lookup of old ones does not look.
    // The Java Plug-in is an old runtime's alone.
    if (!result && !equalsIgnoreCase(name, "Java Plug-in")) {
        commandName.set(entryCommandName.c_str());
        CurrentRuntimeSearch current;
        result = current.search(requiredVersion, minVersion, maxVersion, commandName, found);
    }
    if (!result) commandName.set(entryCommandName.c_str());
    return result;
}

}  // namespace pnd
