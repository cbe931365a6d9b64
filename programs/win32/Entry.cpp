// The program's entry, in place of the compiler's start-up files, which bring
// command-line globbing, floating-point, thread-local and pseudo-relocation
// support and their messages: a sixth of the shipped executable, none of it
// needed here. What the launcher needs of them is this: the C runtime
// (msvcrt.dll, which sets itself up when it is loaded) told that this is a GUI
// program, the static constructors, the command line after the program's
// name (taken as Microsoft's start-up code takes it; the compiler's takes
// bytes from 0x80 up for blanks), and exit(), which flushes the C runtime's
// files. The show command that the start-up code hands to WinMain is read by
// the platform's windows when they are shown.
//
// Where the linker's plugin optimises the program, this file is built without
// link-time optimisation: the plugin fails on a program whose only references
// to the C runtime come from optimised code. The shipped 32-bit program is
// optimised as one whole program without the plugin, this file included.
#include <cstdlib>
#include <new>

extern "C" __declspec(dllimport) void __cdecl __set_app_type(int);
extern "C" __declspec(dllimport) char** __cdecl __p__acmdln(void);

int launcherMain(char* commandLine);  // WinMain.cpp

// The launcher's own allocation operators (platform/win32/operators.cpp) take
// the tag of new (std::nothrow); it is defined here, so that the C++
// library's allocation support, which otherwise defines it, stays out.
namespace std {
const nothrow_t nothrow{};
}

// The linker's list: a count (or -1), the constructors, a null.
extern "C" void (*__CTOR_LIST__[])(void);

namespace {

// Last to first, as the compiler's run time calls them.
void runStaticConstructors() {
    unsigned long count = (unsigned long)(size_t)__CTOR_LIST__[0];
    if (count == (unsigned long)-1)
        for (count = 0; __CTOR_LIST__[count + 1]; ++count) {
        }
    for (unsigned long i = count; i >= 1; --i) __CTOR_LIST__[i]();
}

// A blank or a control character. Bytes are compared unsigned: a byte from
// 0x80 up is a letter of the code page (the "\xF6" of "J\xF6rg"), not a blank.
bool isBlank(char c) { return (unsigned char)c <= ' '; }

// The command line after the program's name: the name ends at the first
// blank or control character outside double quotes, and the blanks after it
// are skipped.
char* commandLineAfterProgramName(char* line) {
    if (!line) return nullptr;
    bool quoted = false;
    for (; *line; ++line) {
        if (isBlank(*line) && !quoted) break;
        if (*line == '"') quoted = !quoted;
    }
    while (*line && isBlank(*line)) ++line;
    return line;
}

}  // namespace

// Only the linker names it, so the whole-program optimisation must keep it.
extern "C" __attribute__((externally_visible, force_align_arg_pointer, noreturn)) void
WinMainCRTStartup(void) {
    const int guiApplication = 2;
    __set_app_type(guiApplication);
    runStaticConstructors();
    exit(launcherMain(commandLineAfterProgramName(*__p__acmdln())));
}
