// The JVM's lib\security\java.security, from which the keystore placement
// reads identity.database.
#include <cstring>

#include "FuzzSupport.h"
#include "security/SecurityFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pnd::fuzzing::resetScratch();
    // The reset removed the last input's tree, and writeBytes aborts when it cannot open its file,
    // so the directories come first.
    std::filesystem::create_directories(pnd::fuzzing::scratch() / "jvm" / "lib" / "security");
    pnd::fuzzing::writeBytes("jvm/lib/security/java.security", data, size);
    pnd::SecurityFiles files;
    pnd::SecurityPathText path;
    bool refused = false;
    // The length counts only after a successful read: 259 characters pass, 260 abort.
    if (files.readIdentityDatabase("jvm", path, &refused) && strlen(path.c_str()) > 259) abort();
    return 0;
}
