// The three waits of the user-interface thread, driven by a scripted message
// pump: which test ends each wait, the grace period's message count, and the
// worker that must have ended before the process may.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "core/StatusDisplay.h"
#include "platform/platform.h"
#include "shell/Launcher.h"
#include "shell/LauncherState.h"
#include "support/Scratch.h"

using pnd::testing::ScratchDirectory;

namespace {

// A worker that runs until the test lets it go.
std::atomic<bool> workerMayEnd;

void heldWorker(void*) {
    while (!workerMayEnd) pnd::platform::sleepMilliseconds(1);
}

struct ScriptedPump {
    // Called for every message with its number (1, 2, ...); false makes it
    // the quit message.
    std::function<bool(int)> script;
    std::vector<std::string> events;
    int messages = 0;
    int hiddenAt = -1;  // messages before the windows were hidden

    void startTimer() { events.push_back("start"); }
    void stopTimer() { events.push_back("stop"); }
    bool nextMessage() {
        ++messages;
        // A wait that never ends would hang the suite.
        if (messages > 100000) {
            ADD_FAILURE() << "the waits never ended";
            workerMayEnd = true;
        }
        bool regular = script ? script(messages) : true;
        events.push_back(regular ? "message" : "quit");
        return regular;
    }
    void hideWindows() {
        hiddenAt = messages;
        events.push_back("hide");
    }
};

// A pump like the host program's: each message is the end of a sleep,
// either a tick (the sleep ran out) or the worker's wake.
struct SleepingPump {
    std::vector<std::string> events;
    // Long enough that a tick cannot pass for a wake on a loaded machine.
    unsigned tickMilliseconds = 3000;

    void startTimer() {}
    void stopTimer() {}
    bool nextMessage() {
        events.push_back(pnd::platform::sleepUntilWoken(tickMilliseconds) ? "wake" : "tick");
        return true;
    }
    void hideWindows() { events.push_back("hide"); }
};

// The worker releases the status display, then does its last deed and
// lingers a moment before its thread ends, as a thread does after its body.
void releasingWorker(void*) {
    pnd::platform::sleepMilliseconds(20);
    pnd::releaseShowSemaphore();
    pnd::platform::sleepMilliseconds(20);
    pnd::endWorker();
    pnd::platform::sleepMilliseconds(10);
}

class ShellWaits : public ::testing::Test {
protected:
    void SetUp() override {
        pnd::PathText directory;
        pnd::prepareLauncherState(directory);
        workerMayEnd = false;
        // Wakes left by an earlier test would end this one's sleeps.
        while (pnd::platform::sleepUntilWoken(0)) {
        }
    }
    void TearDown() override {
        pnd::platform::stopWatchingDirectory();
        workerMayEnd = true;
        if (worker) {
            while (!pnd::platform::threadFinished(worker)) pnd::platform::sleepMilliseconds(1);
            pnd::platform::releaseThread(worker);
        }
    }
    void createSemaphores() {
        ASSERT_TRUE(pnd::createSemaphoreFile(pnd::launcherState.installSemaphorePath.c_str()));
        ASSERT_TRUE(pnd::createSemaphoreFile(pnd::showSemaphorePath().c_str()));
    }
    void startHeldWorker() {
        worker = pnd::platform::startThread(heldWorker, nullptr);
        ASSERT_NE(nullptr, worker);
    }
    static void removeSemaphore(const pnd::PathText& path) {
        pnd::platform::deleteFile(path.c_str());
    }
    // Lets the worker end and waits for it, so that the test does not
    // depend on when the thread gets to run.
    void finishWorker() {
        workerMayEnd = true;
        while (!pnd::platform::threadFinished(worker)) pnd::platform::sleepMilliseconds(1);
    }

