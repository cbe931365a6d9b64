#include <new>

#include "run/Installation.h"
#include "security/SecurityFiles.h"

namespace pnd {

// Security files help the installed application but are never a reason to
// stop the installation: every failure is logged and the run goes on.
bool Installation::installSecurityFiles(const char* systemPolicy, const char* userPolicy,
                                        const char* keystore, bool pluginMode) {
    SecurityFiles* files = new (std::nothrow) SecurityFiles();
    if (!files) return true;
    files->placeSecurityFiles(systemPolicy, userPolicy, keystore, jvmHome.c_str(),
                              windowsDirectory.c_str(), pluginMode);
    delete files;
    return true;
}

}  // namespace pnd
