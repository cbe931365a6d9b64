#include "jvm/JvmSearch.h"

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
    if (!result) commandName.set(entryCommandName.c_str());
    return result;
}

}  // namespace pnd
