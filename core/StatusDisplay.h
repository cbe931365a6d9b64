// The status display of the user-interface thread stays up while the show
// semaphore, __pndshow.sem of the working directory, exists. Whoever shows a
// box or hands the screen to another program releases it first.
#pragma once

#include "base/Text.h"

namespace pnd {

// The semaphore's path, set once at start-up; empty when it did not fit: the
// file is then never made and counts as missing.
PathText& showSemaphorePath();

// Deletes the semaphore file, which ends the status display.
void releaseShowSemaphore();

}  // namespace pnd
