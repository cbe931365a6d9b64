// Message boxes: ANSI, so the texts' Windows-1252/1250 bytes are shown in the
// system's code page, and without an owner window.
#include <windows.h>

#include "platform/platform.h"

namespace pnd {
namespace platform {

void showMessageBox(const char* caption, const char* text, BoxIcon icon, BoxModality modality) {
    UINT style = MB_OK;
    style |= icon == BoxIconError ? MB_ICONSTOP : MB_ICONEXCLAMATION;
    // System-modal keeps the error box above every window, also the status dialog's.
    if (modality == BoxSystemModal) style |= MB_SYSTEMMODAL;
    MessageBoxA(NULL, text, caption, style);
}

}  // namespace platform
}  // namespace pnd
