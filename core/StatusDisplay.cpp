#include "core/StatusDisplay.h"

#include <atomic>

#include "platform/platform.h"

namespace pnd {

namespace {

PathText theShowSemaphorePath{staticEmpty};

// True while the user-interface thread makes its windows; false before and
// after, and in every program that has no status display. (Zero at start, so
// that the shipped program has no data section for it.)
std::atomic<bool> theDisplayPending{false};

// A bound against a user-interface thread that never gets its windows up:
// the worker then goes on as if they were.
const unsigned DisplayWaitMilliseconds = 10000;

}  // namespace

PathText& showSemaphorePath() { return theShowSemaphorePath; }

void holdStatusDisplay() { theDisplayPending.store(true); }

void statusDisplayUp() { theDisplayPending.store(false); }

void awaitStatusDisplay() {
    for (unsigned waited = 0; theDisplayPending.load() && waited < DisplayWaitMilliseconds; ++waited)
        platform::sleepMilliseconds(1);
}

void releaseShowSemaphore() {
    awaitStatusDisplay();
    if (theShowSemaphorePath.empty()) return;
    platform::deleteFile(theShowSemaphorePath.c_str());
    platform::wakeWaits();
}

}  // namespace pnd
