// The control file pnd.control as the installation set brings it: the whole
// load, the rewrite of its line ends on disk included.
#include "FuzzSupport.h"
#include "run/Installation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pnd::fuzzing::resetScratch();
    pnd::fuzzing::writeBytes("pnd.control", data, size);
    pnd::Installation installation;
    installation.getConfiguration();
    return 0;
}
