#include "jvm/VersionRange.h"

#include <cstring>

namespace pnd {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Part {
    const char* start;
    size_t length;
    bool number;
};

// The next run of digits, or of anything else; false at the end.
bool nextPart(const char*& p, Part& part) {
    if (!*p) return false;
    part.start = p;
    part.number = isDigit(*p);
    while (*p && isDigit(*p) == part.number) ++p;
    part.length = (size_t)(p - part.start);
    return true;
}

// By value, digit by digit, so that no number is too long to compare.
int compareNumbers(Part a, Part b) {
    while (a.length > 1 && *a.start == '0') ++a.start, --a.length;
    while (b.length > 1 && *b.start == '0') ++b.start, --b.length;
    if (a.length != b.length) return a.length < b.length ? -1 : 1;
    int order = memcmp(a.start, b.start, a.length);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int compareTexts(Part a, Part b) {
    size_t shorter = a.length < b.length ? a.length : b.length;
    for (size_t i = 0; i < shorter; ++i) {
        unsigned char x = (unsigned char)lowerAscii(a.start[i]);
        unsigned char y = (unsigned char)lowerAscii(b.start[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
}

int compareParts(Part a, Part b) {
    return a.number && b.number ? compareNumbers(a, b) : compareTexts(a, b);
}

bool isSeparator(char c) { return c == '.' || c == '_' || c == '-'; }

// True when `part` and what follows it add nothing to a version: zeros and
// separators only.
bool restIsZero(Part part, const char* rest) {
    do {
        for (size_t i = 0; i < part.length; ++i)
            if (part.start[i] != '0' && !isSeparator(part.start[i])) return false;
    } while (nextPart(rest, part));
    return true;
}

// `version` against `other`; with `cutToOther`, on no more parts than `other` has.
int compareOn(const char* version, const char* other, bool cutToOther) {
    Part v, o;
    for (;;) {
        bool hasVersion = nextPart(version, v);
        bool hasOther = nextPart(other, o);
        if (!hasOther) {
            if (!hasVersion || cutToOther) return 0;
            return restIsZero(v, version) ? 0 : 1;
        }
        if (!hasVersion) return restIsZero(o, other) ? 0 : -1;
        int order = compareParts(v, o);
        if (order != 0) return order;
    }
}

}  // namespace

int compareVersions(const char* a, const char* b) { return compareOn(a, b, false); }

bool VersionRange::mayContain(const char* knownVersion) const {
    // The versions that begin with it agree with it on its parts, and the
    // lowest of them is itself.
    if (!required.empty())
        return compareOn(knownVersion, required.c_str(), true) == 0 ||
               compareOn(required.c_str(), knownVersion, true) == 0;
    if (compareOn(min.c_str(), knownVersion, true) > 0) return false;
    return compareOn(knownVersion, max.c_str(), true) <= 0;
}

bool VersionRange::contains(const char* version) const {
    if (!required.empty()) return compareOn(version, required.c_str(), true) == 0;
    if (compareOn(version, min.c_str(), true) < 0) return false;
    return compareOn(version, max.c_str(), true) <= 0;
}

}  // namespace pnd
