// The launcher's one worker thread, and what wakes the waits.
#include <windows.h>

#include <cstdlib>

#include "platform/platform.h"
#include "platform/win32/shared.h"

namespace pnd {
namespace platform {

struct Thread {
    HANDLE handle;
};

namespace {

// Handed to the new thread, which frees it: the caller may release its Thread
// before the new thread has even started.
struct ThreadStart {
    void (*body)(void*);
    void* argument;
};

DWORD WINAPI threadEntry(LPVOID parameter) {
    ThreadStart start = *(ThreadStart*)parameter;
    free(parameter);
    start.body(start.argument);
    return 0;
}

}  // namespace

Thread* startThread(void (*body)(void*), void* argument) {
    Thread* thread = (Thread*)malloc(sizeof(Thread));
    ThreadStart* start = (ThreadStart*)malloc(sizeof(ThreadStart));
    if (!thread || !start) {
        free(thread);
        free(start);
        return NULL;
    }
    start->body = body;
    start->argument = argument;
    DWORD id;
    thread->handle = CreateThread(NULL, 0, threadEntry, start, 0, &id);
    if (!thread->handle) {
        free(start);
        free(thread);
        return NULL;
    }
    return thread;
}

bool threadFinished(Thread* thread) {
    return !thread || WaitForSingleObject(thread->handle, 0) == WAIT_OBJECT_0;
}

void releaseThread(Thread* thread) {
    if (!thread) return;
    CloseHandle(thread->handle);
    free(thread);
}

void sleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }

bool waitForThread(Thread* thread, unsigned milliseconds) {
    return !thread || WaitForSingleObject(thread->handle, milliseconds) == WAIT_OBJECT_0;
}

namespace {

const UINT WakeMessage = WM_APP + 1;
static_assert(WakeMessage == WakeMessageNumber, "one wake message");

HWND wakeWindow;
// The change notification of the watched directory, or null.
HANDLE directoryChange;
// Counts the wakes, as the message queue does; made once, by the first who
// needs it.
HANDLE wakeCount;

HANDLE theWakeCount() {
    if (!wakeCount) {
        HANDLE made = CreateSemaphoreA(NULL, 0, 0x7FFFFFFF, NULL);
        if (made && InterlockedCompareExchangePointer(&wakeCount, made, NULL) != NULL)
            CloseHandle(made);
    }
    return wakeCount;
}

}  // namespace

void setWakeWindow(void* window) { wakeWindow = (HWND)window; }

// The message's wParam is the tick timer's identifier: a wait that ends with
// it leaves the exit code a tick leaves.
void wakeWaits() {
    if (wakeWindow) PostMessageA(wakeWindow, WakeMessage, 1, 0);
    HANDLE count = theWakeCount();
    if (count) ReleaseSemaphore(count, 1, NULL);
}

bool sleepUntilWoken(unsigned milliseconds) {
    HANDLE sources[2];
    DWORD count = 0;
    if (theWakeCount()) sources[count++] = theWakeCount();
    if (directoryChange) sources[count++] = directoryChange;
    if (!count) {
        Sleep(milliseconds);
        return false;
    }
    DWORD woken = WaitForMultipleObjects(count, sources, FALSE, milliseconds);
    if (woken >= WAIT_OBJECT_0 + count) return false;
    if (sources[woken - WAIT_OBJECT_0] == directoryChange) FindNextChangeNotification(directoryChange);
    return true;
}

bool watchDirectory(const char* directory) {
    stopWatchingDirectory();
    HANDLE change = FindFirstChangeNotificationA(directory, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    if (change == INVALID_HANDLE_VALUE) return false;
    directoryChange = change;
    return true;
}

void stopWatchingDirectory() {
    if (directoryChange) FindCloseChangeNotification(directoryChange);
    directoryChange = NULL;
}

namespace win32 {

HANDLE watchedDirectoryChange() { return directoryChange; }

}  // namespace win32

}  // namespace platform
}  // namespace pnd
