#pragma once
// The seam and <windows.h> together, for the backend's own files.
//
// The seam's constants are declared first; <windows.h> then defines macros of
// the same names with the same values (seam_values.cpp checks every one at
// compile time). From here on a bare name such as WM_SIZE is the Windows
// macro and stands for the seam's constant as well; `platform::WM_SIZE` can
// no longer be written, and the backend never does.

#include "platform/Platform.h"

#include <windows.h>

namespace platform {

// Handles cross the seam as integers.
inline HWND toHwnd(WindowHandle window) { return reinterpret_cast<HWND>(window); }
inline WindowHandle fromHwnd(HWND window) { return reinterpret_cast<WindowHandle>(window); }
inline HDC toHdc(DeviceContext dc) { return reinterpret_cast<HDC>(dc); }
inline DeviceContext fromHdc(HDC dc) { return reinterpret_cast<DeviceContext>(dc); }
inline HGLRC toHglrc(RenderContext context) { return reinterpret_cast<HGLRC>(context); }
inline RenderContext fromHglrc(HGLRC context) { return reinterpret_cast<RenderContext>(context); }

}  // namespace platform
