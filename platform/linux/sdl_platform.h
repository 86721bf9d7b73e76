#pragma once
// The real backend: SDL2's video subsystem for windows, events, keys and the
// message box; Xlib where the window manager has to be spoken to directly
// (geometry hints, frame extents, decorations, stacking state, focus); GLX for
// pixel formats and contexts. On a Wayland desktop SDL's Wayland driver takes
// the X server's place and EGL GLX's (wayland_window.cpp, egl_context.cpp).
//
// The Win32 rules themselves (classes, window records, the queue, sending,
// activation, size reports, the key table, DefWindowProc) are the shared
// model's (platform/model/): this backend translates X and SDL events into
// calls on it, and keeps the key table in line with the X server.
//
// Only platform/linux/sdl_*.cpp, glx_*.cpp, egl_*.cpp and wayland_*.cpp include
// this header.

#include <SDL.h>
#include <X11/Xlib.h>
#include <GL/glx.h>
#include <EGL/egl.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/model/win32_model.h"

struct wl_display;
struct wl_egl_window;
struct wl_surface;

namespace platform {

// Frame thickness on each side, in pixels.
struct FrameExtents {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

// Catches the X errors of the requests made while it lives, so that a
// request the server refuses (a window gone, a visual that does not match)
// fails that one call instead of ending the process through Xlib's default
// handler. Not nestable.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    // Waits for the server's answers, then tells whether any request failed.
    bool failed();

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

// A key event's Windows key (vk 0: a key the system has no code for), with
// the PC scan code and extended-key flag that go into the key message's
// lParam so that dispatch can tell left from right modifiers.
using VirtualKey = model::VirtualKey;
VirtualKey virtualKeyFor(const SDL_Keysym& key);
// The same for an X key symbol (the unshifted symbol of a key code).
VirtualKey virtualKeyForKeysym(unsigned long keysym);

// SDL_Init(SDL_INIT_VIDEO) without what the program never uses (on X11 the
// locale's compose table; the start of a message bus where there is none);
// true on success.
bool startSdlVideo(bool x11 = true);

class SdlPlatform : public Platform {
public:
    SdlPlatform();
    ~SdlPlatform() override;

    bool initialize(const char** reason) override;
    void shutdown() override;

    bool registerClass(const WindowClass& windowClass) override;
    bool unregisterClass(const char* className) override;
    WindowHandle createWindow(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style,
                              int x, int y, int width, int height) override;
    bool destroyWindow(WindowHandle window) override;
    bool adjustWindowRect(Rect& rect, std::uint32_t style, std::uint32_t exStyle) override;
    bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint) override;
    bool getClientRect(WindowHandle window, Rect& rect) override;
    bool getWindowRect(WindowHandle window, Rect& rect) override;
    std::uint32_t getWindowLong(WindowHandle window, int index) override;
    std::uint32_t setWindowLong(WindowHandle window, int index, std::uint32_t value) override;
    bool setWindowPos(WindowHandle window, ZOrder order, int x, int y, int width, int height,
                      std::uint32_t flags) override;
    bool showWindow(WindowHandle window, int command) override;
    bool updateWindow(WindowHandle window) override;

    bool peekMessage(Message& message) override;
    int getMessage(Message& message) override;
    void waitMessage() override;
    LResult dispatchMessage(const Message& message) override;
    bool postMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) override;
    void postQuitMessage(int exitCode) override;
    LResult defWindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) override;

    int screenWidth() override;
    int screenHeight() override;
    int logPixelsY() override;
    bool getKeyboardState(std::uint8_t table[256]) override;
    int messageBox(WindowHandle owner, const char* text, const char* caption, std::uint32_t type) override;

    DeviceContext getDC(WindowHandle window) override;
    bool releaseDC(WindowHandle window, DeviceContext dc) override;
    int choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor& descriptor) override;
    bool setPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor& descriptor) override;
    RenderContext createContext(DeviceContext dc) override;
    bool makeCurrent(DeviceContext dc, RenderContext context) override;
    bool deleteContext(RenderContext context) override;
    DeviceContext currentDC() override;
    void* getProcAddress(const char* name) override;
    const char* glExtensionsString() override;
    bool swapBuffers(DeviceContext dc) override;
    PfnChoosePixelFormatARB contextFreeMultisampleChooser() override;

    void setInterruptHandler(void (*onInterrupt)()) override;

    static SdlPlatform* instance() { return s_instance; }
    // The X id is, or was, one of the program's windows.
    bool ownsDrawable(unsigned long id) const;
    bool isMainConnection(const Display* display) const { return display == display_; }

    std::int64_t queryPerformanceFrequency() override;
    std::int64_t queryPerformanceCounter() override;
    bool getProcessAffinityMask(std::uint64_t& processMask, std::uint64_t& systemMask) override;
    std::uint64_t setThreadAffinityMask(std::uint64_t mask) override;
    bool getVersion(OsVersion& version) override;

