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

bool threadFinished(Thread* thread) { return thread && thread->finished.load(); }

void releaseThread(Thread* thread) {
    if (!thread) return;
    pthread_detach(thread->handle);
    letGo(thread);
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
