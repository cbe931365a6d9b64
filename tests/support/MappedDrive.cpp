#include "support/MappedDrive.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>

#include "support/Scratch.h"

namespace pnd {
namespace testing {

namespace {

// Wine's own export: the Unix path of a Windows path.
std::string unixPathOf(const std::string& path) {
    typedef char*(CDECL * UnixFileName)(const WCHAR*);
    UnixFileName convert = reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)(void)>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return "";
    std::wstring wide(path.begin(), path.end());
    char* unixPath = convert(wide.c_str());
    if (!unixPath) return "";
    std::string result = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

// Wine starts a Unix program given by its Unix path as it is. Its end is not
// always seen at once, so the caller watches for the effect instead.
void runUnixCommand(const std::string& commandLine) {
    std::string text = commandLine;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &text[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return;
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}

bool waitFor(bool expected, const std::string& path) {
    for (int i = 0; i < 100; ++i) {
        if ((GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) == expected) return true;
        Sleep(50);
    }
    return false;
}

}  // namespace

MappedDrive::MappedDrive(const std::string& directory) {
    const char* prefix = getenv("WINEPREFIX");
    std::string target = unixPathOf(directory);
    if (!prefix || !*prefix || target.empty()) return;
    // The test processes run side by side: a mark of this process in the
    // directory tells whether a letter leads to it or another process took
    // the letter first (ln makes no link where one exists).
    std::string mark = "mapped-drive-" + std::to_string(GetCurrentProcessId()) + ".mark";
    writeFile(directory + "\\" + mark, "");
    for (char letter = 'p'; letter <= 'y' && drive_.empty(); ++letter) {
        std::string drive = std::string(1, (char)(letter - 'a' + 'A')) + ":";
        if (GetFileAttributesA((drive + "\\").c_str()) != INVALID_FILE_ATTRIBUTES) continue;
        std::string link = std::string(prefix) + "/dosdevices/" + letter + ":";
        runUnixCommand("/bin/ln -s \"" + target + "\" \"" + link + "\"");
        if (waitFor(true, drive + "\\" + mark)) {
            drive_ = drive;
            link_ = link;
        }
    }
    DeleteFileA((directory + "\\" + mark).c_str());
    // A file's volume serial is that of the innermost drive whose root holds
    // it, from a list of drives that each process refreshes at most once a
    // second: until then this process would give the directory the serial
    // of C: and a moment later that of the new letter.
    if (!drive_.empty()) Sleep(1100);
}

MappedDrive::~MappedDrive() {
    if (drive_.empty()) return;
    runUnixCommand("/bin/rm -f \"" + link_ + "\"");
    waitFor(false, drive_ + "\\");
}

}  // namespace testing
}  // namespace pnd

#endif  // _WIN32
