#pragma once
// The one seam between Tarnwick and the desktop it runs on.
//
// Everything that touches the window system, input, timing or the GL binding
// goes through the Platform interface below. It speaks the terms of the
// Windows desktop the program was first written for (windows with styles and
// rectangles, messages with WM_ codes, a key table indexed by virtual-key
// code, pixel formats, a high-resolution counter), so the application code is
// the same on every desktop and each backend translates to its own.
//
// What lives where:
//   - platform/ itself: the headers every backend shares (this one,
//     FontRasterizer.h, PictureDecoder.h, InputFile.h) and the platform
//     services written once (DrawingContext, the stand-in for a GDI memory
//     device context that the picture decoder and the font draw through);
//   - platform/model/: the Win32 model written once (classes, window
//     records, the queue, sending, activation, size reports, the key table,
//     DefWindowProc, which styles have a frame and the rectangles round it,
//     what setWindowPos's flags and showWindow's commands ask for) for the
//     backends that stand in for Windows;
//   - platform/linux/: the SDL backend, SDL2's video subsystem on X11 with
//     GLX or on Wayland with EGL, with FreeType for the font and
//     libjpeg-turbo for pictures: a translator from the desktop's and SDL's
//     events into calls on the model;
//   - platform/posix/: POSIX services the Linux backend uses (the
//     interrupt signals and the message box's processes, the clock, the
//     processor masks, the system's version, the file reader);
//   - platform/win32/: the Win32 window, WGL, GDI and OLE calls themselves;
//   - platform/scripted/: ScriptedPlatform, for tests only (built into
//     tarnwick_test_support, not the program): the same model, scripted,
//     with a manual clock, calls failed by name and every call recorded.
// File names say the library (sdl_, glx_, freetype_, libjpeg_, win32_,
// gdi_, ole_, posix_); headers inside a backend's folder are named like its
// sources.
//
// No window-system header (SDL, X11, GLX, EGL, Wayland's, windows.h) is
// included by this file or by anything outside platform/: the rest of the
// program knows the desktop only through this seam.

#include <cstddef>
#include <cstdint>

