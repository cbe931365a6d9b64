// The launcher's one worker thread.
#include <windows.h>

#include "platform/platform.h"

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
    HeapFree(GetProcessHeap(), 0, parameter);
    start.body(start.argument);
    return 0;
}

}  // namespace

Thread* startThread(void (*body)(void*), void* argument) {
    Thread* thread = (Thread*)HeapAlloc(GetProcessHeap(), 0, sizeof(Thread));
    ThreadStart* start = (ThreadStart*)HeapAlloc(GetProcessHeap(), 0, sizeof(ThreadStart));
    if (!thread || !start) {
        if (thread) HeapFree(GetProcessHeap(), 0, thread);
        if (start) HeapFree(GetProcessHeap(), 0, start);
        return NULL;
    }
    start->body = body;
    start->argument = argument;
    DWORD id;
    thread->handle = CreateThread(NULL, 0, threadEntry, start, 0, &id);
    if (!thread->handle) {
        HeapFree(GetProcessHeap(), 0, start);
        HeapFree(GetProcessHeap(), 0, thread);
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
    HeapFree(GetProcessHeap(), 0, thread);
}

void sleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }

}  // namespace platform
}  // namespace pnd
