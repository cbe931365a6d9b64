// Removes a directory and everything in it, without ever following a link:
// a junction or symbolic link inside goes itself, and what it points to
// stays whole. Each directory is held open while it is emptied and every
// entry is opened through the handle of the directory that holds it, so that
// neither a directory renamed meanwhile nor a link put in its place leads
// the removal elsewhere.
#pragma once

#include "cleanup/CleanupLog.h"
#include "platform/platform.h"

namespace pnd {

// True when the directory is gone. With a log, every entry that stays is
// named there with its full path and the error of the call that failed;
// without one, nothing is said (an attempt that is tried again).
bool removeTree(const char* directory, CleanupLog* log);
// The same for a directory already held; releases it.
bool removeHeldTree(platform::HeldDirectory* held, CleanupLog* log);
// One entry of a held directory: a file, a link itself, or a directory with
// everything in it.
bool removeHeldEntry(platform::HeldDirectory* held, const char* name, CleanupLog* log);

}  // namespace pnd
