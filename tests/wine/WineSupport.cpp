/*
 * Lets the Wine tests run commands, observe real message boxes and change the registry without
 * leaving traces. A box is shown on a second thread while a separate watcher process looks for it
 * and writes a record, which is parsed once the watcher has ended and the box is gone. Commands
 * run with their output collected through a pipe. Registry values are saved before a test changes
 * them and written back by destructors, so the order in which these objects are declared matters.
 */
#include "wine/WineSupport.h"

#include <atomic>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "support/Scratch.h"

namespace pnd {
namespace testing {

// Wraps an argument so that the started program's C runtime parses it back to the same text.
std::string quoted(const std::string& argument) {
    // The C runtime's rules: backslashes before a quote are doubled.
    std::string out = "\"";
    // Backslashes are counted first and written later, because how many are needed depends on the
    // character after them.
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
        } else if (c == '"') {
            // Doubles the pending backslashes and adds one to escape the quote: a\"b is written as
            // a\\\"b.
            out.append(backslashes * 2 + 1, '\\');
            backslashes = 0;
        } else {
            out.append(backslashes, '\\');
            backslashes = 0;
        }
        if (c != '\\') out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

// Returns the program's exit code, or -1 if the pipe or the process could not be made. Standard
// output and error arrive mixed in one text; output may be null and is left untouched on failure.
int runCommand(const std::string& commandLine, std::string* output) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE readEnd = NULL, writeEnd = NULL;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
    // Both pipe ends were created inheritable, but the child needs only the write end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // NUL gives a program that reads its input an immediate end of file instead of a wait.
    HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, NULL);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    // Under Wine a start now and then fails for Wine's own reasons: a start
    // that did not happen is tried again; what a started program does is not.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt) Sleep(200);
        started = CreateProcessA(NULL, line.data(), NULL, NULL, TRUE, CREATE_NO_WINDOW, NULL,
                                 NULL, &startup, &process);
    }
    // Must happen before reading: the pipe reports its end only when every write handle is closed,
    // so our own copy would keep the loop below waiting forever.
    CloseHandle(writeEnd);
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (!started) {
        CloseHandle(readEnd);
        return -1;
    }
    // The pipe is drained before the wait for the process. The other way round, a child with more
    // output than the pipe holds would block in writing and never exit.
    std::string collected;
    char chunk[4096];
    DWORD got;
    while (ReadFile(readEnd, chunk, sizeof chunk, &got, NULL) && got > 0) collected.append(chunk, got);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (output) *output = collected;
    return (int)status;
}

// Arguments go into the command line as they are, so callers quote paths and values themselves.
int reg(const std::string& arguments, std::string* output) {
    return runCommand("reg.exe " + arguments, output);
}

// A watcher that cannot be started leaves process_ null; finish and the destructor both check for
// that.
BoxWatch::BoxWatch(const std::string& caption, const std::string& outputFile, int timeoutSeconds)
    : process_(NULL) {
    std::string line = quoted(standinPath("boxwatch")) + " " + quoted(caption) + " " +
                       quoted(outputFile) + " " + std::to_string(timeoutSeconds) + " " +
                       std::to_string(GetCurrentProcessId());
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (CreateProcessA(NULL, buffer.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        CloseHandle(process.hThread);
        process_ = process.hProcess;
    }
}

BoxWatch::~BoxWatch() {
    if (process_) {
        // A watcher still waiting means the case failed already; end it.
        if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 3);
        CloseHandle(process_);
    }
}

// Gives -1 if the watcher never started, -2 if it has not ended within 120 seconds, else its exit
// code. The handle stays open for the destructor.
int BoxWatch::finish() {
    if (!process_) return -1;
    if (WaitForSingleObject(process_, 120000) != WAIT_OBJECT_0) return -2;
    DWORD status = 1;
    GetExitCodeProcess(process_, &status);
    return (int)status;
}

// The fields must come in the fixed order caption, topmost, icon, owner, text. The text is last
// and runs to the end of the file, so it may contain line breaks. A record that breaks off early
// is returned without valid being set.
WatchedBox readWatchedBox(const std::string& path) {
    WatchedBox record;
    std::string bytes = readFile(path);
    size_t position = 0;
    // Takes one "name=value" line at the current position, so "topmost=1" yields "1". The position
    // moves on only after a match.
    auto field = [&](const char* name, std::string* value) {
        std::string prefix = std::string(name) + "=";
        if (bytes.compare(position, prefix.size(), prefix) != 0) return false;
        size_t end = bytes.find('\n', position);
        if (end == std::string::npos) return false;
        *value = bytes.substr(position + prefix.size(), end - position - prefix.size());
        position = end + 1;
        return true;
    };
    std::string topmost, icon, owner;
    if (!field("caption", &record.caption) || !field("topmost", &topmost) ||
        !field("icon", &icon) || !field("owner", &owner))
        return record;
    if (bytes.compare(position, 5, "text=") != 0) return record;
    record.text = bytes.substr(position + 5);
    record.topmost = topmost == "1";
    record.owned = owner == "1";
    record.icon = icon == "1";
    record.valid = true;
    return record;
}

