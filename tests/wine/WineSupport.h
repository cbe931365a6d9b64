// Helpers of the Windows-only tests: running the system's own tools (reg.exe),
// the box watcher, and saving registry values that a case overwrites.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace pnd {
namespace testing {

// Runs a command line with its output in `output` (stdout and stderr) and
// gives its exit status, or -1 when it could not be started.
int runCommand(const std::string& commandLine, std::string* output = nullptr);

// `reg.exe` with the given arguments ("add HKCU\\... /v X /d Y /f").
int reg(const std::string& arguments, std::string* output = nullptr);

// Quotes one argument for the command line of a C runtime program.
std::string quoted(const std::string& argument);

// A started box watcher (tests/standins/win32/boxwatch.cpp) that looks for boxes of
// this process only. finish() waits for it and gives its exit status (0: box
// found, recorded and dismissed).
class BoxWatch {
public:
    BoxWatch(const std::string& caption, const std::string& outputFile, int timeoutSeconds = 20);
    ~BoxWatch();
    bool started() const { return process_ != NULL; }
    int finish();

private:
    HANDLE process_;
};

// What the watcher recorded about a box.
struct WatchedBox {
    bool valid = false;
    std::string caption;
    bool topmost = false;
    bool icon = false;
    bool owned = false;
    std::string text;
};
WatchedBox readWatchedBox(const std::string& path);

// Starts a watcher for `caption`, runs `show` (which shows a box of that
// caption and returns once it is dismissed) and gives what the watcher saw.
// A box that the watcher missed is dismissed here, so a failing case ends.
WatchedBox watchBox(const std::string& caption, const std::string& outputFile,
                   const std::function<void()>& show);

// Held by a test while it changes registry values that other tests (or the
// launcher code under test) read: the suites run in parallel processes in one
// Wine prefix. A named mutex, so it is shared by every test process.
class RegistryLock {
public:
    RegistryLock();
    ~RegistryLock();
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

private:
    HANDLE mutex_;
};

// Remembers registry values and restores them (or deletes those that did not
// exist) when it goes out of scope, so every case starts from the prefix's own state.
class RegistryRestore {
public:
    ~RegistryRestore();
    void save(HKEY root, const std::string& subkey, const std::string& name);

private:
    struct Saved {
        HKEY root;
        std::string subkey, name;
        bool existed;
        DWORD type;
        std::vector<BYTE> data;
    };
    std::vector<Saved> saved_;
};

// A registry text value (made with its key when missing) for the life of the
// object; the former value, or its absence, comes back at the end.
class ScopedRegistryText {
public:
    ScopedRegistryText(HKEY root, const std::string& subkey, const std::string& name,
                       const std::string& value);

private:
    RegistryRestore restore_;
};

}  // namespace testing
}  // namespace pnd
