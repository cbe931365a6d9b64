// The Windows program's windows: the hidden main window, the status dialog of
// the program's resources and the message loop of the waits. Every decision
// (what to wait for, when to stop, what to hand over) is taken in shell/.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/shared.h"

namespace pnd {
namespace platform {

namespace {

const int WaitTextControl = 106;
const UINT_PTR TickTimer = 1;
const UINT TickMilliseconds = 100;

HWND theMainWindow;
HWND theStatusDialog;  // null once it is gone
UINT_PTR theTimer;

// The metrics are read afresh for each window moved.
void place(HWND window, int width, int height) {
    Placement placement = centredPlacement(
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
    case WakeMessageNumber:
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
    // A system colour rather than a stock brush: the window has no area to
    // paint, and the launcher then imports nothing from GDI.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = win32::MainWindowClass;
    return RegisterClassA(&windowClass) != 0;
}

// The show command that whoever started the program asked for.
int startShowCommand() {
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
}

}  // namespace

void restrictLibrarySearch() {
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFunction)(DWORD);
    SetDefaultDllDirectoriesFunction setDirectories =
        win32::lookUp<SetDefaultDllDirectoriesFunction>(win32::kernel(), "SetDefaultDllDirectories");
    const DWORD searchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
    if (setDirectories) setDirectories(searchSystem32);
}

bool createMainWindow() {
    // A program that Win32 starts has no previous instance whose class it
    // could use, so the class is registered by every start.
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registerWindowClass(instance)) return false;
    theMainWindow = CreateWindowExA(0, win32::MainWindowClass, nullptr, WS_POPUP, CW_USEDEFAULT, 0,
                                    0, 0, nullptr, nullptr, instance, nullptr);
    setWakeWindow(theMainWindow);
    return true;
}

void* mainWindow() { return theMainWindow; }

void createStatusDialog() {
    theStatusDialog = CreateDialogParamA(GetModuleHandleA(nullptr), "STATUSDIALOG", theMainWindow,
                                         statusDialogProcedure, 0);
}

void showWindows() {
    ShowWindow(theMainWindow, startShowCommand());
    if (theStatusDialog) ShowWindow(theStatusDialog, SW_SHOW);
}

void showWaitText(const char* text, unsigned codePage) {
    if (!theStatusDialog) return;
    typedef BOOL(WINAPI * WideItemText)(HWND, int, LPCWSTR);
    WideItemText wideItemText =
        win32::isNtFamily()
            ? win32::lookUp<WideItemText>(GetModuleHandleA("user32.dll"), "SetDlgItemTextW")
            : NULL;
    win32::WideText wide;
    if (wideItemText && wide.append(text, codePage))
        wideItemText(theStatusDialog, WaitTextControl, wide.c_str());
    else
        SetDlgItemTextA(theStatusDialog, WaitTextControl, text);
}

void startTimer() {
    // Without a main window the system picks the timer's identifier.
    theTimer = SetTimer(theMainWindow, TickTimer, TickMilliseconds, nullptr);
}

void stopTimer() {
    if (theTimer) KillTimer(theMainWindow, theTimer);
    theTimer = 0;
}

bool nextMessage() {
    HANDLE change = win32::watchedDirectoryChange();
    DWORD changes = change ? 1 : 0;
    MSG message;
    // MsgWaitForMultipleObjects wakes only for messages that come after the
    // last look at the queue, so the queue is looked at first.
    while (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DWORD woken = MsgWaitForMultipleObjects(changes, &change, FALSE, INFINITE, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0 + changes) continue;  // a message came
        // A change in the watched directory wakes the waits as the worker's
        // wake does. After a failed wait nothing was fetched.
        if (woken == WAIT_OBJECT_0) FindNextChangeNotification(change);
        return true;
    }
    if (message.message == WM_QUIT) return false;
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

}  // namespace platform
}  // namespace pnd
