// The versions of Java a run accepts, as the control file gives them: one
// required version, or a minimum and a maximum.
#pragma once

#include "base/Text.h"

namespace pnd {

struct VersionRange {
    VersionRange() {}
    VersionRange(const char* requiredVersion, const char* minVersion, const char* maxVersion)
        : required(requiredVersion), min(minVersion), max(maxVersion) {}

    // With a required version the version must start with it; otherwise, cut
    // to the length of each bound, it must not sort before the minimum nor
    // after the maximum (ignoring case). Empty bounds are open.
    bool contains(const char* version) const;
    // The version whose family the registry lookup starts from: the required
    // one, else the minimum.
    const char* lowest() const { return required.empty() ? min.c_str() : required.c_str(); }

    VersionText required;
    VersionText min;
    VersionText max;
};

}  // namespace pnd