namespace platform {

// Handles. 0 means "none" for every kind.
using WindowHandle = std::uintptr_t;
using DeviceContext = std::uintptr_t;
using RenderContext = std::uintptr_t;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

using WindowProc = LResult (*)(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

// Messages (values as on Windows).
constexpr std::uint32_t WM_NULL = 0x0000;
constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_MOVE = 0x0003;
constexpr std::uint32_t WM_SIZE = 0x0005;      // wParam: SIZE_*; lParam: low word width, high word height
constexpr std::uint32_t WM_ACTIVATE = 0x0006;  // wParam: low word WA_*, high word non-zero when minimised
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
constexpr std::uint32_t WM_PAINT = 0x000F;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;      // wParam: exit code
constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;  // wParam: non-zero when the program's windows become active
constexpr std::uint32_t WM_NCACTIVATE = 0x0086;   // wParam: non-zero when the frame is drawn active
constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;  // wParam: bits per pixel; lParam: low word width, high word height
constexpr std::uint32_t WM_KEYDOWN = 0x0100;   // wParam: virtual-key code; lParam bit 30: key was already down (repeat)
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;  // key down while Alt is held
constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
constexpr std::uint32_t WM_SYSCHAR = 0x0106;     // the character of a key pressed with Alt held
constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;  // wParam: SC_* (low four bits are the system's own)
// Sent while a menu is open for a key that is none of its items' letters:
// wParam low word the character, high word the menu's kind; the answer's
// high word says what the menu does (MNC_*), the default (0) rings the bell.
constexpr std::uint32_t WM_MENUCHAR = 0x0120;
// The system's own modal loops, run inside DefWindowProc, which take the key
// messages out of the queue themselves (the key table follows them, the
// window procedure sees none): a menu's, and the one that moves or sizes the
// window. Sent once as each begins and once as it ends.
constexpr std::uint32_t WM_ENTERMENULOOP = 0x0211;
constexpr std::uint32_t WM_EXITMENULOOP = 0x0212;
constexpr std::uint32_t WM_ENTERSIZEMOVE = 0x0231;
constexpr std::uint32_t WM_EXITSIZEMOVE = 0x0232;

// WM_SYSCOMMAND commands.
constexpr WParam SC_SIZE = 0xF000;
constexpr WParam SC_MOVE = 0xF010;
constexpr WParam SC_MINIMIZE = 0xF020;
constexpr WParam SC_MOUSEMENU = 0xF090;  // the window menu from a click on the title bar's icon
constexpr WParam SC_KEYMENU = 0xF100;    // the window menu by Alt (lParam: the character, 0 for Alt alone)
constexpr WParam SC_CLOSE = 0xF060;
constexpr WParam SC_RESTORE = 0xF120;

// WM_MENUCHAR answers (the high word): close the menu, without a bell.
constexpr std::uint32_t MNC_CLOSE = 1;

// WM_SIZE kinds.
constexpr WParam SIZE_RESTORED = 0;
constexpr WParam SIZE_MINIMIZED = 1;
constexpr WParam SIZE_MAXIMIZED = 2;
// wParam: the new resolution, dots per inch, in both words (y high);
// lParam: const Rect*, the outer rectangle suggested for it.
constexpr std::uint32_t WM_DPICHANGED = 0x02E0;

constexpr WParam WA_INACTIVE = 0;
constexpr WParam WA_ACTIVE = 1;
constexpr WParam WA_CLICKACTIVE = 2;

// Window styles (values as on Windows).
constexpr std::uint32_t WS_POPUP = 0x80000000u;
constexpr std::uint32_t WS_CHILD = 0x40000000u;
constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
constexpr std::uint32_t WS_MINIMIZE = 0x20000000u;
constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000u;
constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000u;
constexpr std::uint32_t WS_CAPTION = 0x00C00000u;  // WS_BORDER | WS_DLGFRAME: a title bar
constexpr std::uint32_t WS_BORDER = 0x00800000u;
constexpr std::uint32_t WS_DLGFRAME = 0x00400000u;
constexpr std::uint32_t WS_SYSMENU = 0x00080000u;
constexpr std::uint32_t WS_THICKFRAME = 0x00040000u;
constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000u;
constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000u;
constexpr std::uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000u;
constexpr std::uint32_t WS_EX_WINDOWEDGE = 0x00000100u;
constexpr std::uint32_t WS_EX_CLIENTEDGE = 0x00000200u;
constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008u;

// Class styles.
constexpr std::uint32_t CS_VREDRAW = 0x0001;
constexpr std::uint32_t CS_HREDRAW = 0x0002;
constexpr std::uint32_t CS_OWNDC = 0x0020;

// getWindowLong / setWindowLong indices.
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;

// showWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// setWindowPos: where the window goes in the z-order.
enum class ZOrder { Unchanged, Topmost, NoTopmost };

constexpr std::uint32_t SWP_NOSIZE = 0x0001;
constexpr std::uint32_t SWP_NOMOVE = 0x0002;
constexpr std::uint32_t SWP_NOZORDER = 0x0004;
constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;
constexpr std::uint32_t SWP_FRAMECHANGED = 0x0020;
constexpr std::uint32_t SWP_SHOWWINDOW = 0x0040;
constexpr std::uint32_t SWP_HIDEWINDOW = 0x0080;

// messageBox types.
constexpr std::uint32_t MB_OK = 0x00000000u;
constexpr std::uint32_t MB_ICONERROR = 0x00000010u;

// Virtual-key codes used by the system (values as on Windows). Letters and
// digits are their upper-case ASCII codes ('W' is 0x57).
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;  // either Alt
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_F4 = 0x73;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;  // left Alt
constexpr int VK_RMENU = 0xA5;  // right Alt (AltGr on many layouts)

// Two 16-bit words in one message parameter, and back (MAKELPARAM,
// MAKEWPARAM, LOWORD, HIWORD). The low word of a position is signed
// (GET_X_LPARAM, GET_Y_LPARAM): a window left of or above the screen's
// origin has negative coordinates.
constexpr LParam makeLParam(std::uint32_t low, std::uint32_t high) {
    return LParam((high & 0xFFFFu) << 16 | (low & 0xFFFFu));
}
constexpr WParam makeWParam(std::uint32_t low, std::uint32_t high) {
    return WParam((high & 0xFFFFu) << 16 | (low & 0xFFFFu));
}
constexpr std::uint32_t loWord(std::uintptr_t value) { return std::uint32_t(value & 0xFFFFu); }
constexpr std::uint32_t hiWord(std::uintptr_t value) { return std::uint32_t((value >> 16) & 0xFFFFu); }
constexpr std::int32_t xOfLParam(LParam lParam) { return std::int16_t(loWord(std::uintptr_t(lParam))); }
constexpr std::int32_t yOfLParam(LParam lParam) { return std::int16_t(hiWord(std::uintptr_t(lParam))); }

// A key message's lParam: the repeat count (bits 0-15), the scan code
// (16-23), the extended-key flag (24), the context code (29: Alt held), the
// previous state (30: the key was down before, so set for an auto-repeat and
// for every release) and the transition (31: set on release).
struct KeyLParam {
    std::uint32_t repeatCount = 1;
    std::uint32_t scanCode = 0;
    bool extended = false;
    bool altDown = false;
    bool wasDown = false;
    bool released = false;
};
constexpr LParam makeKeyLParam(const KeyLParam& key) {
    return LParam(std::uint32_t(key.repeatCount & 0xFFFFu) | (key.scanCode & 0xFFu) << 16 |
                  std::uint32_t(key.extended) << 24 | std::uint32_t(key.altDown) << 29 |
                  std::uint32_t(key.wasDown) << 30 | std::uint32_t(key.released) << 31);
}
constexpr KeyLParam keyLParamOf(LParam lParam) {
    const std::uint32_t bits = std::uint32_t(lParam);
    return KeyLParam{bits & 0xFFFFu,        (bits >> 16) & 0xFFu,   ((bits >> 24) & 1u) != 0,
                     ((bits >> 29) & 1u) != 0, ((bits >> 30) & 1u) != 0, ((bits >> 31) & 1u) != 0};
}

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct Message {
    WindowHandle window = 0;
    std::uint32_t message = WM_NULL;
    WParam wParam = 0;
    LParam lParam = 0;
};

struct WindowClass {
    std::uint32_t style = 0;
    WindowProc windowProc = nullptr;
    const char* className = nullptr;  // the record does not own the text
};

// The pixel-format descriptor's members that the system sets; all others are
// zero. Flags use the Windows values.
constexpr std::uint32_t PFD_DOUBLEBUFFER = 0x00000001u;
constexpr std::uint32_t PFD_DRAW_TO_WINDOW = 0x00000004u;
constexpr std::uint32_t PFD_SUPPORT_OPENGL = 0x00000020u;
constexpr std::uint32_t PFD_SUPPORT_COMPOSITION = 0x00008000u;
constexpr std::uint8_t PFD_TYPE_RGBA = 0;
constexpr std::uint8_t PFD_MAIN_PLANE = 0;

struct PixelFormatDescriptor {
    std::uint16_t nSize = 40;
    std::uint16_t nVersion = 1;
    std::uint32_t dwFlags = 0;
    std::uint8_t iPixelType = PFD_TYPE_RGBA;
    std::uint8_t cColorBits = 0;
    std::uint8_t cAlphaBits = 0;
    std::uint8_t cDepthBits = 0;
    std::uint8_t cStencilBits = 0;
    std::uint8_t iLayerType = PFD_MAIN_PLANE;
};

// Attribute names of the multisample pixel-format chooser (values as WGL's).
constexpr int WGL_DRAW_TO_WINDOW_ARB = 0x2001;
constexpr int WGL_ACCELERATION_ARB = 0x2003;
constexpr int WGL_DOUBLE_BUFFER_ARB = 0x2011;
constexpr int WGL_COLOR_BITS_ARB = 0x2014;
constexpr int WGL_ALPHA_BITS_ARB = 0x201B;
constexpr int WGL_DEPTH_BITS_ARB = 0x2022;
constexpr int WGL_STENCIL_BITS_ARB = 0x2023;
constexpr int WGL_FULL_ACCELERATION_ARB = 0x2027;
constexpr int WGL_SAMPLE_BUFFERS_ARB = 0x2041;
constexpr int WGL_SAMPLES_ARB = 0x2042;

// Entry points that getProcAddress hands out under these window-system names.
// The backend supplies its own adapters for them (on X11: GLX).
//   "wglGetExtensionsStringARB": the window-system extension names
//   "wglChoosePixelFormatARB":   multisample pixel-format choice
//   "wglSwapIntervalEXT":        the swap interval; null when the window
//                                system offers no swap control; 0 when the
//                                interval asked for is refused (1 when set)
using PfnGetExtensionsStringARB = const char* (*)(DeviceContext dc);
using PfnChoosePixelFormatARB = int (*)(DeviceContext dc, const int* intAttributes, const float* floatAttributes,
                                        unsigned maxFormats, int* formats, unsigned* formatCount);
using PfnSwapIntervalEXT = int (*)(int interval);

struct OsVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
};

class Platform {
public:
    virtual ~Platform() = default;

