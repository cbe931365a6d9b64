// The launcher's Windows entry point: the hidden main window, the status
// dialog and the message loop of the waits. Every decision (what to wait for,
// when to stop, what to hand over) is taken in shell/.
#include <windows.h>

#include "platform/win32/setlock.h"
#include "shell/Launcher.h"
#include "shell/LauncherState.h"
#include "base/Text.h"

namespace {

const int WaitTextControl = 106;
const UINT_PTR TickTimer = 1;
const UINT TickMilliseconds = 100;

HWND mainWindow;

HWND statusDialog() { return static_cast<HWND>(pnd::launcherState.statusDialog); }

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
            PostMessageA(mainWindow, WM_DESTROY, 0, 0);
            DestroyWindow(statusDialog());
            pnd::launcherState.statusDialog = nullptr;
        }
        return FALSE;
    case WM_CLOSE:
        // Alt+F4 only removes the dialog; the waits go on.
        DestroyWindow(dialog);
        pnd::launcherState.statusDialog = nullptr;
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
        if (statusDialog()) SetFocus(statusDialog());
        return 0;
    case WM_TIMER:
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

// The message loop of the waits; shell/ decides when a wait is over.
class MessagePump {
public:
    MessagePump() : timer_(0), lastValue_(0) {}

    void startTimer() {
        // Without a main window the system picks the timer's identifier.
        timer_ = SetTimer(mainWindow, TickTimer, TickMilliseconds, nullptr);
    }
    void stopTimer() {
        if (timer_) KillTimer(mainWindow, timer_);
        timer_ = 0;
    }
    bool nextMessage() {
        MSG message;
        BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == -1) return true;  // nothing fetched; the next tick comes
        lastValue_ = message.wParam;
        if (got == 0) return false;
        HWND dialog = statusDialog();
        if (!dialog || !IsDialogMessageA(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        return true;
    }
    void hideWindows() {
        if (statusDialog()) ShowWindow(statusDialog(), SW_HIDE);
        if (mainWindow) ShowWindow(mainWindow, SW_HIDE);
    }
    // The exit code: wParam of the last message fetched.
    int exitCode() const { return static_cast<int>(lastValue_); }

private:
    UINT_PTR timer_;
    WPARAM lastValue_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showCommand) {
    restrictDllSearch();

    pnd::LongText waitText;
    pnd::PathText workingDirectory;
    pnd::PathText startDirectory;
    pnd::prepareLauncherState(workingDirectory);
    // A second launcher for the same set brings the first one's status window
    // to the front and ends with 0, before it has made a window or touched a
    // file.
    pnd::platform::SetLock* setLock = nullptr;
    if (!pnd::claimSet(workingDirectory.c_str(), &setLock)) return 0;
    pnd::readStartDirectory(startDirectory);

    if (!previousInstance && !registerWindowClass(instance)) return 0;

    mainWindow = CreateWindowExA(0, "GenericWClass", nullptr, WS_POPUP, CW_USEDEFAULT, 0, 0, 0,
                                 nullptr, nullptr, instance, nullptr);
    pnd::platform::markSetOwnerWindow(setLock, mainWindow);
    pnd::launcherState.statusDialog =
        CreateDialogParamA(instance, "STATUSDIALOG", mainWindow, statusDialogProcedure, 0);

    if (!pnd::scanQuietMode(commandLine)) {
        ShowWindow(mainWindow, showCommand);
        if (statusDialog()) ShowWindow(statusDialog(), SW_SHOW);
    }
    pnd::selectWaitText(waitText);
    if (statusDialog()) SetDlgItemTextA(statusDialog(), WaitTextControl, waitText.c_str());

    MessagePump pump;
    pnd::platform::Thread* worker = pnd::startWorker(commandLine);
    if (worker) pnd::runWaits(pump, worker);
    pnd::handOffCleanup(startDirectory.c_str(), workingDirectory.c_str(), worker != nullptr);
    if (worker) pnd::platform::releaseThread(worker);
    pnd::platform::unmarkSetOwnerWindow(setLock, mainWindow);
    // The set's lock is held to the process's end.
    return pump.exitCode();
}
