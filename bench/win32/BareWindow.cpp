// The baseline for the status-dialog figure: a GUI program that does nothing
// but show one dialog-class window with the wait text's control, so that the
// watcher's figure for it is what Wine itself costs to start a program and
// map a window.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    HWND window = CreateWindowExA(0, "#32770", "bare", WS_POPUP | WS_VISIBLE, 0, 0, 200, 80,
                                  nullptr, nullptr, instance, nullptr);
    CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, window,
                    reinterpret_cast<HMENU>(106), instance, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}
