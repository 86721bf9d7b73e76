// The Windows backend: each seam operation is the Win32 or WGL call of the
// same name, with the seam's integers turned into handles and back.

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_api.h"

#include <GL/gl.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace platform {

namespace {

// The class's resource: the program's icon (resources/tarnwick.rc).
constexpr WORD ICON_RESOURCE = 1;

// The window procedure of a class, found from each of its windows through
// the window's own extra bytes.
struct ClassRecord {
    std::string name;
    WindowProc windowProc = nullptr;
};
constexpr int CLASS_RECORD_OFFSET = 0;

// The real window-system entry points behind the seam's adapters. They are
// those of the context that was current when they were last looked up.
using RealGetExtensionsStringARB = const char*(WINAPI*)(HDC dc);
using RealChoosePixelFormatARB = BOOL(WINAPI*)(HDC dc, const int* intAttributes, const FLOAT* floatAttributes,
                                               UINT maxFormats, int* formats, UINT* formatCount);
using RealSwapIntervalEXT = BOOL(WINAPI*)(int interval);

RealGetExtensionsStringARB realGetExtensionsString = nullptr;
RealChoosePixelFormatARB realChoosePixelFormat = nullptr;
RealSwapIntervalEXT realSwapInterval = nullptr;

const char* getExtensionsStringAdapter(DeviceContext dc) {
    return realGetExtensionsString != nullptr ? realGetExtensionsString(toHdc(dc)) : nullptr;
}

int choosePixelFormatAdapter(DeviceContext dc, const int* intAttributes, const float* floatAttributes,
                             unsigned maxFormats, int* formats, unsigned* formatCount) {
    if (realChoosePixelFormat == nullptr) return 0;
    UINT count = 0;
    const BOOL chosen = realChoosePixelFormat(toHdc(dc), intAttributes, floatAttributes, maxFormats, formats, &count);
    if (formatCount != nullptr) *formatCount = count;
    return chosen ? 1 : 0;
}

int swapIntervalAdapter(int interval) { return realSwapInterval != nullptr && realSwapInterval(interval) ? 1 : 0; }

// wglGetProcAddress answers some names it does not have with small values
// instead of null.
void* entryPoint(const char* name) {
    const PROC found = wglGetProcAddress(name);
    const auto value = reinterpret_cast<std::intptr_t>(found);
    if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) {
        // The OpenGL 1.1 functions are exported by the system's library itself.
        if (HMODULE library = GetModuleHandleA("opengl32.dll"))
            return reinterpret_cast<void*>(GetProcAddress(library, name));
        return nullptr;
    }
    return reinterpret_cast<void*>(found);
}

// --- Being asked to end -------------------------------------------------------
// Ctrl+C or Ctrl+Break in the console a program was started from, or the
// console being closed. The handler runs on a thread of its own.

std::atomic<void (*)()> g_onInterrupt{nullptr};
std::atomic<unsigned> g_interruptRequests{0};
std::atomic<DWORD> g_mainThread{0};
std::atomic<bool> g_boxShowing{false};

BOOL CALLBACK closeMessageBox(HWND window, LPARAM) {
    char className[16] = {};
    if (GetClassNameA(window, className, sizeof className) > 0 && std::strcmp(className, "#32770") == 0)
        PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

BOOL WINAPI onConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    // A second request ends the process the system's way.
    if (g_interruptRequests.fetch_add(1) > 0) return FALSE;
    if (void (*handler)() = g_onInterrupt.load()) handler();
    const DWORD thread = g_mainThread.load();
    if (g_boxShowing.load()) EnumThreadWindows(thread, closeMessageBox, 0);
    // Wakes a wait in progress: an empty thread message.
    PostThreadMessageA(thread, WM_NULL, 0, 0);
    return TRUE;
}

class Win32Platform final : public Platform {
public:
    Win32Platform() = default;
    ~Win32Platform() override { shutdown(); }

    bool initialize(const char** reason) override {
        instance_ = GetModuleHandleA(nullptr);
        g_mainThread.store(GetCurrentThreadId());
        // The thread gets its message queue now, so that a request to end
        // that comes before the first window still finds it.
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        if (GetSystemMetrics(SM_CXSCREEN) <= 0) {
            if (reason != nullptr) *reason = "no desktop is reachable.";
            return false;
        }
        initialized_ = true;
        return true;
    }

    void shutdown() override {
        setInterruptHandler(nullptr);
        initialized_ = false;
    }

    // --- Window classes and windows ----------------------------------------

