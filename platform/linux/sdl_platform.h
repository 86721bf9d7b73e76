#pragma once
// The real backend on Linux: SDL2's video subsystem for windows, events,
// keys and the message box (SdlPlatform, the sdl_*.cpp files), over one of
// two desktops, chosen once when the backend starts:
//   - X11 (X11Desktop, x11_desktop.h and x11_*.cpp): Xlib where the window
//     manager has to be spoken to directly (geometry hints, frame extents,
//     decorations, stacking state, focus), RandR for the screens, the X
//     server's own word on focus and keys, and GLX for the GL context
//     (glx_context.h/.cpp);
//   - Wayland (WaylandDesktop, wayland_desktop.h and wayland_*.cpp): SDL's
//     Wayland driver in the X server's place, the compositor's focus and
//     scale, and EGL for the GL context (egl_context.h/.cpp).
// The GL binding is a seam of its own (gl_binding.h); each desktop has one.
//
// The Win32 rules themselves (classes, window records, the queue, sending,
// activation, size reports, the key table, DefWindowProc) are the shared
// model's (platform/model/): this backend translates desktop and SDL events
// into calls on it.
//
// Included by platform/linux/ and by bench/perf_startup.cpp, which derives
// a backend from SdlPlatform.

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/linux/gl_binding.h"
#include "platform/model/win32_model.h"

struct wl_egl_window;

namespace platform {

// Frame thickness on each side, in pixels.
using FrameExtents = model::FrameInsets;

// The model's record of a window, with what the desktop holds for it.
struct SdlWindowRecord : model::Win32Model::Window {
    SDL_Window* sdl = nullptr;
    // The client area in screen coordinates: what was last asked for,
    // corrected by what the desktop reports afterwards.
    Rect client;
    int pixelFormat = 0;

    // On X11: the X window under the SDL window (an XID).
    unsigned long xwindow = 0;
    // The frame the window manager drew while the window was decorated;
    // kept so that a window becoming decorated again is placed by it
    // before the window manager has redrawn the frame.
    FrameExtents decoratedFrame;
    bool xwindowGone = false;  // destroyed by someone else

    // With EGL: the surface over SDL's wl_surface, once the pixel format is
    // set (an EGLSurface).
    wl_egl_window* eglWindow = nullptr;
    void* eglSurface = nullptr;
    bool presented = false;  // a frame has been presented since it was shown
    // Wayland: full screen, its frame given back, waiting for its windowed
    // size (see WaylandDesktop::applyWaylandGeometry).
    bool leavingFullScreen = false;
};

// A key event's Windows key (vk 0: a key the system has no code for), with
// the PC scan code and extended-key flag that go into the key message's
// lParam so that dispatch can tell left from right modifiers.
using VirtualKey = model::VirtualKey;
VirtualKey virtualKeyFor(const SDL_Keysym& key);
// The same for an X key symbol (the unshifted symbol of a key code).
VirtualKey virtualKeyForKeysym(unsigned long keysym);

// A style that gets a frame from the window manager.
bool isDecorated(std::uint32_t style);

// SDL_Init(SDL_INIT_VIDEO) without what the program never uses (the start
// of a message bus where there is none); true on success.
bool startSdlVideo();

// What differs between the two desktops. SdlPlatform calls these where the
// desktop decides; each desktop works on the platform's records and model.
class SdlDesktop {
public:
    virtual ~SdlDesktop() = default;

    // --- Start and end ------------------------------------------------------
    // Starts SDL's video on this desktop, with SDL's hints already set. False
    // with *reason set on failure; or with *fallBack set where SDL chose
    // another driver, whose desktop is then to start instead.
    virtual bool start(const char** reason, bool* fallBack) = 0;
    // After the windows are destroyed, before SDL ends.
    virtual void shutdown() = 0;
    virtual GlBinding& gl() = 0;

    // --- Events -------------------------------------------------------------
    // Before SDL's events are read, and after they all are translated.
    virtual void readOwnEvents() {}
    virtual void eventsTranslated() = 0;
    // A window event the desktop handles itself; false: the platform does.
    virtual bool translateWindowEvent(SdlWindowRecord& window, const SDL_WindowEvent& event) = 0;
    // SDL_SYSWMEVENT: the window system's own event.
    virtual void translateSystemEvent(const SDL_Event& event) { (void)event; }
    // Sleeps until the desktop has events or the wake-up pipe is written;
    // true when the wait is to end with nothing queued.
    virtual bool waitForEvents() = 0;

    // --- Windows ------------------------------------------------------------
    // SDL's flags for every window of the program.
    virtual std::uint32_t windowFlags() { return 0; }
    // A new SDL window, in the record: the desktop's own hold on it, the
    // frame and the geometry.
    virtual void attach(SdlWindowRecord& window) = 0;
    virtual void applyGeometry(SdlWindowRecord& window) = 0;
    virtual void applyDecorations(SdlWindowRecord& window) { (void)window; }
    // The frame round a window of this style (see x11_window.cpp).
    virtual FrameExtents frameFor(SdlWindowRecord* window, std::uint32_t style) {
        (void)window;
        (void)style;
        return FrameExtents{};
    }
    // The window has just been shown; it is about to be hidden or
    // destroyed.
    virtual void shown(SdlWindowRecord& window) { (void)window; }
    virtual void hiding(SdlWindowRecord& window) { (void)window; }
    virtual bool windowManagerRunning() = 0;
    // What the program does itself where no window manager runs (never
    // called where one does): raise, lower, give the focus.
    virtual void raiseUnmanaged(SdlWindowRecord& window) { (void)window; }
    virtual void lowerUnmanaged(SdlWindowRecord& window) { (void)window; }
    virtual void focusUnmanaged(SdlWindowRecord& window) { (void)window; }

