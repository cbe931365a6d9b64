// Helpers shared by the Windows files of the platform layer. Not part of the
// platform interface: nothing above platform/ includes this header.
#pragma once

#include <windows.h>

namespace pnd {
namespace platform {
namespace win32 {

// The class of the launcher's hidden main window, by which a second launcher
// for the same set also finds the first one's window.
const char* const MainWindowClass = "GenericWClass";

// A function looked up at run time rather than imported: one that older
// Windows lacks (a program that imports a missing function does not start
// there at all), or one of a DLL loaded only when it is needed. Null when the
// module (null when not loaded) or the function is missing.
template <typename Function>
Function lookUp(HMODULE module, const char* name) {
    FARPROC found = module ? GetProcAddress(module, name) : NULL;
    // Through the generic function type, which converts to any other.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(found));
}

inline HMODULE kernel() { return GetModuleHandleA("kernel32.dll"); }

// A DLL of the system loaded by its full name from the system directory, so
// that none of a download folder can stand in for it; it stays loaded for the
// process's life. Null when it cannot be loaded.
HMODULE loadSystemLibrary(const char* name);

// The change notification of the directory that watchDirectory watches, or
// null. Whoever sees it fire calls FindNextChangeNotification.
HANDLE watchedDirectoryChange();

// Volume serial and file index: a file's or directory's identity, whatever
// name reached it (another drive letter, a share, a junction, an 8.3 name).
// False where the system cannot give it (the 95/98 family opens no directory).
bool fileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION* info);

}  // namespace win32
}  // namespace platform
}  // namespace pnd
