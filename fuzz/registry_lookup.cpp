// The registry texts of the JVM lookup: the whole input is the host registry
// file (REGEDIT4 text), read by the lookup of every JavaSoft family. Candidate
// homes that name no program fail their start at once.
#include "FuzzSupport.h"
#include "jvm/JvmRegistryLookup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pnd::fuzzing::resetScratch();
    pnd::fuzzing::writeBytes("registry.reg", data, size);
    pnd::JvmRegistryLookup lookup;
    pnd::PathText commandName;
    commandName.set("javaw.exe");
    pnd::PathText found;
    lookup.lookupAll(pnd::fuzzing::scratch().c_str(), pnd::VersionRange("", "1.1", ""), "JRE",
                     commandName, found);
    return 0;
}
