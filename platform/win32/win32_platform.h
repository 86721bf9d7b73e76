#pragma once
// The Windows backend: the Win32 window, message, input and system calls and
// WGL, each seam operation carried out by the call of the same name.
//
// This header does not include <windows.h>: its WM_, VK_, WS_ and PFD_
// macros would replace the seam's constants of the same names. Inside
// platform/win32/, win32_api.h brings both in, in the one order that works.

#include "platform/Platform.h"

namespace platform {

// Creates the backend. One per process; install it before use.
Platform* createWin32Platform();

}  // namespace platform
