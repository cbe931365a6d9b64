// The launcher's Windows entry point: the hidden main window, the status
// dialog and the message loop of the waits. Every decision (what to wait for,
// when to stop, what to hand over) is taken in shell/.
#include <windows.h>

#include "shell/StartUp.h"

namespace {

const int WaitTextControl = 106;
const UINT_PTR TickTimer = 1;
const UINT TickMilliseconds = 100;

HWND theMainWindow;
HWND theStatusDialog;  // null once it is gone

// A DLL planted beside the launcher in a download folder must never be
// loaded. Old Windows lacks the function, so it is looked up at run time.
void restrictDllSearch() {
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFunction)(DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel) return;
    FARPROC found = GetProcAddress(kernel, "SetDefaultDllDirectories");
    if (!found) return;
    // Through the generic function type, which converts to any other.
    SetDefaultDllDirectoriesFunction setDirectories =
        reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void (*)(void)>(found));
    const DWORD searchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
    setDirectories(searchSystem32);
}

// The metrics are read afresh for each window moved.
void place(HWND window, int width, int height) {
    pnd::Placement placement = pnd::centredPlacement(
        GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN), width, height,
        GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME));
    SetWindowPos(window, nullptr, placement.x, placement.y, placement.width, placement.height,
                 SWP_NOZORDER);
}

// The owner's white area lies exactly behind the dialog.
void centre(HWND dialog) {
    RECT created;
    GetWindowRect(dialog, &created);
    int width = created.right - created.left;
    int height = created.bottom - created.top;
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (owner) place(owner, width, height);
    place(dialog, width, height);
}

INT_PTR CALLBACK statusDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        centre(dialog);
        return TRUE;
    case WM_COMMAND:
        // Esc, turned into IDCANCEL by the dialog keyboard handling: the
        // owner is asked to end the running wait, not destroyed.
        if (wParam == IDCANCEL) {
            PostMessageA(theMainWindow, WM_DESTROY, 0, 0);
            DestroyWindow(theStatusDialog);
            theStatusDialog = nullptr;
        }
        return FALSE;
    case WM_CLOSE:
        // Alt+F4 only removes the dialog; the waits go on.
        DestroyWindow(dialog);
        theStatusDialog = nullptr;
        return FALSE;
    case WM_DESTROY:
        return TRUE;
    }
    return FALSE;
}

LRESULT CALLBACK mainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_SETFOCUS:
        if (theStatusDialog) SetFocus(theStatusDialog);
        return 0;
    case WM_TIMER:
        return 0;
    case pnd::platform::WakeMessageNumber:
        // Only brings the waits round to look at their end.
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool registerWindowClass(HINSTANCE instance) {
    WNDCLASSA windowClass;
    windowClass.style = 0;
    windowClass.lpfnWndProc = mainWindowProcedure;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = nullptr;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = "GenericWClass";
    return RegisterClassA(&windowClass) != 0;
}

// The windows and the message loop of the waits; shell/ decides when a wait
// is over.
class WindowsFront {
public:
    WindowsFront(HINSTANCE instance, bool registered, int showCommand)
        : instance_(instance), registered_(registered), showCommand_(showCommand), timer_(0),
          lastValue_(0) {}

    bool createMainWindow() {
        if (!registered_ && !registerWindowClass(instance_)) return false;
        theMainWindow = CreateWindowExA(0, "GenericWClass", nullptr, WS_POPUP, CW_USEDEFAULT, 0, 0,
                                     0, nullptr, nullptr, instance_, nullptr);
        pnd::platform::setWakeWindow(theMainWindow);
        return true;
    }
    void* mainWindow() { return theMainWindow; }
    void createStatusDialog() {
        theStatusDialog =
            CreateDialogParamA(instance_, "STATUSDIALOG", theMainWindow, statusDialogProcedure, 0);
    }
    void showWindows(bool quiet) {
        if (quiet) return;
        ShowWindow(theMainWindow, showCommand_);
        if (theStatusDialog) ShowWindow(theStatusDialog, SW_SHOW);
    }
    void showWaitText(const char* text, bool) {
        if (theStatusDialog) SetDlgItemTextA(theStatusDialog, WaitTextControl, text);
    }

    void startTimer() {
        // Without a main window the system picks the timer's identifier.
        timer_ = SetTimer(theMainWindow, TickTimer, TickMilliseconds, nullptr);
    }
    void stopTimer() {
        if (timer_) KillTimer(theMainWindow, timer_);
        timer_ = 0;
    }
    bool nextMessage() {
        MSG message;
        BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == -1) return true;  // nothing fetched; the next tick comes
        lastValue_ = message.wParam;
        if (got == 0) return false;
        HWND dialog = theStatusDialog;
        if (!dialog || !IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        return true;
    }
    void hideWindows() {
        if (theStatusDialog) ShowWindow(theStatusDialog, SW_HIDE);
        if (theMainWindow) ShowWindow(theMainWindow, SW_HIDE);
    }
    // The exit code: wParam of the last message fetched.
    int exitCode() const { return static_cast<int>(lastValue_); }

private:
    HINSTANCE instance_;
    bool registered_;
    int showCommand_;
    UINT_PTR timer_;
    WPARAM lastValue_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showCommand) {
    restrictDllSearch();
    WindowsFront front(instance, previousInstance != nullptr, showCommand);
    return pnd::runLauncher(front, commandLine);
}
