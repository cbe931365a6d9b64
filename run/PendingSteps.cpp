// Steps of the run sequence that are not built yet. Each is replaced by its
// real implementation as it lands; until then a run ends at the JVM search
// with the "not found" path, never with a faked success.
#include "run/Installation.h"

namespace pnd {

bool Installation::installSecurityFiles(const char*, const char*, const char*, bool) {
    return true;
}

bool Installation::launchApplet(const char*) { return false; }

bool Installation::launchInstaller(const char*, const char*, const char*, const char*,
                                   const char*, const char*, const char*, const char*, bool) {
    return false;
}

}  // namespace pnd