    bool registerClass(const WindowClass& windowClass) override {
        if (windowClass.className == nullptr || windowClass.windowProc == nullptr) return false;
        auto record = std::make_unique<ClassRecord>();
        record->name = windowClass.className;
        record->windowProc = windowClass.windowProc;

        WNDCLASSEXA description{};
        description.cbSize = sizeof description;
        description.style = windowClass.style;
        description.lpfnWndProc = windowThunk;
        description.cbWndExtra = sizeof(LONG_PTR);
        description.hInstance = instance();
        description.hIcon = LoadIconA(instance(), MAKEINTRESOURCEA(ICON_RESOURCE));
        if (description.hIcon == nullptr) description.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));  // IDI_APPLICATION
        description.hIconSm = static_cast<HICON>(LoadImageA(instance(), MAKEINTRESOURCEA(ICON_RESOURCE), IMAGE_ICON,
                                                            GetSystemMetrics(SM_CXSMICON),
                                                            GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
        description.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
        // No background brush: OpenGL draws every pixel, and an erase in
        // between would flicker.
        description.hbrBackground = nullptr;
        description.lpszClassName = record->name.c_str();
        if (RegisterClassExA(&description) == 0) return false;
        classes_[record->name] = std::move(record);
        return true;
    }

    bool unregisterClass(const char* className) override {
        if (className == nullptr || UnregisterClassA(className, instance()) == 0) return false;
        classes_.erase(className);
        return true;
    }

    WindowHandle createWindow(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style,
                              int x, int y, int width, int height) override {
        if (className == nullptr) return 0;
        auto found = classes_.find(className);
        // The messages of creation (WM_NCCREATE, WM_CREATE and those before
        // them) come before CreateWindowExA has returned a handle: the
        // record is bound to the window at its first message.
        ClassRecord* const previous = s_creating;
        s_creating = found != classes_.end() ? found->second.get() : nullptr;
        const HWND window = CreateWindowExA(exStyle, className, title != nullptr ? title : "", style, x, y, width,
                                            height, nullptr, nullptr, instance(), nullptr);
        s_creating = previous;
        return fromHwnd(window);
    }

    bool destroyWindow(WindowHandle window) override { return DestroyWindow(toHwnd(window)) != 0; }

    bool adjustWindowRect(Rect& rect, std::uint32_t style, std::uint32_t exStyle) override {
        RECT adjusted{rect.left, rect.top, rect.right, rect.bottom};
        if (AdjustWindowRectEx(&adjusted, style, FALSE, exStyle) == 0) return false;
        rect = Rect{adjusted.left, adjusted.top, adjusted.right, adjusted.bottom};
        return true;
    }

    bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint) override {
        return MoveWindow(toHwnd(window), x, y, width, height, repaint ? TRUE : FALSE) != 0;
    }

    bool getClientRect(WindowHandle window, Rect& rect) override {
        RECT client;
        if (GetClientRect(toHwnd(window), &client) == 0) return false;
        rect = Rect{client.left, client.top, client.right, client.bottom};
        return true;
    }

    bool getWindowRect(WindowHandle window, Rect& rect) override {
        RECT outer;
        if (GetWindowRect(toHwnd(window), &outer) == 0) return false;
        rect = Rect{outer.left, outer.top, outer.right, outer.bottom};
        return true;
    }

    std::uint32_t getWindowLong(WindowHandle window, int index) override {
        return static_cast<std::uint32_t>(GetWindowLongA(toHwnd(window), index));
    }

    std::uint32_t setWindowLong(WindowHandle window, int index, std::uint32_t value) override {
        return static_cast<std::uint32_t>(SetWindowLongA(toHwnd(window), index, static_cast<LONG>(value)));
    }

    bool setWindowPos(WindowHandle window, ZOrder order, int x, int y, int width, int height,
                      std::uint32_t flags) override {
        HWND after = nullptr;
        switch (order) {
        case ZOrder::Topmost: after = HWND_TOPMOST; break;
        case ZOrder::NoTopmost: after = HWND_NOTOPMOST; break;
        case ZOrder::Unchanged: flags |= SWP_NOZORDER; break;
        }
        return SetWindowPos(toHwnd(window), after, x, y, width, height, flags) != 0;
    }

    bool showWindow(WindowHandle window, int command) override { return ShowWindow(toHwnd(window), command) != 0; }

    bool updateWindow(WindowHandle window) override { return UpdateWindow(toHwnd(window)) != 0; }

    // --- Messages ---------------------------------------------------------------

    bool peekMessage(Message& message) override {
        if (PeekMessageA(&last_, nullptr, 0, 0, PM_REMOVE) == 0) return false;
        message = toMessage(last_);
        return true;
    }

    int getMessage(Message& message) override {
        const BOOL result = GetMessageA(&last_, nullptr, 0, 0);
        message = result == -1 ? Message{} : toMessage(last_);
        return result;
    }

    void waitMessage() override { WaitMessage(); }

    LResult dispatchMessage(const Message& message) override {
        MSG native = last_;
        if (fromHwnd(native.hwnd) != message.window || native.message != message.message ||
            native.wParam != message.wParam || native.lParam != message.lParam) {
            native = MSG{};
            native.hwnd = toHwnd(message.window);
            native.message = message.message;
            native.wParam = message.wParam;
            native.lParam = message.lParam;
            native.time = static_cast<DWORD>(GetMessageTime());
        }
        TranslateMessage(&native);
        return DispatchMessageA(&native);
    }

    bool postMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) override {
        return PostMessageA(toHwnd(window), message, wParam, lParam) != 0;
    }

    void postQuitMessage(int exitCode) override { PostQuitMessage(exitCode); }

    LResult defWindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) override {
        // Alt+Enter is the program's own key (full screen); left to the
        // default handling it would ring the "no such menu key" bell.
        if (message == WM_SYSCHAR && wParam == '\r') return 0;
        // Alt pressed and released alone would enter the system menu's keyboard
        // mode, a modal loop in which no frame is drawn and the next key goes
        // to the menu. Alt+Space still opens the menu.
        if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU && lParam == 0) return 0;
        return DefWindowProcA(toHwnd(window), message, wParam, lParam);
    }

    // --- Screen and input -------------------------------------------------------

    int screenWidth() override { return GetSystemMetrics(SM_CXSCREEN); }
    int screenHeight() override { return GetSystemMetrics(SM_CYSCREEN); }

    int logPixelsY() override {
        if (logPixelsY_ >= 0) return logPixelsY_;
        int dpi = 0;
        if (HDC desktop = GetDC(nullptr)) {
            dpi = GetDeviceCaps(desktop, LOGPIXELSY);
            ReleaseDC(nullptr, desktop);
        }
        logPixelsY_ = dpi > 0 ? dpi : 96;
        return logPixelsY_;
    }

    bool getKeyboardState(std::uint8_t table[256]) override { return GetKeyboardState(table) != 0; }

    bool setKeyboardState(const std::uint8_t table[256]) override {
        BYTE keys[256];
        std::memcpy(keys, table, sizeof keys);
        return SetKeyboardState(keys) != 0;
    }

    bool keyPhysicallyDown(int vk) override { return (GetAsyncKeyState(vk & 0xFF) & 0x8000) != 0; }

    int messageBox(WindowHandle owner, const char* text, const char* caption, std::uint32_t type) override {
        // The user has already asked the program to end: no one waits for the box.
        if (g_onInterrupt.load() != nullptr && g_interruptRequests.load() > 0) return 0;
        g_boxShowing.store(true);
        const int pressed = MessageBoxA(toHwnd(owner), text != nullptr ? text : "", caption, type);
        g_boxShowing.store(false);
        return pressed;
    }

    // --- Pixel formats and the GL binding ---------------------------------------

    DeviceContext getDC(WindowHandle window) override { return fromHdc(GetDC(toHwnd(window))); }

    bool releaseDC(WindowHandle window, DeviceContext dc) override {
        return ReleaseDC(toHwnd(window), toHdc(dc)) != 0;
    }

    int choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor& descriptor) override {
        const PIXELFORMATDESCRIPTOR native = toNative(descriptor);
        return ChoosePixelFormat(toHdc(dc), &native);
    }

    bool setPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor& descriptor) override {
        // A format the device does not have (0 from a failed choice among
        // them) is refused here rather than by the driver.
        PIXELFORMATDESCRIPTOR described{};
        if (format <= 0 || DescribePixelFormat(toHdc(dc), format, sizeof described, &described) == 0) return false;
        const PIXELFORMATDESCRIPTOR native = toNative(descriptor);
        return SetPixelFormat(toHdc(dc), format, &native) != 0;
    }

    RenderContext createContext(DeviceContext dc) override { return fromHglrc(wglCreateContext(toHdc(dc))); }

    bool makeCurrent(DeviceContext dc, RenderContext context) override {
        return wglMakeCurrent(context != 0 ? toHdc(dc) : nullptr, toHglrc(context)) != 0;
    }

    bool deleteContext(RenderContext context) override { return wglDeleteContext(toHglrc(context)) != 0; }

    DeviceContext currentDC() override { return fromHdc(wglGetCurrentDC()); }

    void* getProcAddress(const char* name) override {
        if (name == nullptr) return nullptr;
        // The window-system entry points are handed out as the seam's own
        // adapters over the real ones, which have the system's calling
        // convention and types.
        if (std::strcmp(name, "wglGetExtensionsStringARB") == 0) {
            realGetExtensionsString = reinterpret_cast<RealGetExtensionsStringARB>(entryPoint(name));
            return realGetExtensionsString != nullptr ? reinterpret_cast<void*>(&getExtensionsStringAdapter) : nullptr;
        }
        if (std::strcmp(name, "wglChoosePixelFormatARB") == 0) {
            realChoosePixelFormat = reinterpret_cast<RealChoosePixelFormatARB>(entryPoint(name));
            return realChoosePixelFormat != nullptr ? reinterpret_cast<void*>(&choosePixelFormatAdapter) : nullptr;
        }
        if (std::strcmp(name, "wglSwapIntervalEXT") == 0) {
            realSwapInterval = reinterpret_cast<RealSwapIntervalEXT>(entryPoint(name));
            return realSwapInterval != nullptr ? reinterpret_cast<void*>(&swapIntervalAdapter) : nullptr;
        }
        return entryPoint(name);
    }

    const char* glExtensionsString() override {
        if (wglGetCurrentContext() == nullptr) return nullptr;
        return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    }

    bool swapBuffers(DeviceContext dc) override { return SwapBuffers(toHdc(dc)) != 0; }

    void setInterruptHandler(void (*onInterrupt)()) override {
        g_onInterrupt.store(onInterrupt);
        if (onInterrupt != nullptr && !consoleHandlerSet_) {
            g_interruptRequests.store(0);
            consoleHandlerSet_ = SetConsoleCtrlHandler(onConsoleControl, TRUE) != 0;
        } else if (onInterrupt == nullptr && consoleHandlerSet_) {
            SetConsoleCtrlHandler(onConsoleControl, FALSE);
            consoleHandlerSet_ = false;
        }
    }

    // --- Time and processors ----------------------------------------------------

    std::int64_t queryPerformanceFrequency() override {
        LARGE_INTEGER frequency{};
        QueryPerformanceFrequency(&frequency);
        return frequency.QuadPart;
    }

    std::int64_t queryPerformanceCounter() override {
        LARGE_INTEGER count{};
        QueryPerformanceCounter(&count);
        return count.QuadPart;
    }

    bool getProcessAffinityMask(std::uint64_t& processMask, std::uint64_t& systemMask) override {
        DWORD_PTR process = 0;
        DWORD_PTR system = 0;
        if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0) return false;
        processMask = process;
        systemMask = system;
        return true;
    }

    std::uint64_t setThreadAffinityMask(std::uint64_t mask) override {
        return SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(mask));
    }

    // --- System ---------------------------------------------------------------------

    bool getVersion(OsVersion& version) override {
        // The version the program's manifest declares itself compatible with
        // at most (without a manifest, Windows 8 and later all say 6.2).
        OSVERSIONINFOA info{};
        info.dwOSVersionInfoSize = sizeof info;
        if (GetVersionExA(&info) == 0) return false;
        version.major = info.dwMajorVersion;
        version.minor = info.dwMinorVersion;
        return true;
    }

