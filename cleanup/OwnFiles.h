// What a set brought into a directory that no unpacker made for this run (a
// set run in place, a set that an older self-extractor unpacked): its own
// files go, the directory only when nothing else is left in it, and what
// stays is named in cleanup.log.
#pragma once

#include "cleanup/CleanupLog.h"
#include "platform/platform.h"

namespace pnd {

// The names the launcher and its set always use, which go wherever they lie.
bool isLauncherFileName(const char* name);

// Removes from the held `directory` the launcher's names and what its
// manifest lists, then the directory when it is empty; releases it. True
// when the directory is gone.
bool removeOwnFiles(platform::HeldDirectory* held, const char* directory, CleanupLog& log);

}  // namespace pnd
