// The Wayland desktop: SDL's Wayland driver in the X server's place. The
// message model is the same; what Wayland does not allow changes how it is
// fed:
//   - the compositor places every window: a window's position is kept as
//     asked, and nothing else reads it;
//   - a client is told nothing of being minimised: the keyboard focus alone
//     says whether the window is active, and its return restores a window
//     the program minimised;
//   - sizes are in the output's real pixels, SDL's in the compositor's
//     units, which the output's scale divides (the client area and the
//     screen are reported in pixels, the font's resolution is 96 times the
//     scale);
//   - a fixed size is asked for with equal minimum and maximum sizes, which
//     makes a tiling compositor float the window; a size imposed anyway
//     is reported like any other.

#include "platform/linux/wayland_desktop.h"
#include "platform/linux/wayland_scale.h"
#include "platform/posix/posix.h"

#include <SDL_syswm.h>
#include <wayland-client-core.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The desktop entry's id, which a compositor matches its window to.
constexpr const char* APP_ID = "org.tarnwick.Tarnwick";

char g_compositorName[256] = "";

// libwayland's own complaints while SDL looks for a compositor (no runtime
// directory, no socket) are said in the program's words by the caller;
// later ones, about a running connection, go to standard error as they
// would without this handler.
bool g_lookingForCompositor = false;
void libwaylandLog(const char* format, va_list arguments) {
    if (g_lookingForCompositor) return;
    std::vfprintf(stderr, format, arguments);
}

}  // namespace

bool WaylandDesktop::startWayland(const char** reason, bool* fallBack) {
    *fallBack = false;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::snprintf(g_compositorName, sizeof g_compositorName, "%s", name != nullptr && name[0] != '\0' ? name : "wayland-0");
    // SDL 2.26 takes the app_id from this variable when its Wayland driver
    // starts (else from the executable's name); a user's own setting stays.
    const bool ownAppId = std::getenv("SDL_VIDEO_X11_WMCLASS") == nullptr;
    if (ownAppId) setenv("SDL_VIDEO_X11_WMCLASS", APP_ID, 1);

    auto failed = [&](const std::string& why) {
        sdl_.failureReason_ = why;
        if (reason) *reason = sdl_.failureReason_.c_str();
        return false;
    };
    wl_log_set_handler_client(libwaylandLog);
    g_lookingForCompositor = true;
    const bool started = startSdlVideo();
    g_lookingForCompositor = false;
    if (ownAppId) unsetenv("SDL_VIDEO_X11_WMCLASS");  // not for the X11 driver, nor for child processes
    if (!started) {
        // No compositor where the user sent the program; an X server may
        // still show the error box, which is not the program's window.
        const char* x11 = std::getenv("DISPLAY");
        sdl_.boxOnX11_ = x11 != nullptr && x11[0] != '\0';
        return failed(std::string("cannot start the video subsystem on display ") + g_compositorName + ": " +
                      SDL_GetError());
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "wayland") != 0) {
        // The compositor could not be reached and SDL went on to the next
        // driver named: X11 takes over, from the start.
        SDL_Quit();
        *fallBack = true;
        return false;
    }

    // SDL's connection, which only a window's system information gives: a
    // hidden one, gone again before the main window exists.
    SDL_Window* scout = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (scout == nullptr || !SDL_GetWindowWMInfo(scout, &info) || info.subsystem != SDL_SYSWM_WAYLAND) {
        const std::string why = std::string("cannot reach the Wayland display ") + g_compositorName +
                                " through SDL: " + SDL_GetError();
        if (scout) SDL_DestroyWindow(scout);
        SDL_Quit();
        return failed(why);
    }
    wlDisplay_ = info.info.wl.display;
    SDL_DestroyWindow(scout);
    startWaylandScale();

    SDL_StopTextInput();
    return true;
}

// The compositor crashed or quit: nothing drawn or kept on it is left to
// save, and every further call would only meet the closed connection.
void WaylandDesktop::checkCompositor() {
    if (wlDisplay_ == nullptr || wl_display_get_error(wlDisplay_) == 0) return;
    std::fprintf(stderr, "Tarnwick: lost the connection to the display %s (the Wayland compositor has gone away)\n",
                 g_compositorName);
    std::fflush(stderr);
    _exit(1);
}

