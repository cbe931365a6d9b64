/*
 * Fills a JvmChoice step by step, the program from the registry lookup, the home from the program,
 * then native.properties from the home, and leaves the off switch for the caller to test.
 */
#include "jvm/InstalledJvmSearch.h"

#include "jvm/JvmHome.h"
#include "jvm/JvmRegistryLookup.h"
#include "jvm/NativeProperties.h"

namespace pnd {

bool searchTurnedOff(const char* searchSwitch) {
    // An empty switch matches neither word, so the search stays on.
    return equalsIgnoreCase(searchSwitch, "no") || equalsIgnoreCase(searchSwitch, "none");
}

bool InstalledJvmSearch::run(const VersionRange& range, const char* name,
                             const char* windowsDirectory, JvmChoice& choice) {
    bool result;
    {
        JvmRegistryLookup lookup;
        result = lookup.search(windowsDirectory, range, name, choice.commandName, choice.program);
    }
    if (result) {
        traceValue("Found correct version of JVM:", choice.program.c_str());
        deriveJvmHome(*this, choice.program.c_str(), choice.home);
        // False records that this JVM was found, not installed by the run.
        writeNativeProperties(false, choice.home.c_str());
    } else {
        trace("Correct version of JVM was not found in common locations");
    }
    return result;
}

}  // namespace pnd
