// Message boxes: ANSI, so the texts' Windows-1252/1250 bytes are shown in the
// system's code page, and without an owner window.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/shared.h"
#include "base/Buffer.h"

namespace pnd {
namespace platform {

void showMessageBox(const char* caption, const char* text, BoxIcon icon, BoxModality modality,
                    const char* tail, unsigned tailCodePage) {
    UINT style = MB_OK;
    style |= icon == BoxIconError     ? MB_ICONSTOP
             : icon == BoxIconWarning ? MB_ICONEXCLAMATION
                                      : MB_ICONINFORMATION;
    // System-modal keeps the error box above every window, also the status dialog's.
    if (modality == BoxSystemModal) style |= MB_SYSTEMMODAL;
    // Looked up, as every wide-character call that the 95/98 family may lack.
    typedef int(WINAPI * WideBox)(HWND, LPCWSTR, LPCWSTR, UINT);
    WideBox wideBox = win32::isNtFamily()
                          ? win32::lookUp<WideBox>(GetModuleHandleA("user32.dll"), "MessageBoxW")
                          : NULL;
    win32::WideText wideCaption, wideText;
    if (wideBox && wideCaption.append(caption, CP_ACP) && wideText.append(text, CP_ACP) &&
        wideText.append(tail, tailCodePage)) {
        wideBox(NULL, wideText.c_str(), wideCaption.c_str(), style);
        return;
    }
    Buffer joined;
    bool composed = joined.append(text) && joined.append(tail);
    MessageBoxA(NULL, composed ? joined.c_str() : text, caption, style);
}

// Looked up: the 95/98 family has no window stations, and every user there
// sits at the screen.
bool userCanSeeWindows() {
    typedef HWINSTA(WINAPI * GetStation)(void);
    typedef BOOL(WINAPI * GetInformation)(HANDLE, int, PVOID, DWORD, LPDWORD);
    HMODULE user = GetModuleHandleA("user32.dll");
    GetStation getStation = win32::lookUp<GetStation>(user, "GetProcessWindowStation");
    GetInformation getInformation =
        win32::lookUp<GetInformation>(user, "GetUserObjectInformationA");
    HWINSTA station = getStation ? getStation() : NULL;
    USEROBJECTFLAGS flags = {};
    DWORD needed = 0;
    if (!station || !getInformation ||
        !getInformation(station, UOI_FLAGS, &flags, sizeof flags, &needed))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace platform
}  // namespace pnd
