/*
 * Keeps the semaphore's path for the whole process; a release deletes the file before wakeWaits,
 * so a woken wait finds it gone.
 */
#include "core/StatusDisplay.h"

#include "platform/platform.h"

namespace pnd {

namespace {

PathText theShowSemaphorePath{staticEmpty};

}  // namespace

PathText& showSemaphorePath() { return theShowSemaphorePath; }

void releaseShowSemaphore() {
    if (theShowSemaphorePath.empty()) return;
    platform::deleteFile(theShowSemaphorePath.c_str());
    platform::wakeWaits();
}

}  // namespace pnd
