// One worker thread on pthreads. The record is shared by the thread and its
// owner and freed by whichever lets go of it last, so releasing a thread that
// still runs is safe and never blocks.
#include <pthread.h>
#include <stdlib.h>
#include <time.h>
#include <errno.h>

#include <atomic>
#include <new>

#include "platform/platform.h"

namespace pnd {
namespace platform {

struct Thread {
    pthread_t handle;
    void (*body)(void*);
    void* argument;
    std::atomic<bool> finished;
    std::atomic<int> holders;  // the thread itself and its owner
};

static void letGo(Thread* thread) {
    if (thread->holders.fetch_sub(1) == 1) {
        thread->~Thread();
        free(thread);
    }
}

static void* threadMain(void* argument) {
    Thread* thread = (Thread*)argument;
    thread->body(thread->argument);
    thread->finished.store(true);
    letGo(thread);
    return NULL;
}

Thread* startThread(void (*body)(void*), void* argument) {
    if (!body) return NULL;
    void* memory = malloc(sizeof(Thread));
    if (!memory) return NULL;
    Thread* thread = new (memory) Thread;
    thread->body = body;
    thread->argument = argument;
    thread->finished.store(false);
    thread->holders.store(2);
    if (pthread_create(&thread->handle, NULL, threadMain, thread) != 0) {
        thread->~Thread();
        free(thread);
        return NULL;
    }
    return thread;
}

bool threadFinished(Thread* thread) { return !thread || thread->finished.load(); }

void releaseThread(Thread* thread) {
    if (!thread) return;
    pthread_detach(thread->handle);
    letGo(thread);
}

bool waitForThread(Thread* thread, unsigned milliseconds) {
    for (unsigned waited = 0; !threadFinished(thread); ++waited) {
        if (waited >= milliseconds) return false;
        sleepMilliseconds(1);
    }
    return true;
}

namespace {

pthread_mutex_t wakeLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t wakeSignal = PTHREAD_COND_INITIALIZER;
unsigned pendingWakes = 0;  // counted, as a message queue counts them

}  // namespace

// The host program has no windows: its waits sleep in sleepUntilWoken.
void setWakeWindow(void*) {}

void wakeWaits() {
    pthread_mutex_lock(&wakeLock);
    ++pendingWakes;
    pthread_cond_signal(&wakeSignal);
    pthread_mutex_unlock(&wakeLock);
}

bool sleepUntilWoken(unsigned milliseconds) {
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += (long)(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    pthread_mutex_lock(&wakeLock);
    while (!pendingWakes)
        if (pthread_cond_timedwait(&wakeSignal, &wakeLock, &deadline) == ETIMEDOUT) break;
    bool woken = pendingWakes > 0;
    if (woken) --pendingWakes;
    pthread_mutex_unlock(&wakeLock);
    return woken;
}

void sleepMilliseconds(unsigned milliseconds) {
    struct timespec remaining;
    remaining.tv_sec = milliseconds / 1000;
    remaining.tv_nsec = (long)(milliseconds % 1000) * 1000000L;
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

}  // namespace platform
}  // namespace pnd
