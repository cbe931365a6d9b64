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

// The NT family, which has the wide-character calls; the 95/98 family has
// only their ANSI forms.
inline bool isNtFamily() { return (GetVersion() & 0x80000000u) == 0; }

// A text of UTF-16 code units made from 8-bit texts, each of its own code
// page (0: the ANSI code page), for the wide-character calls; at most a
// long message.
class WideText {
public:
    WideText() : length_(0) { units_[0] = 0; }
    // False when the text cannot be converted or does not fit.
    bool append(const char* text, unsigned codePage) {
        if (!text || !text[0]) return true;
        int room = (int)(Capacity - length_ - 1);
        int made = MultiByteToWideChar(codePage ? codePage : CP_ACP, 0, text, -1,
                                       units_ + length_, room);
        if (made <= 0) return false;
        length_ += (size_t)made - 1;  // without the terminator it wrote
        return true;
    }
    const wchar_t* c_str() const { return units_; }

private:
    static const size_t Capacity = 4096;
    wchar_t units_[Capacity];
    size_t length_;
};

}  // namespace win32
}  // namespace platform
}  // namespace pnd