// Sleeps in poll on the compositor's connection and on the wake-up pipe
// (-1: none); true when the pipe woke it. SDL has read and dispatched what
// had arrived when the caller pumped its events just before.
bool WaylandDesktop::waitOnCompositor(int wake) {
    if (wl_display_flush(wlDisplay_) < 0 && errno != EAGAIN) {
        // The connection is gone; the next pump reports it.
        checkCompositor();
    }
    pollfd watched[2] = {{wl_display_get_fd(wlDisplay_), POLLIN, 0}, {wake, POLLIN, 0}};
    const nfds_t count = wake >= 0 ? 2 : 1;
    if (poll(watched, count, -1) < 0 && errno != EINTR) return false;
    return count == 2 && (watched[1].revents & POLLIN) != 0;
}

void WaylandDesktop::startWaylandScale() {
    outputScale_ = new WaylandScale;
    // The fractional-scale protocol allows one object per surface: an SDL
    // that binds it itself (a release after 2.26) is left to it.
    SDL_version linked{};
    SDL_GetVersion(&linked);
    const bool ownFractional = SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) < SDL_VERSIONNUM(2, 27, 0);
    if (!outputScale_->start(wlDisplay_, ownFractional)) stopWaylandScale();
}

void WaylandDesktop::stopWaylandScale() {
    delete outputScale_;
    outputScale_ = nullptr;
}

// The program's first window with an SDL window, with its surface and the
// logical top-left corner of the output SDL has it on (null: none yet).
SDL_Window* WaylandDesktop::waylandSurfaceOf(wl_surface*& surface, int& x, int& y) {
    surface = nullptr;
    x = y = 0;
    for (const auto& entry : model_.windows()) {
        SDL_Window* sdl = static_cast<const WindowRecord&>(*entry.second).sdl;
        if (sdl == nullptr) continue;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_WAYLAND) surface = info.info.wl.surface;
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(sdl)), &bounds) == 0) {
            x = bounds.x;
            y = bounds.y;
        }
        return sdl;
    }
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) == 0) {
        x = bounds.x;
        y = bounds.y;
    }
    return nullptr;
}

// The compositor's word for the window's scale (see wayland_scale.h).
double WaylandDesktop::waylandScale() {
    if (outputScale_ == nullptr) return 1.0;
    wl_surface* surface = nullptr;
    int x = 0, y = 0;
    SDL_Window* sdl = waylandSurfaceOf(surface, x, y);
    return outputScale_->scaleFor(sdl != nullptr ? SDL_GetWindowID(sdl) : 0, surface, x, y);
}

// What the compositor said since the last pump: a new scale (the output's
// changed, the window is on another output, or the compositor prefers
// another for it) is followed as a size change SDL reports would be.
void WaylandDesktop::followWaylandScale() {
    if (outputScale_ == nullptr) return;
    std::vector<Uint32> live;
    std::vector<WindowHandle> shown;
    for (const auto& entry : model_.windows()) {
        const auto& window = static_cast<const WindowRecord&>(*entry.second);
        if (window.sdl == nullptr) continue;
        live.push_back(SDL_GetWindowID(window.sdl));
        if (!window.destroyed && window.visible) shown.push_back(entry.first);
    }
    outputScale_->keepOnly(live);
    if (!outputScale_->dispatch()) return;
    for (WindowHandle handle : shown) {
        if (WindowRecord* window = sdl_.recordFor(handle)) readWaylandClientSize(*window);
    }
}

// The output in real pixels: its mode, as the compositor gives it; else
// SDL's size in the compositor's units, times the scale.
void WaylandDesktop::waylandScreenSize(int& width, int& height) {
    width = height = 0;
    wl_surface* surface = nullptr;
    int x = 0, y = 0;
    SDL_Window* sdl = waylandSurfaceOf(surface, x, y);
    if (outputScale_ != nullptr && outputScale_->modeFor(x, y, width, height)) return;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(sdl != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(sdl)) : 0, &mode) != 0) return;
    const double scale = waylandScale();
    width = static_cast<int>(std::lround(mode.w * scale));
    height = static_cast<int>(std::lround(mode.h * scale));
}

