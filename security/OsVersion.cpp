#include "security/OsVersion.h"

#include "platform/platform.h"

namespace pnd {

OsVersion::OsVersion() : windowsNT(false), probes(0) {}

bool OsVersion::isWindowsNT() {
    if (probes >= 1) return windowsNT;
    unsigned long version = platform::windowsVersion();
    bool outsideNT = (version & 0x80000000UL) != 0;
    unsigned major = (unsigned)(version & 0xFF);
    if (!outsideNT) {
        windowsNT = true;
    } else if (major < 4) {
        // Win32s on Windows 3.x: carry on as on Windows 95.
        trace("Bad version of windows");
    }
    ++probes;
    return windowsNT;
}

}  // namespace pnd
