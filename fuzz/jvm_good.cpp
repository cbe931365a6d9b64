// jvmGood.txt, written by the test class on a JVM candidate. The first three
// NUL-separated fields are the required, minimum and maximum versions; the
// rest is the file.
#include "FuzzSupport.h"
#include "jvm/JvmProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pnd::fuzzing::Fields<4> fields(data, size);
    pnd::fuzzing::resetScratch();
    const std::string& file = fields.values[3];
    pnd::fuzzing::writeBytes("jvmGood.txt", reinterpret_cast<const uint8_t*>(file.data()),
                             file.size());
    // The versions come from the control file, which cuts them to 20 characters.
    std::string versions[3];
    for (int i = 0; i < 3; ++i) versions[i] = fields.values[i].substr(0, 20);
    pnd::JvmProbe probe;
    probe.readTestResult("jvmGood.txt", pnd::VersionRange(versions[0].c_str(), versions[1].c_str(),
                                                          versions[2].c_str()));
    return 0;
}
