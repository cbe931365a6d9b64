// Host platform layer: message boxes, version, locale, time and threads.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <string>

#include "platform/platform.h"
#include "support/Records.h"
#include "support/Scratch.h"

using namespace pnd;
using pnd::testing::readFile;
using pnd::testing::ScratchDirectory;

namespace {

TEST(HostPlatformBox, EveryBoxIsAppendedAsOneRecord) {
    ScratchDirectory scratch;
    const std::string file = scratch.file("boxes.txt");
    setenv("PND_HOST_BOXES", file.c_str(), 1);
    // The second line of the text looks like the start of a record. A reader has to go by
    // text-length, here 9 + 21 = 30 characters, and not by the look of a line.
    platform::showMessageBox("Pindora", "Line one\ncaption=not a record\n", platform::BoxIconError,
                             platform::BoxDefaultModality);
    // The literals are split because a hex escape would swallow the following b or f as further
    // digits. Each umlaut is one byte, which makes the length 10, and the bytes are written
    // unconverted.
    platform::showMessageBox("Fehler", "\xDC" "berpr\xFC" "fen", platform::BoxIconWarning,
                             platform::BoxSystemModal);
    // A null caption is recorded as Error, and an empty text still makes a complete record.
    platform::showMessageBox(nullptr, "", platform::BoxIconError, platform::BoxSystemModal);
    unsetenv("PND_HOST_BOXES");

    EXPECT_EQ(
        "caption=Pindora\nstyle=MB_OK|MB_ICONERROR\ntext-length=30\n"
        "Line one\ncaption=not a record\n\n"
        "caption=Fehler\nstyle=MB_OK|MB_ICONWARNING|MB_SYSTEMMODAL\ntext-length=10\n"
        "\xDC" "berpr\xFC" "fen\n"
        "caption=Error\nstyle=MB_OK|MB_ICONERROR|MB_SYSTEMMODAL\ntext-length=0\n\n",
        readFile(file));
    bool wellFormed = false;
    auto boxes = pnd::testing::readBoxRecords(file, &wellFormed);
    EXPECT_TRUE(wellFormed);
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ("Line one\ncaption=not a record\n", boxes[0].text);
    EXPECT_EQ("MB_OK|MB_ICONWARNING|MB_SYSTEMMODAL", boxes[1].style);
    EXPECT_EQ("", boxes[2].text);
}

// Hexadecimal needs a 0x or 0X prefix. A leading zero does not mean octal, so "010" is 10, and a
// setting that is empty or not a number gives the same version as none.
TEST(HostPlatformSystem, WindowsVersionComesFromTheSetting) {
    struct Case {
        const char* setting;  // null: unset
        unsigned long version;
    } cases[] = {
        {nullptr, 0x0A280105UL},
        {"0xC0000004", 0xC0000004UL},
        {"0X0004", 0x4UL},
        {"1557528580", 1557528580UL},
        {"010", 10UL},
        {"", 0x0A280105UL},
        {"win98", 0x0A280105UL},
    };
    for (const auto& c : cases) {
        if (c.setting)
            setenv("PND_HOST_WINVER", c.setting, 1);
        else
            unsetenv("PND_HOST_WINVER");
        EXPECT_EQ(c.version, platform::windowsVersion()) << (c.setting ? c.setting : "unset");
    }
    unsetenv("PND_HOST_WINVER");
}

TEST(HostPlatformSystem, LocaleNameAndLocalTime) {
    EXPECT_STREQ("C", platform::localeName());
    platform::LocalTime now;
    // An impossible month shows that the call really fills the structure. Months count from 1 and
    // weekdays from 0.
    now.month = -1;
    platform::localTime(&now);
    EXPECT_GE(now.year, 2000);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.day, 1);
    EXPECT_LE(now.day, 31);
    EXPECT_GE(now.weekday, 0);
    EXPECT_LE(now.weekday, 6);
}

// Shared between a test and its thread, hence the atomics. It must live until the thread has made
// its last access.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<int> runs{0};
};

// Holds the thread until the test opens the gate, so tests decide when it ends. Counting comes
// last and marks the work as done.
void waitAtGate(void* argument) {
    Gate* gate = static_cast<Gate*>(argument);
    while (!gate->open.load()) platform::sleepMilliseconds(1);
    gate->runs.fetch_add(1);
}

