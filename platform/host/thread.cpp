// One worker thread on pthreads, and what wakes the waits. The thread's record
// is shared by the thread and its owner and freed by whichever lets go of it
// last, so releasing a thread that still runs is safe and never blocks.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "platform/host/hostpath.h"
#include "platform/platform.h"

namespace pnd {
namespace platform {

struct Thread {
    pthread_t handle;
    void (*body)(void*);
    void* argument;
    std::atomic<bool> finished;
    std::atomic<int> holders;  // the thread itself and its owner
    pthread_mutex_t lock;      // with `ended`, for waitForThread
    pthread_cond_t ended;
};

static void destroy(Thread* thread) {
    pthread_cond_destroy(&thread->ended);
    pthread_mutex_destroy(&thread->lock);
    thread->~Thread();
    free(thread);
}

static void letGo(Thread* thread) {
    if (thread->holders.fetch_sub(1) == 1) destroy(thread);
}

static void* threadMain(void* argument) {
    Thread* thread = (Thread*)argument;
    thread->body(thread->argument);
    pthread_mutex_lock(&thread->lock);
    thread->finished.store(true);
    pthread_cond_broadcast(&thread->ended);
    pthread_mutex_unlock(&thread->lock);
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
    pthread_mutex_init(&thread->lock, NULL);
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&thread->ended, &attributes);
    pthread_condattr_destroy(&attributes);
    if (pthread_create(&thread->handle, NULL, threadMain, thread) != 0) {
        destroy(thread);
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
    if (!thread) return true;
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += (long)(milliseconds % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1000000000;
    }
    pthread_mutex_lock(&thread->lock);
    while (!thread->finished.load() &&
           pthread_cond_timedwait(&thread->ended, &thread->lock, &deadline) != ETIMEDOUT) {
    }
    bool finished = thread->finished.load();
    pthread_mutex_unlock(&thread->lock);
    return finished;
}

namespace {

// The wakes are counted, as a message queue counts them: an eventfd in
// semaphore mode, which each read takes one from. Made once, by the first
// who needs it; -1 when it could not be made, and the waits then tick.
int wakeCounter() {
    static const int counter = eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
    return counter;
}

bool takeWake() {
    uint64_t one;
    return wakeCounter() >= 0 && read(wakeCounter(), &one, sizeof one) == sizeof one;
}

// The watched directory, open for its change notices (dnotify), or -1. Its
// notices come as a signal to the thread that watches, whose handler counts
// them as wakes. (inotify would serve as well, but ending its instance waits
// for the kernel's grace period, often 10 ms, at the end of every run.)
std::atomic<int> directoryWatch{-1};
int changeSignal() { return SIGRTMIN; }
// The counter, for the signal handler, which may not run its first setup.
volatile int wakeCounterForSignals = -1;

void directoryChanged(int) {
    int saved = errno;
    uint64_t one = 1;
    if (wakeCounterForSignals >= 0) {
        ssize_t ignored = write(wakeCounterForSignals, &one, sizeof one);
        (void)ignored;
    }
    errno = saved;
}

long long nowMilliseconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

// The host program has no windows: its waits sleep in sleepUntilWoken.
void setWakeWindow(void*) {}

void wakeWaits() {
    uint64_t one = 1;
    if (wakeCounter() >= 0) {
        ssize_t ignored = write(wakeCounter(), &one, sizeof one);
        (void)ignored;
    }
}

bool sleepUntilWoken(unsigned milliseconds) {
    long long deadline = nowMilliseconds() + milliseconds;
    for (;;) {
        if (takeWake()) return true;
        long long left = deadline - nowMilliseconds();
        if (left <= 0) return false;
        struct pollfd source = {wakeCounter(), POLLIN, 0};
        // A source of -1 is left out by poll; a change notice that comes
        // meanwhile ends the poll early (EINTR) or wakes it.
        poll(&source, 1, (int)left);
    }
}

bool watchDirectory(const char* directory) {
    stopWatchingDirectory();
    char path[host::HostPathCapacity];
    if (!host::hostPath(directory, path, sizeof path)) return false;
    wakeCounterForSignals = wakeCounter();
    if (wakeCounterForSignals < 0) return false;
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = directoryChanged;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(changeSignal(), &action, NULL) != 0) return false;
    int watch = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (watch < 0) return false;
    // The notices go to this thread, the one that waits, so that no other
    // thread's calls are cut short by them.
    struct f_owner_ex owner = {F_OWNER_TID, (pid_t)syscall(SYS_gettid)};
    if (fcntl(watch, F_SETOWN_EX, &owner) != 0 || fcntl(watch, F_SETSIG, changeSignal()) != 0 ||
        fcntl(watch, F_NOTIFY, DN_DELETE | DN_RENAME | DN_MULTISHOT) != 0) {
        close(watch);
        return false;
    }
    directoryWatch.store(watch);
    return true;
}

void stopWatchingDirectory() {
    int watch = directoryWatch.exchange(-1);
    if (watch >= 0) close(watch);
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
