// Whether cleanup.exe may remove the directory it was given, and how much of
// it: the one decision, made from facts gathered beforehand, so that every
// case can be tried without a disk. Directories are compared by identity
// (volume serial and file index), never by spelling.
#pragma once

#include "platform/platform.h"

namespace pnd {

// A folder never removed; with `belowToo`, nothing inside it either.
struct ProtectedFolder {
    platform::EntryIdentity identity;
    bool belowToo;
};

struct RemovalFacts {
    const char* given = "";      // the directory as the command line gave it
    const char* directory = "";  // its full long form, without a trailing separator
    platform::EntryKind kind = platform::EntryMissing;  // of the directory itself
    bool identified = false;     // the directory is held and its identity known
    platform::EntryIdentity identity = {0, 0};
    // The directories above it, nearest first.
    const platform::EntryIdentity* above = nullptr;
    size_t aboveCount = 0;
    // Every protected folder and every directory above one.
    const ProtectedFolder* protectedFolders = nullptr;
    size_t protectedCount = 0;
    bool programInside = false;       // this program's file lies in the directory itself
    bool programInTemporary = false;  // ... or in the temporary directory
    // The marks of a set at the moment the launcher hands it over: the
    // launcher's program and the copy of cleanup.exe it started.
    bool hasLauncher = false;
    bool hasCleanupCopy = false;
    // The stub that started this run made the directory and handed on its mark.
    bool markAgrees = false;
};

enum RemovalVerdict {
    CopyFirst,          // running from inside the set: go on from a copy outside it
    RemoveFromCopy,     // running from the temporary directory: remove the set
    RefuseForm,         // not the full drive path the launcher passes
    RefuseRoot,         // a drive's root
    RefuseMissing,      // no such directory, or one that cannot be held
    RefuseLink,         // a junction or symbolic link, or not a directory
    RefuseProtected,    // a protected folder, one above one, or inside the Windows directory
    RefuseNotASet,      // without the marks of a set
    RefuseStartedElsewhere,  // this program lies neither in it nor in the temporary directory
};

// What goes of a directory that may be removed.
enum RemovalScope {
    WholeTree,     // the stub made it for this run: everything in it
    OwnFilesOnly,  // the set's own files, the directory only when nothing else is left
};

RemovalVerdict judgeRemoval(const RemovalFacts& facts);
RemovalScope removalScope(const RemovalFacts& facts);
// The reason of a refusal, for the log.
const char* refusalReason(RemovalVerdict verdict);

// The form the launcher passes: "X:\name\name", no element empty, "." or
// "..", none ending in a dot or blank, no wildcard, quote or forward slash.
bool isLauncherForm(const char* directory);

}  // namespace pnd