// A popup window that covers the screen is full screen, as the compositor
// has it; any other gets its client size, pinned where the style has no
// sizing border.
//
// A full-screen window given back its frame (a style change that keeps the
// size) waits, as full screen, for the size and place that come next: a
// windowed state of the screen's size in between would be one more
// configuration for the compositor to place (mutter puts such a window at
// the screen's corner, and the old place is lost). The size is set while
// SDL still has the window full screen, where SDL keeps it as the windowed
// size, so leaving full screen goes straight to it. Nothing following, the
// next pump leaves full screen at the size there is (see
// finishWaylandFullScreenLeave).
void WaylandDesktop::applyWaylandGeometry(WindowRecord& window, bool popup) {
    if (window.sdl == nullptr) return;
    const int width = std::max(1, window.client.right - window.client.left);
    const int height = std::max(1, window.client.bottom - window.client.top);
    int screenWidth = 0, screenHeight = 0;
    waylandScreenSize(screenWidth, screenHeight);
    const bool fullScreen = (SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_FULLSCREEN) != 0;
    const bool coversScreen = screenWidth > 0 && width >= screenWidth && height >= screenHeight;
    if (popup && coversScreen) {
        window.leavingFullScreen = false;
        if (!fullScreen) SDL_SetWindowFullscreen(window.sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    if (fullScreen && coversScreen && !window.leavingFullScreen) {
        window.leavingFullScreen = true;
        return;
    }
    window.leavingFullScreen = false;
    const double scale = waylandScale();
    const int units = std::max(1, static_cast<int>(std::lround(width / scale)));
    const int rows = std::max(1, static_cast<int>(std::lround(height / scale)));
    if ((window.frameStyle & WS_THICKFRAME) == 0) {
        // SDL refuses a maximum below the minimum and the reverse: the
        // bound that moves away from the other goes first.
        int minimumWidth = 0, minimumHeight = 0;
        SDL_GetWindowMinimumSize(window.sdl, &minimumWidth, &minimumHeight);
        if (units < minimumWidth || rows < minimumHeight) {
            SDL_SetWindowMinimumSize(window.sdl, units, rows);
            SDL_SetWindowMaximumSize(window.sdl, units, rows);
        } else {
            SDL_SetWindowMaximumSize(window.sdl, units, rows);
            SDL_SetWindowMinimumSize(window.sdl, units, rows);
        }
    }
    SDL_SetWindowSize(window.sdl, units, rows);
    if (fullScreen) SDL_SetWindowFullscreen(window.sdl, 0);
}

// A frame given back with nothing after it in the same turn of the loop:
// the window leaves full screen at the size it has.
void WaylandDesktop::finishWaylandFullScreenLeave() {
    std::vector<WindowHandle> leaving;
    for (const auto& entry : model_.windows()) {
        const auto& window = static_cast<const WindowRecord&>(*entry.second);
        if (window.leavingFullScreen && !window.destroyed && window.sdl != nullptr) leaving.push_back(entry.first);
    }
    for (WindowHandle handle : leaving) {
        WindowRecord* window = sdl_.recordFor(handle);
        if (window == nullptr) continue;
        applyWaylandGeometry(*window, false);
        if ((window = sdl_.recordFor(handle)) != nullptr) readWaylandClientSize(*window);
    }
}

// The size the compositor gave the window, in real pixels; the EGL surface
// follows it, and so does the program, through WM_SIZE.
void WaylandDesktop::readWaylandClientSize(WindowRecord& window) {
    if (window.sdl == nullptr || window.minimized) return;
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window.sdl, &width, &height);
    if (width <= 0 || height <= 0) return;
    window.client.right = window.client.left + width;
    window.client.bottom = window.client.top + height;
    egl_.resizeSurface(window);
    // A new scale (the output's changed, or the window is on another
    // output): the new resolution, with the window's rectangle as the one
    // suggested, as Windows tells a program aware of each monitor's DPI.
    // SDL takes a new scale at its own pace, after the compositor has told
    // it: until its pixels are its units at that scale (as it rounds them),
    // the rectangle would be the old scale's, and the change waits.
    const double scale = waylandScale();
    int units = 0, rows = 0;
    SDL_GetWindowSize(window.sdl, &units, &rows);
    const bool settled = std::fabs(units * scale - width) <= 1.0 && std::fabs(rows * scale - height) <= 1.0;
    const int dotsPerInch = static_cast<int>(std::lround(96.0 * scale));
    if (settled && sdl_.logPixelsY_ > 0 && dotsPerInch != sdl_.logPixelsY_) {
        sdl_.logPixelsY_ = dotsPerInch;
        const WindowHandle handle = window.handle;
        Rect suggested;
        sdl_.getWindowRect(handle, suggested);
        model_.send(handle, WM_DPICHANGED, makeWParam(static_cast<std::uint32_t>(dotsPerInch), static_cast<std::uint32_t>(dotsPerInch)),
             reinterpret_cast<LParam>(&suggested));
        if (WindowRecord* still = sdl_.recordFor(handle)) sdl_.reportSizeIfChanged(*still);
        return;
    }
    sdl_.reportSizeIfChanged(window);
}

bool WaylandDesktop::translateWaylandWindowEvent(WindowRecord& window, const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_MOVED:
        return true;  // the compositor's coordinates are its own
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        // The event's size is in the compositor's units, and a new scale
        // changes the pixels without it.
        readWaylandClientSize(window);
        return true;
    default:
        return false;
    }
}

