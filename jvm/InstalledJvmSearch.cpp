#include "jvm/InstalledJvmSearch.h"

#include "core/LogNames.h"
#include "jvm/JvmHome.h"
#include "jvm/JvmRegistryLookup.h"
#include "jvm/NativeProperties.h"

namespace pnd {

bool searchInstalledJvm(Component& logger, const char* searchSwitch, const VersionRange& range,
                        const char* name, const char* windowsDirectory, JvmChoice& choice) {
    if (searchSwitch[0] != '\0' &&
        (equalsIgnoreCase(searchSwitch, "no") || equalsIgnoreCase(searchSwitch, "none"))) {
        logger.logValue(logs::Install, "Search for JVM:", searchSwitch);
        return false;
    }
    bool result;
    {
        JvmRegistryLookup lookup;
        result = lookup.search(windowsDirectory, range, name, choice.commandName, choice.program);
    }
    if (result) {
        logger.logValue(logs::Install, "Found correct version of JVM:", choice.program.c_str());
        deriveJvmHome(logger, choice.program.c_str(), choice.home);
        writeNativeProperties(false, choice.home.c_str());
    } else {
        logger.log(logs::Install, "Correct version of JVM was not found in common locations");
    }
    return result;
}

}  // namespace pnd
