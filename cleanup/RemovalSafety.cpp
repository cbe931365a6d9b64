/*
 * Decides from the gathered facts alone whether a directory may be removed, touching no disk.
 * judgeRemoval goes through the refusals in a fixed order and the first that applies is the
 * answer; a removal is allowed at the end, when the place of the running program fits. The path
 * comparisons ignore case and expect full paths without a trailing separator.
 */
#include "cleanup/RemovalSafety.h"

#include <string.h>

#include "base/Text.h"

namespace pnd {

namespace {

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isDriveRoot(const char* path) {
    return isDriveLetter(path[0]) && path[1] == ':' &&
           (path[2] == '\0' || ((path[2] == '\\' || path[2] == '/') && path[3] == '\0'));
}

// Windows drops a trailing dot or blank of a name, so such an element names
// another directory than it spells.
bool isPlainElement(const char* begin, const char* end) {
    if (begin == end) return false;
    size_t length = (size_t)(end - begin);
    if ((length == 1 && begin[0] == '.') || (length == 2 && begin[0] == '.' && begin[1] == '.'))
        return false;
    return end[-1] != '.' && end[-1] != ' ';
}

const char* parentEnd(const char* path) { return strrchr(path, '\\'); }

// Direct children alone count: "C:\Users\name" is one of "C:\Users", but "C:\Users\name\set" is
// not, as its last separator lies further on.
bool isChildOf(const char* path, const char* parent) {
    const char* end = parentEnd(path);
    if (!parent[0] || !end) return false;
    size_t length = (size_t)(end - path);
    return strlen(parent) == length && startsWithIgnoreCase(path, parent);
}

}  // namespace

bool isLauncherForm(const char* directory) {
    size_t length = strlen(directory);
    if (length < 4 || length > 259) return false;
    if (!isDriveLetter(directory[0]) || directory[1] != ':' || directory[2] != '\\') return false;
    // The scan starts behind the drive's colon, so a second colon is refused.
    for (const char* c = directory + 2; *c; ++c)
        if ((unsigned char)*c < ' ' || strchr("/*?\"<>|:", *c)) return false;
    const char* element = directory + 3;
    for (;;) {
        const char* end = strchr(element, '\\');
        if (!end) end = element + strlen(element);
        // A trailing separator is refused here too: "C:\set\" ends in an empty element.
        if (!isPlainElement(element, end)) return false;
        if (!*end) return true;
        element = end + 1;
    }
}

bool isAtOrAbove(const char* directory, const char* other) {
    if (!directory[0] || !other[0] || !startsWithIgnoreCase(other, directory)) return false;
    // The prefix must end where a name ends, so "C:\Set" is not above "C:\Set2". A root "C:\"
    // fails this test for the paths below it, which is why judgeRemoval looks for roots
    // separately.
    char next = other[strlen(directory)];
    return next == '\0' || next == '\\';
}

RemovalVerdict judgeRemoval(const RemovalFacts& facts) {
    // This comes before the form check, which would refuse "C:\" as too short and give the less
    // exact reason.
    if (isDriveRoot(facts.given)) return RefuseRoot;
    if (!isLauncherForm(facts.given)) return RefuseForm;
    if (facts.kind == platform::EntryMissing || !facts.directory[0]) return RefuseMissing;
    if (facts.kind != platform::EntryDirectory) return RefuseLink;
    if (isDriveRoot(facts.directory)) return RefuseRoot;
    for (const char* const* kept = facts.kept; kept && *kept; ++kept)
        if (isAtOrAbove(facts.directory, *kept)) return RefuseKept;
    if (isAtOrAbove(facts.directory, facts.profiles) || isChildOf(facts.directory, facts.profiles))
        return RefuseProfile;
    if (!facts.hasLauncher || !facts.hasCleanupCopy) return RefuseNotASet;
    if (equalsIgnoreCase(facts.programDirectory, facts.directory)) return CopyFirst;
    // Without the first test, two unknown paths would compare as equal and allow the removal.
    if (facts.temporary[0] && equalsIgnoreCase(facts.programDirectory, facts.temporary))
        return RemoveFromCopy;
    return RefuseStartedElsewhere;
}

const char* refusalReason(RemovalVerdict verdict) {
    switch (verdict) {
    case RefuseForm: return "not a full path of a drive as the launcher passes it";
    case RefuseRoot: return "the root of a drive";
    case RefuseMissing: return "no such directory";
    case RefuseLink: return "a link or not a directory";
    case RefuseKept: return "a system, profile, program or start directory, or one above it";
    case RefuseProfile: return "a user's profile";
    case RefuseNotASet: return "no installation set (pndlaunch.exe and __cleanup.exe are not both in it)";
    case RefuseStartedElsewhere: return "cleanup.exe was not started from inside it";
    case CopyFirst:
    case RemoveFromCopy: break;
    }
    return "";
}

}  // namespace pnd
