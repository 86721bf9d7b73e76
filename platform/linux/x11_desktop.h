#pragma once
// The X11 desktop under SDL: SDL's X11 driver, and Xlib on SDL's own
// connection where the window manager has to be spoken to directly. Its
// files, one job each:
//   x11_start.cpp    connecting to the X server, and letting it go;
//   x11_errors.cpp   the Xlib error and lost-connection policy;
//   x11_events.cpp   the X events SDL hands on, RandR's, and the wait;
//   x11_sync.cpp     the focus, the shown state and the keys re-read from
//                    the X server;
//   x11_window.cpp   the window manager: frames, hints, decorations, focus;
//   x11_screen.cpp   the screens (RandR) and the resolution (DPI);
// and GLX for the GL context (glx_context.cpp).

#include <X11/Xlib.h>

#include <atomic>
#include <string>

#include "platform/linux/glx_context.h"
#include "platform/linux/sdl_platform.h"

namespace platform {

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

// The Xlib error and lost-connection policy (x11_errors.cpp).
// The display's name, for the program's words and its other connections.
const char* xDisplayName();
// Names the display, then puts the policy in force on every connection.
void installXErrorPolicy(Display* display);
// The same before a connection of SDL's exists (an error box with no window
// behind it), for the display of this name.
void installXErrorPolicyFor(const char* displayName);
// A side connection (the screen's changes, the watch for the message box)
// that breaks does not end the program: `lost` is raised and the
// connection is left unused.
void keepGoingWithout(Display* display, std::atomic<bool>* lost);

class X11Desktop final : public SdlDesktop {
public:
    explicit X11Desktop(SdlPlatform& sdl);
    ~X11Desktop() override;

    bool start(const char** reason, bool* fallBack) override;
    void shutdown() override;
    GlBinding& gl() override { return glx_; }

    void readOwnEvents() override;
    void eventsTranslated() override;
    bool translateWindowEvent(SdlWindowRecord& window, const SDL_WindowEvent& event) override;
    void translateSystemEvent(const SDL_Event& event) override;
    bool waitForEvents() override;

    void attach(SdlWindowRecord& window) override;
    void applyGeometry(SdlWindowRecord& window) override;
    void applyDecorations(SdlWindowRecord& window) override;
    FrameExtents frameFor(SdlWindowRecord* window, std::uint32_t style) override;
    bool windowManagerRunning() override;
    void raiseUnmanaged(SdlWindowRecord& window) override;
    void lowerUnmanaged(SdlWindowRecord& window) override;
    void focusUnmanaged(SdlWindowRecord& window) override;

    void screenSize(int& width, int& height, bool moveOrigin) override;
    int logPixelsY() override;
    const char* boxWatchDisplay() override;

    // The platform's X11 desktop, for Xlib's handlers.
    static X11Desktop* instance() { return s_instance; }
    // The X id is, or was, one of the program's windows.
    bool ownsDrawable(unsigned long id) const;
    bool isMainConnection(const Display* display) const { return display == display_; }
    Display* display() const { return display_; }
    int screen() const { return screen_; }

private:
    using WindowRecord = SdlWindowRecord;

    // --- x11_sync.cpp -------------------------------------------------------
    void syncWithServer();
    void syncKeys(WindowRecord& window, bool focused);
    void syncActivation(WindowRecord& window, bool focused, bool mayDeactivate);
    bool serverShowsFocus(const WindowRecord& window);
    bool serverShowsIconic(const WindowRecord& window);
    bool serverShowsViewable(const WindowRecord& window);

    // --- x11_window.cpp -----------------------------------------------------
    bool readFrameExtents(const WindowRecord& window, FrameExtents& frame);
    Atom atom(const char* name);

    // --- x11_screen.cpp -----------------------------------------------------
    void postDisplayChange();

    static X11Desktop* s_instance;

    SdlPlatform& sdl_;
    model::Win32Model& model_;
    Display* display_ = nullptr;  // SDL's own connection
    int screen_ = 0;
    FrameExtents lastDecoratedFrame_;  // any window's, for adjustWindowRect

    // The X windows of the program's that others destroyed, the latest few.
    unsigned long goneWindows_[8] = {};
    unsigned goneCount_ = 0;
    void noteGoneWindow(unsigned long id) { goneWindows_[goneCount_++ % 8] = id; }
    Display* screenEvents_ = nullptr;  // RandR's screen changes (see start)
    std::atomic<bool> screenEventsLost_{false};
    int randrEventBase_ = -1;
    int randrErrorBase_ = 0;

    GlxBinding glx_;
};

}  // namespace platform
