/*
 * Connects the platform's removal calls with the cleanup log. The log travels through them as an
 * untyped context, which reportToLog turns back into a CleanupLog; a null log keeps it silent.
 */
#include "cleanup/TreeRemoval.h"

namespace pnd {

namespace {

void reportToLog(void* log, const char* path, unsigned long error) {
    if (log) static_cast<CleanupLog*>(log)->line("could not remove %s (error %lu)", path, error);
}

}  // namespace

bool removeHeldTree(platform::HeldDirectory* held, CleanupLog* log) {
    return platform::removeHeldTree(held, reportToLog, log);
}

bool removeHeldEntry(platform::HeldDirectory* held, const char* name, CleanupLog* log) {
    return platform::removeHeldEntry(held, name, reportToLog, log);
}

bool removeTree(const char* directory, CleanupLog* log) {
    platform::EntryKind kind;
    platform::HeldDirectory* held = platform::holdDirectory(directory, &kind);
    if (held) return removeHeldTree(held, log);
    // A directory already gone counts as removed, so repeating a removal succeeds.
    if (kind == platform::EntryMissing) return true;
    if (log) log->line("could not remove %s: it is no directory of its own", directory);
    return false;
}

}  // namespace pnd
