// The search of today's runtimes: the input is the host registry file (REGEDIT4
// text), then after a NUL byte the release file of the home that JAVA_HOME
// names. Every root of the table is read in both views and each home's release
// file is parsed; no home holds a program, so nothing is started.
#include "FuzzSupport.h"
#include "jvm/CurrentRuntimeSearch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pnd::fuzzing::resetScratch();
    pnd::fuzzing::Fields<2> fields(data, size);
    pnd::fuzzing::writeBytes("registry.reg", (const uint8_t*)fields.values[0].data(),
                             fields.values[0].size());
    std::filesystem::create_directories(pnd::fuzzing::scratch() / "home");
    pnd::fuzzing::writeBytes("home/release", (const uint8_t*)fields.values[1].data(),
                             fields.values[1].size());
    setenv("JAVA_HOME", (pnd::fuzzing::scratch() / "home").c_str(), 1);
    pnd::CurrentRuntimeSearch search;
    pnd::PathText commandName("javaw.exe");
    pnd::PathText found;
    search.search(pnd::VersionRange("", "1.1", ""), commandName, found);
    return 0;
}