// Activation is the keyboard focus, read from SDL once the events so far
// are translated. A window the program minimised that gets the focus back
// has been restored: the compositor says nothing else of it.
void WaylandDesktop::syncWithCompositor() {
    sdl_.syncPending_ = false;
    sdl_.syncMayDeactivate_ = false;
    SDL_Window* focus = SDL_GetKeyboardFocus();
    std::vector<WindowHandle> shown;
    for (const auto& entry : model_.windows()) {
        const auto& window = static_cast<const WindowRecord&>(*entry.second);
        if (!window.destroyed && window.visible && window.sdl != nullptr) shown.push_back(entry.first);
    }
    for (WindowHandle handle : shown) {
        WindowRecord* window = sdl_.recordFor(handle);
        if (window == nullptr) continue;
        const bool focused = window->sdl == focus;
        if (focused && window->minimized) {
            sdl_.restoredSize(*window);
            window = sdl_.recordFor(handle);
            if (window == nullptr) continue;
            readWaylandClientSize(*window);
        }
        window = sdl_.recordFor(handle);
        if (window == nullptr) continue;
        if (focused && model_.active() != handle) {
            model_.activate(handle);
            releaseKeysSdlDoesNotHold(handle);
        } else if (!focused && model_.active() == handle) {
            model_.deactivate(handle);
        }
    }
}

// A key released while no live window of the program had the keyboard (the
// window it went to destroyed in the meantime) reached no window: SDL's own
// table, emptied when the focus left, says it is up. As Windows brings a
// thread's key state up to date when one of its windows is activated, the
// release is reported to the window activated now.
void WaylandDesktop::releaseKeysSdlDoesNotHold(WindowHandle handle) {
    int count = 0;
    const Uint8* pressed = SDL_GetKeyboardState(&count);
    bool held[256] = {};
    for (int scancode = 0; scancode < count; ++scancode) {
        if (!pressed[scancode]) continue;
        SDL_Keysym keysym{};
        keysym.scancode = static_cast<SDL_Scancode>(scancode);
        keysym.sym = SDL_GetKeyFromScancode(keysym.scancode);
        const VirtualKey key = virtualKeyFor(keysym);
        if (key.vk != 0) held[model::sidedCode(key)] = true;
    }
    for (int code = 1; code < 256; ++code) {
        if (code == VK_SHIFT || code == VK_CONTROL || code == VK_MENU) continue;  // follow their sides
        if (held[code] || !model_.queuedKeys().held(code)) continue;
        VirtualKey key = model_.postedAs(code);
        if (key.vk == 0) key = model::keyFor(code);
        model_.postKey(handle, key, false, false);
    }
}

// --- The desktop's hooks ------------------------------------------------------------

void WaylandDesktop::eventsTranslated() {
    checkCompositor();
    followWaylandScale();
    finishWaylandFullScreenLeave();
    if (sdl_.syncPending_) syncWithCompositor();
}

bool WaylandDesktop::waitForEvents() {
    if (!waitOnCompositor(posix::wakeDescriptor())) return false;
    posix::drainWakeDescriptor();
    return true;
}

void WaylandDesktop::applyGeometry(SdlWindowRecord& window) {
    applyWaylandGeometry(window, !isDecorated(window.frameStyle));
}

// A raise asks the compositor for an activation token, and SDL hands the
// token back with the window's surface once it comes, whether or not the
// window has been hidden meanwhile. A surface whose toplevel is gone in that
// request crashes sway 1.7: the round trip lets the token come, and the
// activation go, while the window still has its toplevel. The EGL surface is
// renewed for the window's next showing.
void WaylandDesktop::hiding(SdlWindowRecord& window) {
    if (wl_display_roundtrip(wlDisplay_) < 0) checkCompositor();
    egl_.renewSurface(window);
}

int WaylandDesktop::logPixelsY() { return static_cast<int>(std::lround(96.0 * waylandScale())); }

}  // namespace platform
