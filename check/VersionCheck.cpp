/*
 * Reports version keys that leave a set without a fitting runtime or that count for something else
 * than they seem to. The written values show what the file itself says, the effective ones what
 * the launcher goes by. VersionCheck::run looks first for keys that override each other, then for
 * a version that the defaults supplied, and last tries the bounds against a table of real
 * versions. What it finds goes to the caller's Findings with the line of the key at fault.
 */
#include "check/VersionCheck.h"

#include "jvm/VersionRange.h"

namespace pnd {

namespace {

const char* const Control = "pnd.control";

// Versions that runtimes report (java.version), old and new.
const char* const KnownVersions[] = {
    "1.1.8",   "1.2.2",    "1.3.1",     "1.3.1_20", "1.4.2",   "1.4.2_19", "1.5.0",
    "1.5.0_22", "1.6.0",   "1.6.0_45",  "1.7.0",    "1.7.0_80", "1.8.0",   "1.8.0_91",
    "1.8.0_391", "9",      "9.0.4",     "10",       "10.0.2",  "11",       "11.0.2",
    "11.0.21", "12.0.2",   "13.0.2",    "14.0.2",   "15.0.2",  "16.0.2",   "17",
    "17.0.2",  "17.0.10",  "18.0.2",    "19.0.2",   "20.0.2",  "21",       "21.0.1",
    "22.0.2",  "23.0.1",   "24",        "25",
};
const size_t KnownCount = sizeof KnownVersions / sizeof KnownVersions[0];

// The values index BoundKey, so both lists must keep the same order.
enum BoundKind { Required, Minimum, Maximum };
const char* const BoundKey[] = {"jvmRequiredVersion", "jvmMinVersion", "jvmMaxVersion"};

VersionRange rangeOf(BoundKind kind, const char* bound) {
    return VersionRange(kind == Required ? bound : "", kind == Minimum ? bound : "",
                        kind == Maximum ? bound : "");
}

class VersionCheck {
public:
    VersionCheck(const SetReading& reading, Findings& findings)
        : reading_(reading), findings_(findings) {}
    void run();

private:
    int lineOf(BoundKind kind) const {
        int line = lineOfKey(reading_, BoundKey[kind]);
        // A required version taken from jvmVersion is judged on that line.
        return line || kind != Required ? line : lineOfKey(reading_, "jvmVersion");
    }
    // False when no known version meets the bound alone.
    bool checkBound(BoundKind kind, const char* bound);
    // The version the launcher requires when the file gives neither a
    // required version nor a minimum.
    void impliedVersion();

    const SetReading& reading_;
    Findings& findings_;
};

bool VersionCheck::checkBound(BoundKind kind, const char* bound) {
    VersionRange alone = rangeOf(kind, bound);
    for (size_t i = 0; i < KnownCount; ++i)
        if (alone.contains(KnownVersions[i])) return true;
    findings_.add(Control, lineOf(kind), SeverityError, "version-matches-nothing",
                  "%s '%s' matches no Java version (a version such as 1.8.0_391 or 17.0.2) by "
                  "the launcher's rule, which compares versions number by number as far as the "
                  "bound goes", BoundKey[kind], bound);
    return false;
}

void VersionCheck::impliedVersion() {
    const Configuration& written = reading_.written;
    bool maxAlone = !written.range.max.empty();
    // jvmVersion alone is a set's usual way to ask for its runtime's version.
    if (!maxAlone && !written.jvmVersion.empty()) return;
    const char* code = maxAlone ? "max-without-min" : "no-version";
    int line = maxAlone ? lineOf(Maximum) : 0;
    const char* why =
        maxAlone ? "jvmMaxVersion counts only beside jvmMinVersion" : "the file gives no version";
    // The defaults have put jvmVersion here, or 1.1.8 when that is missing too.
    const char* required = reading_.effective.range.required.c_str();
    if (!written.jvmVersion.empty()) {
        findings_.add(Control, line, SeverityWarning, code,
                      "%s: the launcher accepts only a version that matches jvmVersion '%s'", why,
                      required);
        return;
    }
    // Without a bundled runtime to install there is nothing to fall back on, so the same finding
    // becomes an error.
    bool bundled = !reading_.effective.jvmSelfExtractor.empty();
    findings_.add(Control, line, bundled ? SeverityWarning : SeverityError, code,
                  "%s: the launcher accepts only Java %s, an old runtime that current "
                  "machines do not have, so %s; give jvmMinVersion",
                  why, required,
                  bundled ? "every run installs the set's own runtime"
                          : "every run ends with the box that no runtime fits");
}

void VersionCheck::run() {
    const VersionRange& written = reading_.written.range;
    const VersionRange& range = reading_.effective.range;
    // This reads the written values, because the defaults can fill the effective required version
    // when the file gives none.
    if (!written.required.empty() && (!written.min.empty() || !written.max.empty()))
        findings_.add(Control, lineOf(Required), SeverityWarning, "required-with-range",
                      "jvmRequiredVersion '%s' wins: with it the launcher ignores jvmMinVersion "
                      "and jvmMaxVersion", written.required.c_str());
    if (written.required.empty() && written.min.empty()) impliedVersion();
    // A required version settles the matter, so the bounds are not judged beside it. The defaults
    // fill it when the file gives neither it nor a minimum, so past this block a minimum is
    // present.
    if (!range.required.empty()) {
        checkBound(Required, range.required.c_str());
        return;
    }
    bool minOk = range.min.empty() || checkBound(Minimum, range.min.c_str());
    bool maxOk = range.max.empty() || checkBound(Maximum, range.max.c_str());
    // A bound that fails alone has its finding already, and the pair would fail for the same
    // reason. Without a maximum, the minimum's own check was the whole test.
    if (!minOk || !maxOk || range.max.empty()) return;

    // The minimum is tried as if a runtime had reported it, against the maximum alone.
    if (!rangeOf(Maximum, range.max.c_str()).contains(range.min.c_str())) {
        findings_.add(Control, lineOf(Minimum), SeverityError, "min-above-max",
                      "jvmMinVersion '%s' is above jvmMaxVersion '%s': no runtime fits",
                      range.min.c_str(), range.max.c_str());
        return;
    }
    // Both bounds have matched some version, but perhaps not the same one. A minimum of 5 and a
    // maximum of 8 get this far through 9 and 1.8.0, yet 1.8.0 begins below 5 and 9 lies above 8,
    // so no entry meets both.
    for (size_t i = 0; i < KnownCount; ++i)
        if (range.contains(KnownVersions[i])) return;
    findings_.add(Control, lineOf(Minimum), SeverityError, "no-version-fits",
                  "no Java version fits between jvmMinVersion '%s' and jvmMaxVersion '%s'",
                  range.min.c_str(), range.max.c_str());
}

}  // namespace

void checkVersions(const SetReading& reading, Findings& findings) {
    VersionCheck check(reading, findings);
    check.run();
}

}  // namespace pnd
