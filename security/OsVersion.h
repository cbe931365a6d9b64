// Which family of Windows the launcher runs on: the NT family, or the
// Windows 95/98 family. Each owner creates its own object, which probes once.
#pragma once

#include "core/Component.h"

namespace pnd {

class OsVersion : public Component {
public:
    OsVersion();

    bool isWindowsNT();

    bool windowsNT;
    int probes;
};

}  // namespace pnd