TEST(HostPlatformThread, FinishedIsReportedWithoutBlocking) {
    Gate gate;
    platform::Thread* thread = platform::startThread(waitAtGate, &gate);
    ASSERT_NE(nullptr, thread);
    // The gate is still shut, so the thread cannot have ended, whatever the timing.
    EXPECT_FALSE(platform::threadFinished(thread));
    gate.open.store(true);
    while (!platform::threadFinished(thread)) platform::sleepMilliseconds(1);
    EXPECT_EQ(1, gate.runs.load());
    platform::releaseThread(thread);
}

// As on Windows: a thread that was never started has nothing left to run,
// and a wait for it must not sit out its whole time.
TEST(HostPlatformThread, NoThreadCountsAsFinished) {
    EXPECT_TRUE(platform::threadFinished(nullptr));
    EXPECT_TRUE(platform::waitForThread(nullptr, 60000));
}

// A wait gives up at its time while the thread runs, and ends with the thread.
TEST(HostPlatformThread, WaitEndsWithTheThreadOrAtItsTime) {
    Gate gate;
    platform::Thread* thread = platform::startThread(waitAtGate, &gate);
    ASSERT_NE(nullptr, thread);
    // A time of 0 only asks for the state. Neither this nor the expired wait below ends the thread
    // or uses up its handle.
    EXPECT_FALSE(platform::waitForThread(thread, 0));
    EXPECT_FALSE(platform::waitForThread(thread, 20));
    gate.open.store(true);
    // The long time is only an upper limit; the wait returns as soon as the thread ends.
    EXPECT_TRUE(platform::waitForThread(thread, 60000));
    EXPECT_TRUE(platform::threadFinished(thread));
    EXPECT_EQ(1, gate.runs.load());
    platform::releaseThread(thread);
}

TEST(HostPlatformThread, ReleasingARunningThreadIsSafe) {
    static Gate gate;  // outlives the test: the thread may end after it
    platform::Thread* thread = platform::startThread(waitAtGate, &gate);
    ASSERT_NE(nullptr, thread);
    // Releasing gives up the handle without stopping the thread, which still has to pass the gate
    // and count its run.
    platform::releaseThread(thread);
    gate.open.store(true);
    while (gate.runs.load() == 0) platform::sleepMilliseconds(1);
}

// Another program changes the watched directory while the waits sleep: a
// file that goes wakes them, one that comes does not, and nothing outside
// the directory does. A wake would otherwise take the whole sleep.
TEST(HostPlatformWake, AFileThatGoesFromTheWatchedDirectoryWakesTheSleep) {
    // A rename inside the directory wakes too, because the old name goes away.
    const struct {
        const char* command;
        bool woken;
    } cases[] = {
        {"rm watched/__pndshow.sem", true},
        {"mv watched/__pndshow.sem watched/renamed.sem", true},
        {"mv watched/__pndshow.sem elsewhere/", true},
        {"touch watched/new.txt", false},
        {"rm elsewhere/other.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ScratchDirectory scratch;
        ASSERT_EQ(0, system("mkdir watched elsewhere && touch watched/__pndshow.sem "
                            "elsewhere/other.txt"));
        // Uses up wakes left over from earlier, which would otherwise answer the first wait of
        // this case.
        while (platform::sleepUntilWoken(0)) {
        }
        ASSERT_TRUE(platform::watchDirectory(scratch.file("watched").c_str()));
        // The delay lets the change fall into the wait, and the ampersand lets system return
        // before it happens. The done file is made last and outside the watched directory, so it
        // causes no wake itself.
        std::string later =
            std::string("(sleep 0.05; ") + c.command + "; touch elsewhere/done) &";
        ASSERT_EQ(0, system(later.c_str()));
        if (c.woken) EXPECT_TRUE(platform::sleepUntilWoken(30000));
        // Once done exists, the change has been made. In the cases without a wake, the short sleep
        // starts only then, so a wrong wake would already be pending and show up.
        while (!pnd::testing::fileExistsOnDisk(scratch.file("elsewhere/done")))
            platform::sleepMilliseconds(5);
        if (!c.woken) EXPECT_FALSE(platform::sleepUntilWoken(100));
        platform::stopWatchingDirectory();
    }
}

TEST(HostPlatformWake, NoWatchWithoutTheDirectory) {
    ScratchDirectory scratch;
    EXPECT_FALSE(platform::watchDirectory(scratch.file("missing").c_str()));
    // Stopping is allowed even though no watch was set up.
    platform::stopWatchingDirectory();
}

}  // namespace
