// Where today's runtimes register, one row per root below SOFTWARE, in the
// order the search reads them. A new vendor is one more row.
#include "jvm/CurrentRuntimeSearch.h"

namespace pnd {

const RuntimeRoot runtimeRoots[] = {
    // Old runtimes also register in the view of their own bitness, which the
    // lookup of old runtimes does not read.
    {"JavaSoft\\Java Runtime Environment", "*", "JavaHome", true},
    {"JavaSoft\\Java Development Kit", "*", "JavaHome", true},
    // Java 9 and later.
    {"JavaSoft\\JDK", "*", "JavaHome", false},
    {"JavaSoft\\JRE", "*", "JavaHome", false},
    // <version>\hotspot\MSI, or openj9 for the OpenJ9 builds.
    {"Eclipse Adoptium\\JDK", "*\\*\\MSI", "Path", false},
    {"Eclipse Adoptium\\JRE", "*\\*\\MSI", "Path", false},
    {"Eclipse Foundation\\JDK", "*\\*\\MSI", "Path", false},
    {"AdoptOpenJDK\\JDK", "*\\*\\MSI", "Path", false},
    {"AdoptOpenJDK\\JRE", "*\\*\\MSI", "Path", false},
    {"Microsoft\\JDK", "*\\*\\MSI", "Path", false},
    // <name> such as zulu-17.
    {"Azul Systems\\Zulu", "*", "InstallationPath", false},
    // Nested in ways of their own, two to four levels deep.
    {"Amazon Corretto", "**", "JavaHome|InstallationPath|Path", false},
    {"BellSoft\\Liberica", "**", "JavaHome|InstallationPath|Path", false},
    {"BellSoft\\LibericaJDK", "**", "JavaHome|InstallationPath|Path", false},
    {"Semeru", "**", "JavaHome|InstallationPath|Path", false},
    {"SapMachine", "**", "JavaHome|InstallationPath|Path", false},
};

const size_t runtimeRootCount = sizeof runtimeRoots / sizeof runtimeRoots[0];

}  // namespace pnd
