#include "run/OsVersion.h"

#include <new>

#include "platform/platform.h"
#include "run/Installation.h"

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
        log("jinstall.log", "Bad version of windows");
    }
    ++probes;
    return windowsNT;
}

bool Installation::detectPlatform() {
    OsVersion* version = new (std::nothrow) OsVersion;
    // Without the probe the run goes on as on the 95/98 family, as it does
    // for a version that matches no known family.
    if (!version) {
        isNT = false;
        return true;
    }
    isNT = version->isWindowsNT();
    delete version;
    return true;
}

}  // namespace pnd