private:
    static LRESULT CALLBACK windowThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* record = reinterpret_cast<ClassRecord*>(GetWindowLongPtrA(window, CLASS_RECORD_OFFSET));
        if (record == nullptr && s_creating != nullptr) {
            record = s_creating;
            SetWindowLongPtrA(window, CLASS_RECORD_OFFSET, reinterpret_cast<LONG_PTR>(record));
        }
        if (record == nullptr) return DefWindowProcA(window, message, wParam, lParam);
        return record->windowProc(fromHwnd(window), message, wParam, lParam);
    }

    static Message toMessage(const MSG& native) {
        return Message{fromHwnd(native.hwnd), native.message, native.wParam, native.lParam};
    }

    static PIXELFORMATDESCRIPTOR toNative(const PixelFormatDescriptor& descriptor) {
        PIXELFORMATDESCRIPTOR native{};
        native.nSize = sizeof native;
        native.nVersion = descriptor.nVersion;
        native.dwFlags = descriptor.dwFlags;
        native.iPixelType = descriptor.iPixelType;
        native.cColorBits = descriptor.cColorBits;
        native.cAlphaBits = descriptor.cAlphaBits;
        native.cDepthBits = descriptor.cDepthBits;
        native.cStencilBits = descriptor.cStencilBits;
        native.iLayerType = descriptor.iLayerType;
        return native;
    }

    HINSTANCE instance() {
        if (instance_ == nullptr) instance_ = GetModuleHandleA(nullptr);
        return instance_;
    }

    static ClassRecord* s_creating;

    HINSTANCE instance_ = nullptr;
    bool initialized_ = false;
    bool consoleHandlerSet_ = false;
    std::map<std::string, std::unique_ptr<ClassRecord>> classes_;
    MSG last_{};  // the message last taken from the queue, with its time and point
    int logPixelsY_ = -1;  // read once
};

ClassRecord* Win32Platform::s_creating = nullptr;

}  // namespace

Platform* createWin32Platform() { return new Win32Platform(); }

}  // namespace platform
