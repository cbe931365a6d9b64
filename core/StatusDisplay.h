// The status display of the user-interface thread stays up while the show
// semaphore, __pndshow.sem of the working directory, exists. Whoever shows a
// box or hands the screen to another program releases it first.
#pragma once

#include "base/Text.h"

namespace pnd {

// The semaphore's path, set once at start-up; empty when it did not fit: the
// file is then never made and counts as missing.
PathText& showSemaphorePath();

// Deletes the semaphore file, which ends the status display. It waits first
// until the status display is up (awaitStatusDisplay).
void releaseShowSemaphore();

// The worker starts while the user-interface thread still makes and shows
// its windows. Whatever the user would see of the worker (a box, the
// installer, the browser, the result of the first test run) waits until the
// status display is up, so that it comes in the order it always came.
// holdStatusDisplay is called before the worker starts, statusDisplayUp once
// the windows are shown (or left hidden in quiet mode) with their text.
void holdStatusDisplay();
void statusDisplayUp();
void awaitStatusDisplay();

}  // namespace pnd
