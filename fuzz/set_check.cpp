// pnd.control as an author wrote it, through the set checker: its byte
// scan, the reader's observer, the version judgement and --explain.
#include "FuzzSupport.h"
#include "check/SetCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pnd::fuzzing::resetScratch();
    pnd::fuzzing::writeBytes("pnd.control", data, size);
    char program[] = "pndcheck";
    char explain[] = "--explain";
    char* argv[] = {program, explain, nullptr};
    pnd::runSetCheck(2, argv);
    return 0;
}
