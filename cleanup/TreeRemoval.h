// Removes a directory and everything in it, without ever following a link:
// a junction or symbolic link inside goes itself, and what it points to
// stays whole. Each directory is held open while it is emptied, so that it
// can be neither renamed nor replaced meanwhile, and each subdirectory is
// held and checked before it is entered.
#pragma once

#include "cleanup/CleanupLog.h"
#include "platform/platform.h"

namespace pnd {

// True when the directory is gone. With a log, every entry that stays is
// named there with its full path and the error of the call that failed;
// without one, nothing is said (an attempt that is tried again).
bool removeTree(const char* directory, CleanupLog* log);
// The same for a directory already held; releases it.
bool removeHeldTree(platform::HeldDirectory* held, const char* directory, CleanupLog* log);

// Deletes a file, clearing its read-only mark when that stops the delete.
bool deleteFileEvenIfReadOnly(const char* path);
// Removes one entry of a directory: a file, a link (itself), or a
// subdirectory with everything in it.
bool removeEntry(const char* path, CleanupLog* log);

// Names the failure of the call just made.
void reportLeft(CleanupLog* log, const char* path);

}  // namespace pnd