private:
    // The model's record of a window, with what the desktop holds for it.
    struct WindowRecord : model::Win32Model::Window {
        SDL_Window* sdl = nullptr;
        ::Window xwindow = 0;
        // On Wayland: the EGL surface over SDL's wl_surface, once the pixel
        // format is set.
        wl_egl_window* eglWindow = nullptr;
        EGLSurface eglSurface = EGL_NO_SURFACE;
        bool presented = false;  // a frame has been presented since it was shown
        // Full screen, its frame given back, waiting for its windowed size
        // (see applyWaylandGeometry).
        bool leavingFullScreen = false;
        // The client area in screen coordinates: what was last asked for,
        // corrected by what the X server reports afterwards.
        Rect client;
        int pixelFormat = 0;
        // The frame the window manager drew while the window was decorated;
        // kept so that a window becoming decorated again is placed by it
        // before the window manager has redrawn the frame.
        FrameExtents decoratedFrame;
        bool xwindowGone = false;  // destroyed by someone else
    };

    struct ContextRecord {
        GLXContext glx = nullptr;
        EGLContext egl = EGL_NO_CONTEXT;
        int format = 0;
    };

    // --- sdl_platform.cpp: events and messages ---------------------------
    void pumpEvents();
    void translateEvent(const SDL_Event& event);
    void translateWindowEvent(WindowRecord& window, const SDL_WindowEvent& event);
    void translateKeyEvent(const SDL_KeyboardEvent& event);
    // Marks the key table and the activation for comparison with the X
    // server once every event read so far has been translated.
    // `mayDeactivate`: the change may have taken the window's focus or shown
    // state away (SDL's own, settled focus-out, minimise or hide); other
    // changes only ever make the window active.
    void syncWithServerSoon(bool mayDeactivate);
    void syncWithServer();
    void syncKeys(WindowRecord& window, bool focused);
    void syncActivation(WindowRecord& window, bool focused, bool mayDeactivate);
    bool serverShowsFocus(const WindowRecord& window);
    bool serverShowsIconic(const WindowRecord& window);
    bool serverShowsViewable(const WindowRecord& window);
    WindowRecord* recordFor(WindowHandle handle);
    WindowRecord* recordForSdlId(Uint32 id);
    WindowRecord* recordForDC(DeviceContext dc);

    // --- sdl_window.cpp: windows, geometry and the window manager --------
    SDL_Window* createSdlWindow(const WindowRecord& window, VisualID visual);
    void attachSdlWindow(WindowRecord& window, SDL_Window* sdl);
    void releaseRetiredDrawable();
    void applyGeometry(WindowRecord& window);
    void applyDecorations(WindowRecord& window);
    void applyTopmost(WindowRecord& window, bool topmost);
    void reportSizeIfChanged(WindowRecord& window);
    // No longer minimised: SIZE_RESTORED with the client area it had.
    void restoredSize(WindowRecord& window);
    FrameExtents frameFor(WindowRecord* window, std::uint32_t style);
    bool readFrameExtents(const WindowRecord& window, FrameExtents& frame);
    bool windowManagerRunning();
    void screenSize(int& width, int& height, bool moveOrigin = false);
    void postDisplayChange();
    void giveFocus(WindowRecord& window);
    Atom atom(const char* name);

    // --- glx_context.cpp ---------------------------------------------------
    bool loadFormats();
    int formatIndexOf(GLXFBConfig config);
    static const char* getExtensionsStringAdapter(DeviceContext dc);
    static int choosePixelFormatAdapter(DeviceContext dc, const int* intAttributes, const float* floatAttributes,
                                        unsigned maxFormats, int* formats, unsigned* formatCount);
    static int swapIntervalAdapter(int interval);
    int choosePixelFormatARB(const int* intAttributes, unsigned maxFormats, int* formats, unsigned* formatCount);
    int swapInterval(int interval);

    // --- wayland_window.cpp: the same on a Wayland compositor ------------
    // False with *fallBack set: SDL chose X11 (the next driver named), and
    // the X11 start-up is to run instead.
    bool startWayland(const char** reason, bool* fallBack);
    bool translateWaylandWindowEvent(WindowRecord& window, const SDL_WindowEvent& event);
    void syncWithCompositor();
    void checkCompositor();
    bool waitOnCompositor(int wake);
    void waylandScreenSize(int& width, int& height);
    void applyWaylandGeometry(WindowRecord& window, bool popup);
    void readWaylandClientSize(WindowRecord& window);
    double waylandScale();
    void startWaylandScale();
    void stopWaylandScale();
    void followWaylandScale();
    void finishWaylandFullScreenLeave();
    SDL_Window* waylandSurfaceOf(wl_surface*& surface, int& x, int& y);

    // --- egl_context.cpp ----------------------------------------------------
    bool loadEglFormats();
    int chooseEglFormat(const PixelFormatDescriptor& descriptor);
    bool setEglFormat(WindowRecord& window, int format);
    void releaseEglSurface(WindowRecord& window);
    void resizeEglSurface(WindowRecord& window);
    void presentBlankFrame(WindowRecord& window);
    RenderContext createEglContext(WindowRecord& window);
    bool makeEglCurrent(DeviceContext dc, RenderContext context);
    void* eglEntryPoint(const char* name);
    int chooseEglFormatsARB(const int* intAttributes, unsigned maxFormats, int* formats, unsigned* formatCount);
    int setEglSwapInterval(int interval);
    void shutdownEgl();

    static SdlPlatform* s_instance;

    // Wayland in place of X11: SDL's Wayland driver is the one running.
    bool wayland_ = false;
    wl_display* wlDisplay_ = nullptr;  // SDL's own connection
    class WaylandScale* outputScale_ = nullptr;  // the compositor's scales (wayland_scale.h)
    EGLDisplay eglDisplay_ = EGL_NO_DISPLAY;
    std::vector<EGLConfig> eglFormats_;        // index + 1 is the pixel format number

    bool initialized_ = false;
    std::string failureReason_;
    // The start failed on the desktop the user chose, and an X server is
    // named: a message box may still be shown there (see messageBox).
    bool boxOnX11_ = false;
    Display* display_ = nullptr;  // SDL's own connection
    int screen_ = 0;

    model::Win32Model model_{*this, 0x100};
    FrameExtents lastDecoratedFrame_;  // any window's, for adjustWindowRect

    // Keys found held when the focus came back, which SDL does not know are
    // down (it re-reports only modifiers): their releases are taken from the
    // X events themselves.
    struct HeldKey {
        unsigned keycode = 0;
        VirtualKey key;
        WindowHandle window = 0;
    };
    std::vector<HeldKey> heldKeys_;
    bool syncPending_ = false;
    bool syncMayDeactivate_ = false;

    std::vector<GLXFBConfig> formats_;  // index + 1 is the pixel format number
    bool formatsLoaded_ = false;
    std::map<RenderContext, ContextRecord> contexts_;
    RenderContext nextContext_ = 0x1;
    RenderContext currentContext_ = 0;
    DeviceContext currentDC_ = 0;
    // A destroyed window's X window while the context is still current on
    // it (see destroyWindow).
    SDL_Window* retiredDrawable_ = nullptr;

    int logPixelsY_ = -1;  // read once
    // The X windows of the program's that others destroyed, the latest few.
    unsigned long goneWindows_[8] = {};
    unsigned goneCount_ = 0;
    void noteGoneWindow(unsigned long id) { goneWindows_[goneCount_++ % 8] = id; }
    // The primary monitor's top-left corner on the X screen: the program's
    // coordinates are relative to it (see screenSize).
    Display* screenEvents_ = nullptr;  // RandR's screen changes (see initialize)
    std::atomic<bool> screenEventsLost_{false};
    int randrEventBase_ = -1;
    int randrErrorBase_ = 0;
    int originX_ = 0;
    int originY_ = 0;
};

}  // namespace platform