    // --- Start and end of the window system connection -------------------
    // Connects to the window system. False with a reason (one line, for
    // standard error) when no display is reachable.
    virtual bool initialize(const char** reason) = 0;
    virtual void shutdown() = 0;

    // --- Window classes and windows ------------------------------------
    virtual bool registerClass(const WindowClass& windowClass) = 0;
    virtual bool unregisterClass(const char* className) = 0;
    // WM_CREATE reaches the class's window procedure during this call; a
    // result of -1 from it makes creation fail (null). The window is hidden
    // unless the style has WS_VISIBLE.
    virtual WindowHandle createWindow(std::uint32_t exStyle, const char* className, const char* title,
                                      std::uint32_t style, int x, int y, int width, int height) = 0;
    virtual bool destroyWindow(WindowHandle window) = 0;
    // Grows a client rectangle to the outer window rectangle for the style
    // (the frame the window manager draws round it). Styles with a caption,
    // a sizing border, a thin border or a dialog frame have one; a popup
    // with none of them has none.
    virtual bool adjustWindowRect(Rect& rect, std::uint32_t style, std::uint32_t exStyle) = 0;
    virtual bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint) = 0;
    // (0, 0, width, height); empty (all 0) while the window is minimised.
    virtual bool getClientRect(WindowHandle window, Rect& rect) = 0;
    virtual bool getWindowRect(WindowHandle window, Rect& rect) = 0;
    virtual std::uint32_t getWindowLong(WindowHandle window, int index) = 0;
    virtual std::uint32_t setWindowLong(WindowHandle window, int index, std::uint32_t value) = 0;
    // Styles set with setWindowLong take effect with SWP_FRAMECHANGED (the
    // frame follows them). SWP_SHOWWINDOW shows the window and, without
    // SWP_NOACTIVATE, activates it; SWP_HIDEWINDOW hides it.
    virtual bool setWindowPos(WindowHandle window, ZOrder order, int x, int y, int width, int height,
                              std::uint32_t flags) = 0;
    // Returns whether the window was visible before the call (as ShowWindow
    // does), not whether the call succeeded.
    virtual bool showWindow(WindowHandle window, int command) = 0;
    virtual bool updateWindow(WindowHandle window) = 0;

