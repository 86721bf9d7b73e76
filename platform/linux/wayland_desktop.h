#pragma once
// The Wayland desktop under SDL: SDL's Wayland driver in the X server's
// place (wayland_window.cpp), and EGL for the GL context (egl_context.cpp).

#include "platform/linux/egl_context.h"
#include "platform/linux/sdl_platform.h"

struct wl_display;
struct wl_surface;

namespace platform {

class WaylandDesktop final : public SdlDesktop {
public:
    explicit WaylandDesktop(SdlPlatform& sdl) : sdl_(sdl), model_(sdl.model_), egl_(sdl, *this) {}

    bool start(const char** reason, bool* fallBack) override { return startWayland(reason, fallBack); }
    void shutdown() override {
        stopWaylandScale();
        wlDisplay_ = nullptr;
    }
    GlBinding& gl() override { return egl_; }

    void eventsTranslated() override;
    bool translateWindowEvent(SdlWindowRecord& window, const SDL_WindowEvent& event) override {
        return translateWaylandWindowEvent(window, event);
    }
    bool waitForEvents() override;

    // On Wayland the client area is in the output's real pixels (see
    // readWaylandClientSize), and SDL's sizes in the compositor's units.
    std::uint32_t windowFlags() override { return SDL_WINDOW_ALLOW_HIGHDPI; }
    void attach(SdlWindowRecord& window) override { applyGeometry(window); }
    void applyGeometry(SdlWindowRecord& window) override;
    // frameFor: none, the default; a Wayland client learns nothing of the
    // frame round it (if any).
    // A Wayland surface is mapped with its first frame (see egl_context.cpp).
    void shown(SdlWindowRecord& window) override { egl_.presentBlankFrame(window); }
    void hiding(SdlWindowRecord& window) override;
    bool windowManagerRunning() override { return true; }  // the compositor

    void screenSize(int& width, int& height, bool) override { waylandScreenSize(width, height); }
    // Wayland's counterpart of a per-monitor DPI: the output's scale.
    int logPixelsY() override;
    // The one DISPLAY names, if any (SDL's box may show there, through
    // XWayland).
    const char* boxWatchDisplay() override { return ""; }

    wl_display* display() const { return wlDisplay_; }
    // Ends the program when the compositor has gone.
    void checkCompositor();

private:
    using WindowRecord = SdlWindowRecord;

    // False with *fallBack set: SDL chose X11 (the next driver named), and
    // the X11 start-up is to run instead.
    bool startWayland(const char** reason, bool* fallBack);
    bool translateWaylandWindowEvent(WindowRecord& window, const SDL_WindowEvent& event);
    void syncWithCompositor();
    // Keys SDL's table has up that the model still holds, released to the
    // window activated now.
    void releaseKeysSdlDoesNotHold(WindowHandle handle);
    bool waitOnCompositor(int wake);
    void waylandScreenSize(int& width, int& height);
    void applyWaylandGeometry(WindowRecord& window, bool popup);
    void readWaylandClientSize(WindowRecord& window);
    double waylandScale();
    void startWaylandScale();
    void stopWaylandScale();
    // What the compositor said of the scales since the last pump, followed.
    void followWaylandScale();
    void finishWaylandFullScreenLeave();
    SDL_Window* waylandSurfaceOf(wl_surface*& surface, int& x, int& y);

    SdlPlatform& sdl_;
    model::Win32Model& model_;
    EglBinding egl_;
    wl_display* wlDisplay_ = nullptr;  // SDL's own connection
    class WaylandScale* outputScale_ = nullptr;  // the compositor's scales (wayland_scale.h)
};

}  // namespace platform
