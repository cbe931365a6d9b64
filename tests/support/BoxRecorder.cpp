/*
 * Collects the message boxes of the running process in one of two ways. On Windows the constructor
 * starts a thread that polls the top-level windows, copies a dialog it finds into a list under a
 * mutex and posts OK to it; the destructor stops and joins that thread. Elsewhere the constructor
 * points PND_HOST_BOXES at a randomly named temporary file, boxes() parses that file anew on each
 * call, and the destructor unsets the variable and deletes the file. Either way the recorder must
 * exist before the code that shows a box runs.
 */
#include "support/BoxRecorder.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "support/Records.h"
#include "support/Scratch.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace pnd {
namespace testing {

#ifdef _WIN32

struct BoxRecorder::State {
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<RecordedBox> boxes;
    std::thread watcher;
};

namespace {

struct Search {
    DWORD process;
    HWND found;
};

// Returning FALSE ends the enumeration at the first match, so `found` stays NULL only when this
// process shows no visible window of the dialog class.
BOOL CALLBACK findBox(HWND window, LPARAM parameter) {
    Search* search = (Search*)parameter;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[64] = "";
    GetClassNameA(window, className, sizeof className);
    if (process == search->process && IsWindowVisible(window) &&
        strcmp(className, "#32770") == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

void watch(BoxRecorder::State* state);

}  // namespace

BoxRecorder::BoxRecorder() : state_(new State) {
    state_->watcher = std::thread(watch, state_);
}

BoxRecorder::~BoxRecorder() {
    // The flag comes first, then the join, and the delete last, because the thread reads the state
    // until its loop ends.
    state_->stop = true;
    state_->watcher.join();
    delete state_;
}

std::vector<RecordedBox> BoxRecorder::boxes() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->boxes;
}

namespace {

void watch(BoxRecorder::State* state) {
    while (!state->stop) {
        Search search = {GetCurrentProcessId(), NULL};
        EnumWindows(findBox, (LPARAM)&search);
        if (!search.found) {
            Sleep(20);
            continue;
        }
        RecordedBox box;
        char buffer[4096];
        GetWindowTextA(search.found, buffer, sizeof buffer);
        box.caption = buffer;
        // The text of a message box is its static control 0xFFFF.
        buffer[0] = '\0';
        GetDlgItemTextA(search.found, 0xFFFF, buffer, sizeof buffer);
        box.text = buffer;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->boxes.push_back(box);
        }
        // Posted after the box is in the list, so code that resumes once its box closes already
        // finds it in boxes().
        PostMessageA(search.found, WM_COMMAND, IDOK, 0);
        // The same box must not be recorded twice: wait until it is gone.
        for (int i = 0; i < 500 && IsWindow(search.found) && IsWindowVisible(search.found); ++i)
            Sleep(10);
    }
}

}  // namespace

#else

struct BoxRecorder::State {
    std::string file;
};

BoxRecorder::BoxRecorder() : state_(new State) {
    std::random_device random;
    state_->file =
        (fs::temp_directory_path() / ("pnd-boxes-" + std::to_string(random()) + ".txt")).string();
    setenv("PND_HOST_BOXES", state_->file.c_str(), 1);
}

BoxRecorder::~BoxRecorder() {
    unsetenv("PND_HOST_BOXES");
    std::error_code ignored;
    fs::remove(state_->file, ignored);
    delete state_;
}

std::vector<RecordedBox> BoxRecorder::boxes() {
    std::vector<RecordedBox> boxes;
    // The style of a record is dropped here, and a malformed record fails the running test inside
    // readBoxes.
    for (const BoxRecord& record : readBoxes(state_->file))
        boxes.push_back(RecordedBox{record.caption, record.text});
    return boxes;
}

#endif

}  // namespace testing
}  // namespace pnd
