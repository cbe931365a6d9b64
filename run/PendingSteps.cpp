// Steps of the run sequence that are not built yet. Each is replaced by its
// real implementation as it lands; until then a run ends at the JVM search
// with the "not found" path, never with a faked success.
#include "run/Installation.h"

namespace pnd {

bool Installation::installJvm(const char*, const char*, const char*, const char*, const char*,
                              PathText&, const char*, const char*, PathText&) {
    return false;
}

}  // namespace pnd