    // --- Screen -------------------------------------------------------------
    // The primary screen's size in pixels; `moveOrigin`: the program's
    // coordinates follow its top-left corner from now on.
    virtual void screenSize(int& width, int& height, bool moveOrigin) = 0;
    // The font's resolution; asked at most once, also before start.
    virtual int logPixelsY() = 0;
    // The X display on which the message box's watch looks for the box.
    virtual const char* boxWatchDisplay() = 0;
};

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
    bool canChooseFormatsWithoutContext() override;

    void setInterruptHandler(void (*onInterrupt)()) override;

    static SdlPlatform* instance() { return s_instance; }

    std::int64_t queryPerformanceFrequency() override;
    std::int64_t queryPerformanceCounter() override;
    bool getProcessAffinityMask(std::uint64_t& processMask, std::uint64_t& systemMask) override;
    std::uint64_t setThreadAffinityMask(std::uint64_t mask) override;
    bool getVersion(OsVersion& version) override;

private:
    // The desktops and the GL bindings work on the records and the model.
    friend class X11Desktop;
    friend class WaylandDesktop;
    friend class GlxBinding;
    friend class EglBinding;

    using WindowRecord = SdlWindowRecord;

    struct ContextRecord {
        NativeContext native = nullptr;
        int format = 0;
    };

    GlBinding& gl() { return desktop_->gl(); }

    // --- sdl_messages.cpp: the pump and the wait ---------------------------
    void pumpEvents();

    // --- sdl_events.cpp: SDL's events translated ---------------------------
    void translateEvent(const SDL_Event& event);
    void translateWindowEvent(WindowRecord& window, const SDL_WindowEvent& event);
    void translateKeyEvent(const SDL_KeyboardEvent& event);
    // Marks the key table and the activation for comparison with the
    // desktop's own state once every event read so far has been translated.
    // `mayDeactivate`: the change may have taken the window's focus or shown
    // state away (SDL's own, settled focus-out, minimise or hide); other
    // changes only ever make the window active.
    void syncWithServerSoon(bool mayDeactivate);

    // --- sdl_platform.cpp: records ------------------------------------------
    WindowRecord* recordFor(WindowHandle handle);
    WindowRecord* recordForSdlId(Uint32 id);
    WindowRecord* recordForDC(DeviceContext dc);

    // --- sdl_window.cpp: windows and geometry ------------------------------
    SDL_Window* createSdlWindow(const WindowRecord& window, unsigned long visual);
    void attachSdlWindow(WindowRecord& window, SDL_Window* sdl);
    void releaseRetiredDrawable();
    void applyGeometry(WindowRecord& window) { desktop_->applyGeometry(window); }
    void applyDecorations(WindowRecord& window) { desktop_->applyDecorations(window); }
    void applyTopmost(WindowRecord& window, bool topmost);
    void reportSizeIfChanged(WindowRecord& window);
    // No longer minimised: SIZE_RESTORED with the client area it had.
    void restoredSize(WindowRecord& window);
    FrameExtents frameFor(WindowRecord* window, std::uint32_t style) { return desktop_->frameFor(window, style); }
    bool windowManagerRunning() { return desktop_->windowManagerRunning(); }
    void giveFocus(WindowRecord& window);

    // --- sdl_gl.cpp: the binding's entry points as WGL's ------------------
    static const char* getExtensionsStringAdapter(DeviceContext dc);
    static int choosePixelFormatAdapter(DeviceContext dc, const int* intAttributes, const float* floatAttributes,
                                        unsigned maxFormats, int* formats, unsigned* formatCount);
    static int swapIntervalAdapter(int interval);
    int choosePixelFormatARB(const int* intAttributes, unsigned maxFormats, int* formats, unsigned* formatCount);
    int swapInterval(int interval);

    static SdlPlatform* s_instance;

    // The X11 desktop lives as long as the platform (it answers before any
    // start too); the Wayland one from a start that chooses it to the
    // shut-down. `desktop_` is the one in use.
    std::unique_ptr<SdlDesktop> x11Desktop_;
    std::unique_ptr<SdlDesktop> waylandDesktop_;
    SdlDesktop* desktop_ = nullptr;

    bool initialized_ = false;
    std::string failureReason_;
    // The start failed on the desktop the user chose, and an X server is
    // named: a message box may still be shown there (see messageBox).
    bool boxOnX11_ = false;

    model::Win32Model model_{*this, 0x100};

    // Keys found held when the focus came back, which SDL does not know are
    // down (it re-reports only modifiers): their releases are taken from the
    // X events themselves (see x11_sync.cpp).
    struct HeldKey {
        unsigned keycode = 0;
        VirtualKey key;
        WindowHandle window = 0;
    };
    std::vector<HeldKey> heldKeys_;
    bool syncPending_ = false;
    bool syncMayDeactivate_ = false;

    std::map<RenderContext, ContextRecord> contexts_;
    RenderContext nextContext_ = 0x1;
    RenderContext currentContext_ = 0;
    DeviceContext currentDC_ = 0;
    // A destroyed window's SDL window while the context is still current on
    // it (see destroyWindow).
    SDL_Window* retiredDrawable_ = nullptr;

    int logPixelsY_ = -1;  // read once
    // The primary monitor's top-left corner on the desktop's screen: the
    // program's coordinates are relative to it (see X11Desktop::screenSize).
    int originX_ = 0;
    int originY_ = 0;
};

}  // namespace platform
