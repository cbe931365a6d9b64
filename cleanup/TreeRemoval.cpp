#include "cleanup/TreeRemoval.h"

#include <string.h>

#include "util/FileHelpers.h"

namespace pnd {

namespace {

bool isDotEntry(const char* name) { return !strcmp(name, ".") || !strcmp(name, ".."); }

// A file or a link marked read-only goes once the mark is cleared.
bool removeClearingReadOnly(const char* path, bool (*remove)(const char*)) {
    return remove(path) || (platform::clearReadOnly(path) && remove(path));
}

// Empties the held directory; a subdirectory's removal names what stays of it itself.
void removeEntries(const char* directory, CleanupLog* log) {
    PathText pattern;
    if (!joinPath(pattern, directory, "*")) return;
    platform::Scan scan(platform::openDirectoryScan(pattern.c_str()));
    if (!scan) return;
    PathText name, path;
    while (platform::nextDirectoryEntry(scan, name)) {
        if (isDotEntry(name.c_str())) continue;
        if (!joinPath(path, directory, name.c_str())) {
            if (log) log->line("could not remove %s\\%s: the path is too long", directory, name.c_str());
            continue;
        }
        removeEntry(path.c_str(), log);
    }
}

}  // namespace

void reportLeft(CleanupLog* log, const char* path) {
    unsigned long error = platform::lastSystemError();
    if (log) log->line("could not remove %s (error %lu)", path, error);
}

bool removeHeldTree(platform::HeldDirectory* held, const char* directory, CleanupLog* log) {
    removeEntries(directory, log);
    if (platform::removeHeldDirectory(held)) return true;
    reportLeft(log, directory);
    return false;
}

bool removeEntry(const char* path, CleanupLog* log) {
    platform::EntryKind kind = platform::entryKind(path);
    if (kind == platform::EntryDirectory) {
        platform::HeldDirectory* held = platform::holdDirectory(path, &kind);
        if (held) return removeHeldTree(held, path, log);
    }
    bool removed = true;
    switch (kind) {
    case platform::EntryMissing: return true;
    case platform::EntryLink: removed = removeClearingReadOnly(path, platform::removeLink); break;
    case platform::EntryFile: removed = removeClearingReadOnly(path, platform::deleteFile); break;
    case platform::EntryDirectory: removed = false; break;
    }
    if (!removed) reportLeft(log, path);
    return removed;
}

bool removeTree(const char* directory, CleanupLog* log) {
    platform::EntryKind kind;
    platform::HeldDirectory* held = platform::holdDirectory(directory, &kind);
    if (held) return removeHeldTree(held, directory, log);
    if (kind == platform::EntryMissing) return true;
    if (log) log->line("could not remove %s: it is no directory of its own", directory);
    return false;
}

bool deleteFileEvenIfReadOnly(const char* path) {
    return removeClearingReadOnly(path, platform::deleteFile);
}

}  // namespace pnd