    ScratchDirectory scratch;
    pnd::platform::Thread* worker = nullptr;
};

TEST_F(ShellWaits, DisplayEndsWithShowSemaphoreAndGraceLasts201Messages) {
    createSemaphores();
    startHeldWorker();
    int graceEnd = 0;
    ScriptedPump pump;
    pump.script = [&](int n) {
        if (n == 5) removeSemaphore(pnd::showSemaphorePath());
        if (n == 5 + 201 + 3) {
            graceEnd = pump.hiddenAt;
            removeSemaphore(pnd::launcherState.installSemaphorePath);
            finishWorker();
        }
        return true;
    };
    pnd::runWaits(pump, worker);
    // Display: messages 1-5. Grace: 201 more, and not one more. Hidden: until
    // the worker is through, three messages later.
    EXPECT_EQ(5 + 201, graceEnd);
    EXPECT_EQ(5 + 201 + 3, pump.messages);
    std::vector<std::string> timers;
    for (const std::string& e : pump.events)
        if (e != "message") timers.push_back(e);
    EXPECT_EQ((std::vector<std::string>{"start", "stop", "start", "stop", "hide", "start", "stop"}),
              timers);
}

TEST_F(ShellWaits, GraceEndsEarlyWhenTheWorkerIsDone) {
    createSemaphores();
    startHeldWorker();
    ScriptedPump pump;
    pump.script = [&](int n) {
        if (n == 2) removeSemaphore(pnd::showSemaphorePath());
        if (n == 10) {
            removeSemaphore(pnd::launcherState.installSemaphorePath);
            finishWorker();
        }
        return true;
    };
    pnd::runWaits(pump, worker);
    // The grace wait ends with message 10, and the hidden wait at once.
    EXPECT_EQ(10, pump.hiddenAt);
    EXPECT_EQ(10, pump.messages);
    EXPECT_EQ("hide", pump.events.back());
}

TEST_F(ShellWaits, HiddenWaitOutlastsAMissingSemaphoreUntilTheWorkerEnds) {
    // No semaphore file could be written: the first two waits end at once,
    // but the process must not end while the worker runs.
    pnd::launcherState.installSemaphorePath.clear();
    pnd::showSemaphorePath().clear();
    startHeldWorker();
    ScriptedPump pump;
    pump.script = [&](int n) {
        if (n == 50) finishWorker();
        return true;
    };
    pnd::runWaits(pump, worker);
    EXPECT_EQ(2, pump.hiddenAt);
    EXPECT_EQ(50, pump.messages);
    EXPECT_TRUE(pnd::platform::threadFinished(worker));
}

TEST_F(ShellWaits, HiddenWaitOutlastsADeletedSemaphoreUntilTheWorkerEnds) {
    createSemaphores();
    startHeldWorker();
    ScriptedPump pump;
    pump.script = [&](int n) {
        if (n == 1) removeSemaphore(pnd::launcherState.installSemaphorePath);
        if (n == 30) finishWorker();
        return true;
    };
    pnd::runWaits(pump, worker);
    EXPECT_EQ(2, pump.hiddenAt);
    EXPECT_EQ(30, pump.messages);
}

// The worker ended but its semaphore stayed (another program held it): the
// hidden wait ends with the worker all the same, and the file is deleted
// once more afterwards.
TEST_F(ShellWaits, HiddenWaitEndsWithTheWorkerThoughItsSemaphoreStays) {
    createSemaphores();
    startHeldWorker();
    ScriptedPump pump;
    pump.script = [&](int n) {
        if (n == 3) removeSemaphore(pnd::showSemaphorePath());
        if (n == 300) finishWorker();
        // Only so that a wait that ignores the worker's end cannot hang the suite.
        if (n == 2000) removeSemaphore(pnd::launcherState.installSemaphorePath);
        return true;
    };
    pnd::runWaits(pump, worker);
    EXPECT_EQ(3 + 201, pump.hiddenAt);
    EXPECT_EQ(300, pump.messages);
    EXPECT_FALSE(pnd::semaphoreExists(pnd::launcherState.installSemaphorePath.c_str()));
    EXPECT_FALSE(pnd::testing::fileExistsOnDisk(scratch.file("errors.log")));
}

TEST_F(ShellWaits, QuitEndsTheRunningWaitButNeverTheHiddenOneEarly) {
    createSemaphores();
    startHeldWorker();
    ScriptedPump pump;
    pump.script = [&](int n) {
        if (n == 40) {
            removeSemaphore(pnd::launcherState.installSemaphorePath);
            finishWorker();
        }
        // Quit as the 3rd (display) and 4th (grace) message, and again
        // while hidden with the worker still running.
        return !(n == 3 || n == 4 || n == 20);
    };
    pnd::runWaits(pump, worker);
    EXPECT_EQ(4, pump.hiddenAt);
    // The quit at message 20 did not end the hidden wait; message 40 did.
    EXPECT_EQ(40, pump.messages);
    // A quit ends a wait without stopping the timer.
    std::vector<std::string> expectedStart = {"start", "message", "message", "quit",
                                              "start", "quit", "hide", "start"};
    ASSERT_GE(pump.events.size(), expectedStart.size());
    EXPECT_EQ(expectedStart,
              std::vector<std::string>(pump.events.begin(),
                                       pump.events.begin() + expectedStart.size()));
    EXPECT_EQ("stop", pump.events.back());
}

// What the worker ends itself wakes the waits: the display ends with the wake
// of the released show semaphore, the grace period with the worker's last
// deed, and the hidden wait at once, though the thread ends only a moment
// later. No wait sits out a tick.
TEST_F(ShellWaits, TheWorkersWakesEndTheWaitsItEnds) {
    createSemaphores();
    worker = pnd::platform::startThread(releasingWorker, nullptr);
    ASSERT_NE(nullptr, worker);
    SleepingPump pump;
    pnd::runWaits(pump, worker);
    EXPECT_EQ((std::vector<std::string>{"wake", "wake", "hide"}), pump.events);
    EXPECT_TRUE(pnd::platform::threadFinished(worker));
    EXPECT_FALSE(pnd::semaphoreExists(pnd::launcherState.installSemaphorePath.c_str()));
    EXPECT_FALSE(pnd::semaphoreExists(pnd::showSemaphorePath().c_str()));
}

// Another program deletes the show semaphore while the display wait sleeps:
// with the working directory watched, the deletion itself wakes the wait;
// where it is not watched, the next tick still ends it.
void deleteShowSemaphoreSoon(void*) {
    pnd::platform::sleepMilliseconds(50);
    pnd::platform::deleteFile(pnd::showSemaphorePath().c_str());
}

TEST_F(ShellWaits, ASemaphoreDeletedFromOutsideEndsItsWait) {
    const struct {
        bool watched;
        unsigned tickMilliseconds;
        const char* event;
    } cases[] = {
        // A tick so long that a wait woken by it would show.
        {true, 30000, "wake"},
        {false, 1000, "tick"},
    };
    startHeldWorker();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        createSemaphores();
        if (c.watched) ASSERT_TRUE(pnd::platform::watchDirectory(scratch.path().c_str()));
        pnd::platform::Thread* deleter =
            pnd::platform::startThread(deleteShowSemaphoreSoon, nullptr);
        ASSERT_NE(nullptr, deleter);
        SleepingPump pump;
        pump.tickMilliseconds = c.tickMilliseconds;
        pnd::WaitEnd display(pnd::DisplayWait, worker);
        ASSERT_FALSE(display.metAtStart());
        do pump.nextMessage();
        while (!display.metAfterMessage() && pump.events.size() < 100);
        // Only a wait that a loaded machine kept from the deletion sleeps
        // twice; none wakes for anything else.
        std::vector<std::string> expected(pump.events.size(), c.event);
        EXPECT_EQ(expected, pump.events);
        pnd::platform::stopWatchingDirectory();
        pnd::platform::waitForThread(deleter, 60000);
        pnd::platform::releaseThread(deleter);
    }
}

TEST(PlatformWake, WakesAreCountedLikeMessages) {
    while (pnd::platform::sleepUntilWoken(0)) {
    }
    pnd::platform::wakeWaits();
    pnd::platform::wakeWaits();
    EXPECT_TRUE(pnd::platform::sleepUntilWoken(3000));
    EXPECT_TRUE(pnd::platform::sleepUntilWoken(3000));
    EXPECT_FALSE(pnd::platform::sleepUntilWoken(1));
}

TEST_F(ShellWaits, HiddenWaitEndsAtOnceWhenTheWorkerIsDone) {
    createSemaphores();
    startHeldWorker();
    ScriptedPump pump;
    pump.script = [&](int n) {
        if (n == 1) {
            removeSemaphore(pnd::launcherState.installSemaphorePath);
            finishWorker();
        }
        return true;
    };
    pnd::runWaits(pump, worker);
    EXPECT_EQ(2, pump.messages);  // one for the display, one for the grace period
    EXPECT_EQ("hide", pump.events.back());
}

}  // namespace
