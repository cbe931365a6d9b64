// The versions of Java a run accepts, as the control file gives them: one
// required version, or a minimum and a maximum.
#pragma once

#include "base/Text.h"

namespace pnd {

// Versions are compared part by part: a run of digits is a number, compared
// by its value however many digits it has; any other run (".", "_", "-ea")
// is text, compared ignoring case. When one version ends where the other
// goes on, the two are equal if the rest holds only zeros and separators
// ("9" is "9.0.0"); otherwise the shorter one is the older. Negative when
// `a` is older than `b`, positive when newer.
int compareVersions(const char* a, const char* b);

struct VersionRange {
    VersionRange() {}
    VersionRange(const char* requiredVersion, const char* minVersion, const char* maxVersion)
        : required(requiredVersion), min(minVersion), max(maxVersion) {}

    // A bound takes part only as far as it goes: a version is compared on as
    // many parts as the bound has, so a maximum of 1.8 admits every 1.8.x and
    // a required 1.2 matches 1.2.2. With a required version the version must
    // equal it so far; otherwise it must not be older than the minimum nor
    // newer than the maximum. Empty bounds are open.
    bool contains(const char* version) const;
    // For a version known only as far as it goes (a registry key named 17,
    // or a release file's 17.0.2, before the runtime has run): true unless no
    // version that begins with it can lie in the range. 17 may lie in
    // 17.0.5 through 17.0.9; 11.0.2 cannot lie at or above 17.
    bool mayContain(const char* knownVersion) const;
    // The version whose family the registry lookup starts from: the required
    // one, else the minimum.
    const char* lowest() const { return required.empty() ? min.c_str() : required.c_str(); }

    VersionText required;
    VersionText min;
    VersionText max;
};

}  // namespace pnd
