// What the Windows entry point adds to the set's lock: its main window is
// marked with the set, so that a second launcher for the same set can find
// the status window of the first and bring it to the front.
#pragma once

#include <windows.h>

#include "platform/platform.h"

namespace pnd {
namespace platform {

void markSetOwnerWindow(SetLock* lock, HWND mainWindow);
// A window must give its properties back before it goes.
void unmarkSetOwnerWindow(SetLock* lock, HWND mainWindow);

}  // namespace platform
}  // namespace pnd
