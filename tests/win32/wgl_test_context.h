#pragma once
// A WGL context for the Windows tests that need the real driver: a hidden
// window of its own class with a plain double-buffered RGBA pixel format,
// its context made current on the calling thread.
//
// Include it after the program's own headers: <windows.h> defines WM_*, VK_*
// and PFD_* as macros, which must not reach the seam's constants of the same
// names.

// A build may give the GL headers these names without <windows.h>; it
// defines them itself.
#undef APIENTRY
#undef WINGDIAPI
#undef CALLBACK
#include <windows.h>

#include <GL/gl.h>

class WglTestContext {
public:
    WglTestContext(int width = 256, int height = 256) {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW windowClass{};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = L"TarnwickTestGLWindow";
        RegisterClassW(&windowClass);  // already registered by an earlier context: fine
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"test", WS_POPUP, 0, 0, width, height, nullptr,
                                  nullptr, instance, nullptr);
        if (!window_) return;
        dc_ = GetDC(window_);
        if (!dc_) return;
        PIXELFORMATDESCRIPTOR format{};
        format.nSize = sizeof format;
        format.nVersion = 1;
        format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        format.iPixelType = PFD_TYPE_RGBA;
        format.cColorBits = 32;
        format.cDepthBits = 24;
        const int index = ChoosePixelFormat(dc_, &format);
        if (index == 0 || !SetPixelFormat(dc_, index, &format)) return;
        context_ = wglCreateContext(dc_);
        if (context_ && !wglMakeCurrent(dc_, context_)) {
            wglDeleteContext(context_);
            context_ = nullptr;
        }
    }
    WglTestContext(const WglTestContext&) = delete;
    WglTestContext& operator=(const WglTestContext&) = delete;
    ~WglTestContext() {
        if (context_) {
            wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(context_);
        }
        if (dc_) ReleaseDC(window_, dc_);
        if (window_) DestroyWindow(window_);
    }

    bool current() const { return context_ != nullptr; }

private:
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC context_ = nullptr;
};
