#include "core/StatusDisplay.h"

#include <atomic>

#include "platform/platform.h"

namespace pnd {

namespace {

PathText theShowSemaphorePath{staticEmpty};

// False while the user-interface thread makes its windows; true before and
// after, and in every program that has no status display.
std::atomic<bool> theDisplayUp{true};

// A bound against a user-interface thread that never gets its windows up:
// the worker then goes on as if they were.
const unsigned DisplayWaitMilliseconds = 10000;

}  // namespace

PathText& showSemaphorePath() { return theShowSemaphorePath; }

void holdStatusDisplay() { theDisplayUp.store(false); }

void statusDisplayUp() { theDisplayUp.store(true); }

void awaitStatusDisplay() {
    for (unsigned waited = 0; !theDisplayUp.load() && waited < DisplayWaitMilliseconds; ++waited)
        platform::sleepMilliseconds(1);
}

void releaseShowSemaphore() {
    awaitStatusDisplay();
    if (theShowSemaphorePath.empty()) return;
    platform::deleteFile(theShowSemaphorePath.c_str());
    platform::wakeWaits();
}

}  // namespace pnd
