// Removes a directory and everything in it, without ever following a link:
// a junction or symbolic link inside goes itself, and what it points to
// stays whole.
#pragma once

#include "cleanup/CleanupLog.h"

namespace pnd {

// True when the directory is gone. With a log, every entry that stays is
// named there with the system's error number; without one, nothing is said
// (an attempt that is tried again).
bool removeTree(const char* directory, CleanupLog* log);

// Deletes a file, clearing its read-only mark when that stops the delete.
bool deleteFileEvenIfReadOnly(const char* path);

}  // namespace pnd
