/*
 * Deletes a tree from the bottom up: removeEntries empties a directory and calls removeTree for
 * its subdirectories, and removeTree then removes the emptied directory itself. An entry that
 * resists does not stop the rest.
 */
#include "cleanup/TreeRemoval.h"

#include <string.h>

#include "platform/platform.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

bool isDotEntry(const char* name) { return !strcmp(name, ".") || !strcmp(name, ".."); }

void reportLeft(CleanupLog* log, const char* path) {
    if (log) log->line("could not remove %s (error %lu)", path, platform::lastSystemError());
}

// A file or a directory marked read-only goes once the mark is cleared.
bool removeEntry(const char* path, bool (*remove)(const char*)) {
    return remove(path) || (platform::clearReadOnly(path) && remove(path));
}

// A subdirectory's removal names what stays of it itself.
void removeEntries(const char* directory, CleanupLog* log) {
    PathText pattern;
    if (!joinPath(pattern, directory, "*")) return;
    platform::Scan scan(platform::openDirectoryScan(pattern.c_str()));
    // A directory that cannot be listed is not reported here; if it then cannot be removed,
    // removeTree names it.
    if (!scan) return;
    PathText name, path;
    while (platform::nextDirectoryEntry(scan, name)) {
        if (isDotEntry(name.c_str())) continue;
        bool removed = false;
        if (joinPath(path, directory, name.c_str())) {
            // The kind is asked before anything is deleted, so that a link to a directory is
            // removed as a link and not entered.
            switch (platform::entryKind(path.c_str())) {
            case platform::EntryMissing: removed = true; break;
            case platform::EntryLink: removed = removeEntry(path.c_str(), platform::removeLink); break;
            // The continue skips the report below, since removeTree has already named what stayed.
            case platform::EntryDirectory: removeTree(path.c_str(), log); continue;
            case platform::EntryFile: removed = removeEntry(path.c_str(), platform::deleteFile); break;
            }
        }
        if (!removed) reportLeft(log, path.empty() ? name.c_str() : path.c_str());
    }
}

}  // namespace

bool removeTree(const char* directory, CleanupLog* log) {
    removeEntries(directory, log);
    if (removeEntry(directory, platform::removeDirectory)) return true;
    reportLeft(log, directory);
    return false;
}

bool deleteFileEvenIfReadOnly(const char* path) { return removeEntry(path, platform::deleteFile); }

}  // namespace pnd
