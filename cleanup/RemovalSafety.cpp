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

bool isProtected(const RemovalFacts& facts) {
    for (size_t i = 0; i < facts.protectedCount; ++i) {
        const ProtectedFolder& folder = facts.protectedFolders[i];
        if (platform::sameIdentity(folder.identity, facts.identity)) return true;
        for (size_t j = 0; folder.belowToo && j < facts.aboveCount; ++j)
            if (platform::sameIdentity(folder.identity, facts.above[j])) return true;
    }
    return false;
}

RemovalVerdict judgeRemoval(const RemovalFacts& facts) {
    if (isDriveRoot(facts.given)) return RefuseRoot;
    if (!isLauncherForm(facts.given)) return RefuseForm;
    if (facts.kind == platform::EntryLink || facts.kind == platform::EntryFile) return RefuseLink;
    if (facts.kind == platform::EntryMissing || !facts.directory[0] || !facts.identified)
        return RefuseMissing;
    if (isDriveRoot(facts.directory) || facts.aboveCount == 0) return RefuseRoot;
    if (isProtected(facts)) return RefuseProtected;
    if (!facts.hasLauncher || !facts.hasCleanupCopy) return RefuseNotASet;
    if (facts.programInside) return CopyFirst;
    if (facts.programInTemporary) return RemoveFromCopy;
    return RefuseStartedElsewhere;
}

RemovalScope removalScope(const RemovalFacts& facts) {
    return facts.markAgrees ? WholeTree : OwnFilesOnly;
}

const char* refusalReason(RemovalVerdict verdict) {
    switch (verdict) {
    case RefuseForm: return "not a full path of a drive as the launcher passes it";
    case RefuseRoot: return "the root of a drive";
    case RefuseMissing: return "no such directory";
    case RefuseLink: return "a link or not a directory";
    case RefuseProtected:
        return "a protected folder (a system, profile, known, program or start folder, one "
               "above one, or inside the Windows directory)";
    case RefuseNotASet: return "no installation set (pndlaunch.exe and __cleanup.exe are not both in it)";
    case RefuseStartedElsewhere: return "cleanup.exe was not started from inside it";
    case CopyFirst:
    case RemoveFromCopy: break;
    }
    return "";
}

}  // namespace pnd
