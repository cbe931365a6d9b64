// Whether cleanup.exe may remove the directory it was given: the one
// decision, made from facts gathered beforehand, so that every case can be
// tried without a disk.
#pragma once

#include "platform/platform.h"

namespace pnd {

// Paths in the full long form that fullPathName gives, without a trailing
// separator; "" where a path is unknown.
struct RemovalFacts {
    const char* given = "";         // the directory as the command line gave it
    const char* directory = "";     // its full long form
    platform::EntryKind kind = platform::EntryMissing;  // of the directory itself
    const char* programDirectory = "";  // where this program's own file lies
    const char* temporary = "";     // the user's temporary directory
    // Directories neither removed nor removed with a directory above them:
    // the Windows and system directories, the temporary directory, the
    // profiles, the program directories, the start directory. Null-ended.
    const char* const* kept = nullptr;
    const char* profiles = "";      // the directory that holds the users' profiles
    // The marks of a set at the moment the launcher hands it over: the
    // launcher's program and the copy of cleanup.exe it started.
    bool hasLauncher = false;
    bool hasCleanupCopy = false;
};

enum RemovalVerdict {
    CopyFirst,          // running from inside the set: go on from a copy outside it
    RemoveFromCopy,     // running from the temporary directory: remove the set
    RefuseForm,         // not the full drive path the launcher passes
    RefuseRoot,         // a drive's root
    RefuseMissing,      // no such directory
    RefuseLink,         // a junction or symbolic link, or not a directory
    RefuseKept,         // a kept directory or one above it
    RefuseProfile,      // a user's profile
    RefuseNotASet,      // without the marks of a set
    RefuseStartedElsewhere,  // this program lies neither in it nor in the temporary directory
};

RemovalVerdict judgeRemoval(const RemovalFacts& facts);
// The reason of a refusal, for the log.
const char* refusalReason(RemovalVerdict verdict);

// The form the launcher passes: "X:\name\name", no element empty, "." or
// "..", none ending in a dot or blank, no wildcard, quote or forward slash.
bool isLauncherForm(const char* directory);
// True when `directory` is `other` or lies above it.
bool isAtOrAbove(const char* directory, const char* other);

}  // namespace pnd
