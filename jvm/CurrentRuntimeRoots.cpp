// Where today's runtimes register, one row per root below SOFTWARE, in the
// order the search reads them. A new vendor is one more row.
#include "jvm/CurrentRuntimeSearch.h"

namespace pnd {

// The layouts, by the index a root names.
enum { VersionKeys, MsiKeys, NamedKeys, NestedKeys };

const HomeLayout homeLayouts[] = {
    {"*", "JavaHome"},
    // <version>\hotspot\MSI, or openj9 for the OpenJ9 builds.
    {"*\\*\\MSI", "Path"},
    // <name> such as zulu-17.
    {"*", "InstallationPath"},
    // Nested in ways of their own, two to four levels deep.
    {"**", "JavaHome|InstallationPath|Path"},
};

const RuntimeRoot runtimeRoots[] = {
    // Old runtimes also register in the view of their own bitness, which the
    // lookup of old runtimes does not read.
    {"JavaSoft\\Java Runtime Environment", VersionKeys, true},
    {"JavaSoft\\Java Development Kit", VersionKeys, true},
    // Java 9 and later.
    {"JavaSoft\\JDK", VersionKeys, false},
    {"JavaSoft\\JRE", VersionKeys, false},
    {"Eclipse Adoptium\\JDK", MsiKeys, false},
    {"Eclipse Adoptium\\JRE", MsiKeys, false},
    {"Eclipse Foundation\\JDK", MsiKeys, false},
    {"AdoptOpenJDK\\JDK", MsiKeys, false},
    {"AdoptOpenJDK\\JRE", MsiKeys, false},
    {"Microsoft\\JDK", MsiKeys, false},
    {"Azul Systems\\Zulu", NamedKeys, false},
    {"Amazon Corretto", NestedKeys, false},
    {"BellSoft\\Liberica", NestedKeys, false},
    {"BellSoft\\LibericaJDK", NestedKeys, false},
    {"Semeru", NestedKeys, false},
    {"SapMachine", NestedKeys, false},
};

const size_t runtimeRootCount = sizeof runtimeRoots / sizeof runtimeRoots[0];

}  // namespace pnd