    // --- Messages ---------------------------------------------------------
    // Size, activation, create and destroy messages are sent: they reach the
    // window procedure synchronously, inside the call that causes them.
    // Input and close messages are posted to the queue.
    //
    // Removes the next queued message, if any (never blocks).
    virtual bool peekMessage(Message& message) = 0;
    // Blocks until a message is queued and removes it; returns 0 for WM_QUIT,
    // -1 on an error (no message can come: a loop waiting for WM_QUIT ends
    // on it too), otherwise 1.
    virtual int getMessage(Message& message) = 0;
    // Blocks until a message is queued (without removing it).
    virtual void waitMessage() = 0;
    // Translation and dispatch: calls the window procedure of the message's
    // window. Key messages update the key table as they are dispatched.
    virtual LResult dispatchMessage(const Message& message) = 0;
    virtual bool postMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) = 0;
    virtual void postQuitMessage(int exitCode) = 0;
    // Default handling, as Windows' own: Alt+F4 (WM_SYSKEYDOWN VK_F4) posts
    // WM_SYSCOMMAND SC_CLOSE, which sends WM_CLOSE; WM_CLOSE destroys the
    // window. The close box and the window manager's close come as SC_CLOSE.
    virtual LResult defWindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) = 0;

    // --- Screen and input -------------------------------------------------
    virtual int screenWidth() = 0;
    virtual int screenHeight() = 0;
    // Vertical resolution of the desktop in pixels per inch (0 when unknown).
    virtual int logPixelsY() = 0;
    // The 256-byte key table by virtual-key code, bit 7 set for a held key.
    // It reflects the key messages dispatched so far.
    virtual bool getKeyboardState(std::uint8_t table[256]) = 0;
    // Replaces that table (as SetKeyboardState does) until the next key
    // messages change it. False where it cannot be set.
    virtual bool setKeyboardState(const std::uint8_t table[256]) {
        (void)table;
        return false;
    }
    // Whether the key is down on the keyboard now, wherever its messages went
    // (as GetAsyncKeyState says): a key released while another window had
    // the focus is up here while the table above may still show it held. A
    // backend that brings its table in line with the keyboard whenever the
    // focus comes back (the SDL one) keeps this default: the table.
    virtual bool keyPhysicallyDown(int vk) {
        std::uint8_t table[256] = {};
        return getKeyboardState(table) && (table[vk & 0xFF] & 0x80) != 0;
    }
    // Shows a modal box and returns when the user dismisses it.
    virtual int messageBox(WindowHandle owner, const char* text, const char* caption, std::uint32_t type) = 0;

    // --- Pixel formats and the GL binding --------------------------------
    virtual DeviceContext getDC(WindowHandle window) = 0;
    virtual bool releaseDC(WindowHandle window, DeviceContext dc) = 0;
    // The closest format for the descriptor; 0 when none.
    virtual int choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor& descriptor) = 0;
    // Gives the window its pixel format (on X11: its visual). Once only.
    virtual bool setPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor& descriptor) = 0;
    virtual RenderContext createContext(DeviceContext dc) = 0;
    // A null context makes no context current.
    virtual bool makeCurrent(DeviceContext dc, RenderContext context) = 0;
    virtual bool deleteContext(RenderContext context) = 0;
    virtual DeviceContext currentDC() = 0;
    // The entry point of the current context's driver, or null; also the
    // window-system names listed above.
    virtual void* getProcAddress(const char* name) = 0;
    // The current context's GL extension names (glGetString(GL_EXTENSIONS)),
    // or null.
    virtual const char* glExtensionsString() = 0;
    virtual bool swapBuffers(DeviceContext dc) = 0;

    // --- Being asked to end ------------------------------------------------
    // `onInterrupt` runs when the user or the system asks the process to end
    // from outside its windows (on Linux: SIGINT, as from Ctrl+C in the
    // terminal, and SIGTERM). It runs inside a signal handler on any thread,
    // so it may only store to lock-free atomics. After it has run, the
    // waitMessage in progress (or else the next one) returns although nothing
    // was queued, and a message box being shown goes away (the call returns
    // 0); a message box asked for afterwards is not shown. The first request of
    // each kind is handed over; a second one ends the process the system's
    // way, for a program that no longer reacts. Null stops handing them over.
    virtual void setInterruptHandler(void (*onInterrupt)()) { (void)onInterrupt; }

    // --- Time and processors ----------------------------------------------
    virtual std::int64_t queryPerformanceFrequency() = 0;
    virtual std::int64_t queryPerformanceCounter() = 0;
    // Bit n set: processor n. False when the query fails.
    virtual bool getProcessAffinityMask(std::uint64_t& processMask, std::uint64_t& systemMask) = 0;
    // Returns the previous mask, 0 on failure.
    virtual std::uint64_t setThreadAffinityMask(std::uint64_t mask) = 0;

    // --- System -----------------------------------------------------------
    virtual bool getVersion(OsVersion& version) = 0;
    // Whether the window system chooses pixel formats by attributes from
    // the screen's own list, with no context needed (on X11: GLX 1.3, where
    // frame-buffer configurations became core, or GLX_SGIX_fbconfig; EGL
    // always). WGL says so by naming WGL_ARB_pixel_format instead.
    virtual bool canChooseFormatsWithoutContext() { return false; }
    // The multisample pixel-format chooser (called as "wglChoosePixelFormatARB"
    // is) where the window system can choose by attributes without a current
    // context, so no probe window is needed (on X11: GLX 1.3 with
    // GLX_ARB_multisample). Null where only a current context can answer, as
    // on WGL: the caller then makes its probe window and context.
    virtual PfnChoosePixelFormatARB contextFreeMultisampleChooser() { return nullptr; }
};

// The backend in use. The program installs the SDL backend in main(); tests
// install a ScriptedPlatform.
Platform& current();
void install(Platform* backend);

// Creates the real backend: the SDL one, on X11 with GLX or on Wayland with
// EGL, whichever the session offers.
Platform* createSdlPlatform();

}  // namespace platform