namespace {

struct OwnBoxes {
    std::string caption;
    int dismissed;
};

// Presses OK in this process's windows with the given caption; the process check spares equally
// named boxes of other programs. Returning TRUE continues the enumeration.
BOOL CALLBACK dismissOwnBox(HWND window, LPARAM parameter) {
    OwnBoxes* boxes = reinterpret_cast<OwnBoxes*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char caption[512];
    if (owner == GetCurrentProcessId() && GetWindowTextA(window, caption, sizeof caption) >= 0 &&
        boxes->caption == caption) {
        PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        ++boxes->dismissed;
    }
    return TRUE;
}

}  // namespace

// The watcher starts before the box is shown. If it cannot start, show is not called at all and an
// empty record comes back.
WatchedBox watchBox(const std::string& caption, const std::string& outputFile,
                   const std::function<void()>& show) {
    BoxWatch watch(caption, outputFile);
    EXPECT_TRUE(watch.started()) << "box watcher " << standinPath("boxwatch");
    if (!watch.started()) return WatchedBox();
    std::atomic<bool> shown(false);
    std::thread shower([&] {
        show();
        shown = true;
    });
    int status = watch.finish();
    EXPECT_EQ(0, status) << "the box watcher did not find and dismiss \"" << caption << "\"";
    // If the watcher failed, the box is still open and show cannot return, which would block the
    // join. So OK is pressed from here every 100 ms until show is done.
    while (!shown) {
        OwnBoxes boxes = {caption, 0};
        EnumWindows(dismissOwnBox, reinterpret_cast<LPARAM>(&boxes));
        Sleep(100);
    }
    shower.join();
    WatchedBox record = readWatchedBox(outputFile);
    if (status == 0) EXPECT_TRUE(record.valid) << readFile(outputFile);
    return record;
}

// The mutex is named, so it also keeps separate test processes from changing the registry at the
// same time.
RegistryLock::RegistryLock() : mutex_(CreateMutexA(NULL, FALSE, "PindoraLauncherTestRegistry")) {
    // An owner that died leaves the mutex abandoned, which still hands it over.
    if (mutex_) WaitForSingleObject(mutex_, INFINITE);
}

RegistryLock::~RegistryLock() {
    if (mutex_) {
        // Windows lets only the owning thread release a mutex, so the lock must be destroyed on
        // the thread that made it.
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
}

// Call this before changing the value. A value that is absent is remembered too, so that the
// destructor deletes what the test added.
void RegistryRestore::save(HKEY root, const std::string& subkey, const std::string& name) {
    Saved saved{root, subkey, name, false, REG_NONE, {}};
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        DWORD size = 0;
        // The first query yields only the size, the second fills the buffer.
        if (RegQueryValueExA(key, name.c_str(), NULL, &saved.type, NULL, &size) == ERROR_SUCCESS) {
            saved.data.resize(size);
            if (RegQueryValueExA(key, name.c_str(), NULL, &saved.type,
                                 saved.data.empty() ? NULL : saved.data.data(), &size) == ERROR_SUCCESS) {
                saved.data.resize(size);
                saved.existed = true;
            }
        }
        RegCloseKey(key);
    }
    saved_.push_back(saved);
}

RegistryRestore::~RegistryRestore() {
    // Goes backwards so that, if a value was saved twice, the oldest state is written last and
    // remains.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        HKEY key;
        // Creates the key again if the test removed it.
        if (RegCreateKeyExA(it->root, it->subkey.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL, &key,
                            NULL) != ERROR_SUCCESS)
            continue;
        if (it->existed)
            RegSetValueExA(key, it->name.c_str(), 0, it->type,
                           it->data.empty() ? NULL : it->data.data(), (DWORD)it->data.size());
        else
            RegDeleteValueA(key, it->name.c_str());
        RegCloseKey(key);
    }
}

ScopedRegistryText::ScopedRegistryText(HKEY root, const std::string& subkey,
                                       const std::string& name, const std::string& value) {
    // Saved before the write; the member's destructor puts the old state back when this object
    // ends.
    restore_.save(root, subkey, name);
    HKEY key;
    if (RegCreateKeyExA(root, subkey.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) !=
        ERROR_SUCCESS)
        return;
    // An empty name means the key's default value. The size counts the terminating null: "abc" is
    // stored as 4 bytes.
    RegSetValueExA(key, name.empty() ? NULL : name.c_str(), 0, REG_SZ, (const BYTE*)value.c_str(),
                   (DWORD)value.size() + 1);
    RegCloseKey(key);
}

}  // namespace testing
}  // namespace pnd
