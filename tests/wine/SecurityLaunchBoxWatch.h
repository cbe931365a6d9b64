// An in-process box watcher for the Wine tests of the security files and the
// launches: a thread that finds message boxes by caption, records their text
// (and a probe taken at that moment) and presses OK.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pnd {
namespace testing {

class SecurityLaunchBoxWatch {
public:
    struct Seen {
        std::string caption;
        std::string text;
        bool probe;  // what the probe said when the box was found
    };

    SecurityLaunchBoxWatch(std::vector<std::string> captions,
                           std::function<bool()> probe = [] { return false; })
        : captions_(std::move(captions)), probe_(std::move(probe)), stop_(false) {
        thread_ = std::thread([this] { run(); });
    }
    ~SecurityLaunchBoxWatch() {
        stop_ = true;
        thread_.join();
    }
    std::vector<Seen> seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    static BOOL CALLBACK collectText(HWND child, LPARAM parameter) {
        char className[32] = "";
        GetClassNameA(child, className, sizeof className);
        if (lstrcmpiA(className, "Static") == 0) {
            char text[4096] = "";
            GetWindowTextA(child, text, sizeof text);
            std::string* longest = reinterpret_cast<std::string*>(parameter);
            if (strlen(text) > longest->size()) *longest = text;
        }
        return TRUE;
    }

    void run() {
        std::vector<HWND> handled;
        while (!stop_) {
            for (const std::string& caption : captions_) {
                HWND box = FindWindowA("#32770", caption.c_str());
                if (!box || !IsWindowVisible(box)) continue;
                bool known = false;
                for (HWND h : handled) known = known || h == box;
                if (known) continue;
                handled.push_back(box);
                Seen seen{caption, "", probe_()};
                EnumChildWindows(box, collectText, reinterpret_cast<LPARAM>(&seen.text));
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    seen_.push_back(seen);
                }
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
            Sleep(20);
        }
    }

    std::vector<std::string> captions_;
    std::function<bool()> probe_;
    std::atomic<bool> stop_;
    std::mutex mutex_;
    std::vector<Seen> seen_;
    std::thread thread_;
};

}  // namespace testing
}  // namespace pnd
