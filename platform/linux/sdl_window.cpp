// The real backend's windows: styles, geometry and the window manager.
//
// Coordinates follow the Windows model: a window rectangle is the outer frame
// in screen coordinates, the client rectangle is (0, 0, width, height). On
// X11 the frame belongs to the window manager and is known only once it has
// drawn one (_NET_FRAME_EXTENTS), so the backend keeps the client area's
// screen position as the truth and derives the outer rectangle from the
// frame last reported. The window asks for StaticGravity, which tells the
// window manager that the positions it is given are the client area's own:
// the client lands exactly where asked, before and after mapping, whatever
// the frame turns out to be.

#include "platform/linux/sdl_platform.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>

namespace platform {

// --- X errors -------------------------------------------------------------------

namespace {
int g_xErrorCode = 0;

int recordXError(Display*, XErrorEvent* event) {
    g_xErrorCode = event->error_code;
    return 0;
}

// A style that gets a frame from the window manager.
bool isDecorated(std::uint32_t style) { return model::hasFrame(style); }
}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display), previous_(nullptr) {
    XSync(display_, False);
    g_xErrorCode = 0;
    previous_ = XSetErrorHandler(recordXError);
}

XErrorTrap::~XErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
}

bool XErrorTrap::failed() {
    XSync(display_, False);
    return g_xErrorCode != 0;
}

// --- Window manager --------------------------------------------------------------

Atom SdlPlatform::atom(const char* name) { return XInternAtom(display_, name, False); }

// An EWMH window manager names its check window on the root window and on
// the check window itself; a stale name left by one that has gone does not
// point back.
bool SdlPlatform::windowManagerRunning() {
    if (wayland_) return true;  // the compositor
    if (display_ == nullptr) return false;
    const Atom check = atom("_NET_SUPPORTING_WM_CHECK");
    auto readWindow = [&](::Window from, ::Window& result) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XErrorTrap trap(display_);
        const int status = XGetWindowProperty(display_, from, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                              &after, &data);
        const bool ok = !trap.failed() && status == Success && data != nullptr && count == 1 && format == 32;
        if (ok) result = static_cast<::Window>(reinterpret_cast<unsigned long*>(data)[0]);
        if (data) XFree(data);
        return ok;
    };
    ::Window first = 0, second = 0;
    if (!readWindow(RootWindow(display_, screen_), first)) return false;
    if (!readWindow(first, second)) return false;
    return first == second;
}

bool SdlPlatform::readFrameExtents(const WindowRecord& window, FrameExtents& frame) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display_, window.xwindow, atom("_NET_FRAME_EXTENTS"), 0, 4, False,
                                          XA_CARDINAL, &type, &format, &count, &after, &data);
    const bool ok = status == Success && data != nullptr && count == 4 && format == 32;
    if (ok) {
        const long* values = reinterpret_cast<long*>(data);
        frame = FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[2]), static_cast<int>(values[1]),
                             static_cast<int>(values[3])};
    }
    if (data) XFree(data);
    return ok;
}

// The frame round a window of this style: none for a popup; otherwise the
// one the window manager reports for the window, else the one it last
// reported for a decorated window (0 before any is known, and always 0
// without a window manager).
FrameExtents SdlPlatform::frameFor(WindowRecord* window, std::uint32_t style) {
    // A Wayland client learns nothing of the frame round it (if any).
    if (!isDecorated(style) || wayland_) return FrameExtents{};
    if (window != nullptr) {
        FrameExtents reported;
        if (window->visible && isDecorated(window->frameStyle) && readFrameExtents(*window, reported) &&
            !reported.empty()) {
            window->decoratedFrame = reported;
            lastDecoratedFrame_ = reported;
        }
        if (!window->decoratedFrame.empty()) return window->decoratedFrame;
    }
    return lastDecoratedFrame_;
}

// Where no window manager hands out the focus, showing a window gives it the
// focus itself, so that it is activated as on Windows.
void SdlPlatform::giveFocus(WindowRecord& window) {
    if (windowManagerRunning()) {  // always, on Wayland
        SDL_RaiseWindow(window.sdl);
        return;
    }
    XErrorTrap trap(display_);
    XRaiseWindow(display_, window.xwindow);
    XSetInputFocus(display_, window.xwindow, RevertToParent, CurrentTime);
    trap.failed();
}

// --- SDL windows -------------------------------------------------------------------

SDL_Window* SdlPlatform::createSdlWindow(const WindowRecord& window, VisualID visual) {
    char visualText[32] = "";
    if (visual != 0) std::snprintf(visualText, sizeof visualText, "0x%lx", static_cast<unsigned long>(visual));
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, visualText);

    Uint32 flags = SDL_WINDOW_HIDDEN;
    // On Wayland the client area is in the output's real pixels (see
    // readWaylandClientSize), and SDL's sizes in the compositor's units.
    if (wayland_) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (window.frameStyle & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (!isDecorated(window.frameStyle)) flags |= SDL_WINDOW_BORDERLESS;
    if (window.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    const int width = std::max(1, window.client.right - window.client.left);
    const int height = std::max(1, window.client.bottom - window.client.top);
    SDL_Window* sdl = SDL_CreateWindow(window.title.c_str(), window.client.left + originX_, window.client.top + originY_,
                                       width, height, flags);
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, "");
    return sdl;
}

void SdlPlatform::releaseRetiredDrawable() {
    if (retiredDrawable_ == nullptr) return;
    SDL_DestroyWindow(retiredDrawable_);
    retiredDrawable_ = nullptr;
}

void SdlPlatform::attachSdlWindow(WindowRecord& window, SDL_Window* sdl) {
    window.sdl = sdl;
    if (wayland_) {
        applyGeometry(window);
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    window.xwindow = SDL_GetWindowWMInfo(sdl, &info) ? info.info.x11.window : 0;
    if (window.xwindow != 0) {
        // The window manager's name for the window's kind: the program's
        // instance name and the window class.
        XClassHint* hint = XAllocClassHint();
        if (hint != nullptr) {
            std::string instance = "tarnwick";
            XClassHint present{};
            if (XGetClassHint(display_, window.xwindow, &present)) {
                if (present.res_name != nullptr && present.res_name[0] != '\0') instance = present.res_name;
                if (present.res_name) XFree(present.res_name);
                if (present.res_class) XFree(present.res_class);
            }
            hint->res_name = const_cast<char*>(instance.c_str());
            hint->res_class = const_cast<char*>(window.className.c_str());
            XSetClassHint(display_, window.xwindow, hint);
            XFree(hint);
        }
    }
    applyDecorations(window);
    applyGeometry(window);
}

void SdlPlatform::applyGeometry(WindowRecord& window) {
    if (wayland_) return applyWaylandGeometry(window, !isDecorated(window.frameStyle));
    if (window.xwindow == 0) return;
    const int width = std::max(1, window.client.right - window.client.left);
    const int height = std::max(1, window.client.bottom - window.client.top);
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr) {
        // User-specified position and size: the window manager places the
        // window where it is asked to, not where its placement policy would.
        hints->flags = USPosition | PPosition | USSize | PSize | PWinGravity;
        hints->x = window.client.left + originX_;
        hints->y = window.client.top + originY_;
        hints->width = width;
        hints->height = height;
        hints->win_gravity = StaticGravity;
        if ((window.frameStyle & WS_THICKFRAME) == 0) {  // fixed size
            hints->flags |= PMinSize | PMaxSize;
            hints->min_width = hints->max_width = width;
            hints->min_height = hints->max_height = height;
        }
        XSetWMNormalHints(display_, window.xwindow, hints);
        XFree(hints);
    }
    XMoveResizeWindow(display_, window.xwindow, window.client.left + originX_, window.client.top + originY_,
                      static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    XFlush(display_);
}

void SdlPlatform::applyDecorations(WindowRecord& window) {
    if (window.xwindow == 0) return;
    // The Motif hint is what window managers read for "no title bar, no
    // border"; EWMH has no property of its own for it.
    struct {
        unsigned long flags;
        unsigned long functions;
        unsigned long decorations;
        long inputMode;
        unsigned long status;
    } motif = {2 /* decorations field valid */, 0, isDecorated(window.frameStyle) ? 1ul : 0ul, 0, 0};
    if (isDecorated(window.frameStyle)) {
        // What the caption offers: moving, and the boxes the style has. No
        // maximise box and no sizing border: neither is offered.
        constexpr unsigned long MOVE = 4, RESIZE = 2, MINIMIZE = 8, MAXIMIZE = 16, CLOSE = 32;
        motif.flags |= 1; /* functions field valid */
        motif.functions = MOVE;
        if (window.frameStyle & WS_THICKFRAME) motif.functions |= RESIZE;
        if (window.frameStyle & WS_MINIMIZEBOX) motif.functions |= MINIMIZE;
        if (window.frameStyle & WS_MAXIMIZEBOX) motif.functions |= MAXIMIZE;
        if (window.frameStyle & WS_SYSMENU) motif.functions |= CLOSE;
    }
    const Atom property = atom("_MOTIF_WM_HINTS");
    XChangeProperty(display_, window.xwindow, property, property, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&motif), 5);
    XFlush(display_);
}

void SdlPlatform::applyTopmost(WindowRecord& window, bool topmost) {
    window.topmost = topmost;
    if (window.sdl == nullptr) return;
    // _NET_WM_STATE_ABOVE: a message to the window manager once mapped, the
    // window's own state property before.
    SDL_SetWindowAlwaysOnTop(window.sdl, topmost ? SDL_TRUE : SDL_FALSE);
    if (topmost && window.visible && !wayland_ && !windowManagerRunning()) {
        XRaiseWindow(display_, window.xwindow);
        XFlush(display_);
    }
}

void SdlPlatform::reportSizeIfChanged(WindowRecord& window) {
    // The model reports a minimised window's client area as empty, as Windows does.
    model_.reportSize(window.handle, window.client.right - window.client.left, window.client.bottom - window.client.top);
}

void SdlPlatform::restoredSize(WindowRecord& window) {
    model_.restored(window.handle, window.client.right - window.client.left, window.client.bottom - window.client.top,
                    false);
}

// --- Windows ---------------------------------------------------------------------------

WindowHandle SdlPlatform::createWindow(std::uint32_t exStyle, const char* className, const char* title,
                                       std::uint32_t style, int x, int y, int width, int height) {
    if (!initialized_ || className == nullptr) return 0;
    auto* window = static_cast<WindowRecord*>(
        model_.add(std::make_unique<WindowRecord>(), exStyle, className, title, style));
    if (window == nullptr) return 0;
    window->client = model::clientRectWithin(Rect{x, y, x + width, y + height}, window->style,
                                             frameFor(nullptr, window->style));

    const WindowHandle handle = window->handle;
    SDL_Window* sdl = createSdlWindow(*window, 0);
    if (sdl == nullptr) {
        model_.discard(handle);
        return 0;
    }
    attachSdlWindow(*window, sdl);

    if (!model_.created(handle)) return 0;
    if (WindowRecord* created = recordFor(handle)) reportSizeIfChanged(*created);
    if (style & WS_VISIBLE) showWindow(handle, SW_SHOW);
    return handle;
}

bool SdlPlatform::destroyWindow(WindowHandle handle) {
    WindowRecord* window = recordFor(handle);
    if (window == nullptr || window->destroying) return false;
    // Deactivation, WM_DESTROY (while the window and its device context
    // still exist, so the procedure can release what it holds on them), and
    // the window's posted messages dropped.
    if (!model_.destroy(handle)) return false;
    window = static_cast<WindowRecord*>(model_.record(handle));
    if (window == nullptr) return true;
    if (wayland_) {
        // The EGL surface goes with the window; a context current on it
        // stays current with no drawable until the program lets it go.
        releaseEglSurface(*window);
        if (window->sdl) SDL_DestroyWindow(window->sdl);
    } else if (currentDC_ == handle && window->sdl != nullptr) {
        // As on Windows, the context stays current: the program releases
        // its GL objects after the window has gone, before it makes no
        // context current. The X window, unmapped, stays the context's
        // drawable until then.
        if (!window->xwindowGone) SDL_HideWindow(window->sdl);
        releaseRetiredDrawable();
        retiredDrawable_ = window->sdl;
    } else if (window->sdl) {
        SDL_DestroyWindow(window->sdl);
    }
    window->sdl = nullptr;
    window->xwindow = 0;
    heldKeys_.erase(std::remove_if(heldKeys_.begin(), heldKeys_.end(), [&](const HeldKey& k) { return k.window == handle; }),
                    heldKeys_.end());
    return true;
}

bool SdlPlatform::adjustWindowRect(Rect& rect, std::uint32_t style, std::uint32_t) {
    rect = model::outerRectFor(rect, style, frameFor(nullptr, style));
    return true;
}

bool SdlPlatform::moveWindow(WindowHandle handle, int x, int y, int width, int height, bool) {
    WindowRecord* window = recordFor(handle);
    if (window == nullptr) return false;
    window->client = model::clientRectWithin(Rect{x, y, x + width, y + height}, window->frameStyle,
                                             frameFor(window, window->frameStyle));
    applyGeometry(*window);
    reportSizeIfChanged(*window);
    return true;
}

bool SdlPlatform::getClientRect(WindowHandle handle, Rect& rect) {
    WindowRecord* window = recordFor(handle);
    if (window == nullptr) return false;
    rect = model_.clientRect(*window, window->client.right - window->client.left,
                             window->client.bottom - window->client.top);
    return true;
}

bool SdlPlatform::getWindowRect(WindowHandle handle, Rect& rect) {
    WindowRecord* window = recordFor(handle);
    if (window == nullptr) return false;
    rect = model::outerRectFor(window->client, window->frameStyle, frameFor(window, window->frameStyle));
    return true;
}

std::uint32_t SdlPlatform::getWindowLong(WindowHandle handle, int index) {
    WindowRecord* window = recordFor(handle);
    return window == nullptr ? 0 : model_.windowLong(*window, index);
}

// Takes effect with the next setWindowPos that has SWP_FRAMECHANGED. The
// visible, minimised and topmost bits are states, changed by their own calls.
std::uint32_t SdlPlatform::setWindowLong(WindowHandle handle, int index, std::uint32_t value) {
    WindowRecord* window = recordFor(handle);
    return window == nullptr ? 0 : model_.setWindowLong(*window, index, value);
}

bool SdlPlatform::setWindowPos(WindowHandle handle, ZOrder order, int x, int y, int width, int height,
                               std::uint32_t flags) {
    WindowRecord* window = recordFor(handle);
    if (window == nullptr) return false;
    bool geometry = false;
    const model::WindowPosChange change = model::decodeWindowPos(flags, order);

    if (change.frameChanged) {
        // Learn the present frame while it is still there: it places the
        // window when the same frame comes back.
        frameFor(window, window->frameStyle);
        if (window->frameStyle != window->style) {
            model_.frameChanged(*window);
            applyDecorations(*window);
            geometry = true;  // the size hints follow the sizing border
        }
    }
    if (change.zOrder) applyTopmost(*window, order == ZOrder::Topmost);
    if (change.move || change.size) {
        Rect outer;
        getWindowRect(handle, outer);
        window->client = model::clientRectWithin(model::placedRect(outer, change, x, y, width, height),
                                                 window->frameStyle, frameFor(window, window->frameStyle));
        geometry = true;
    }
    if (geometry) applyGeometry(*window);
    // The window manager may take the window out and put it back for a new
    // frame, and a key may be released meanwhile.
    if (change.frameChanged) syncWithServerSoon(false);
    if (change.hide && window->visible) showWindow(handle, SW_HIDE);
    if (change.show && !window->visible) {
        showWindow(handle, change.activate ? SW_SHOW : SW_SHOWNA);
    } else if (change.activate && model_.active() != handle && (window = recordFor(handle)) != nullptr) {
        giveFocus(*window);
    }
    if (WindowRecord* still = recordFor(handle)) reportSizeIfChanged(*still);
    return true;
}

bool SdlPlatform::showWindow(WindowHandle handle, int command) {
    WindowRecord* window = recordFor(handle);
    if (window == nullptr || window->destroying) return false;
    const bool wasVisible = window->visible;
    const model::ShowCommand show = model::decodeShowCommand(command);
    if (show.hide) {
        SDL_HideWindow(window->sdl);
        window->visible = false;
        window->presented = false;
    } else if (show.minimize) {
        if (!window->visible) {
            SDL_ShowWindow(window->sdl);
            window->visible = true;
        }
        if (windowManagerRunning()) {
            SDL_MinimizeWindow(window->sdl);
            model_.minimized(handle);
        } else {
            // Nothing could give an iconified window back without a window
            // manager; it goes to the bottom of the stack instead.
            XLowerWindow(display_, window->xwindow);
            XFlush(display_);
        }
    } else {
        if (window->minimized && show.restore) {
            SDL_RestoreWindow(window->sdl);
            restoredSize(*window);
        } else {
            SDL_ShowWindow(window->sdl);
        }
        window->visible = true;
        // Mapping may have let the window manager apply its own idea of
        // the position; the hints ask it not to, this makes sure.
        applyGeometry(*window);
        if (wayland_) presentBlankFrame(*window);
        if (show.activate) giveFocus(*window);
        reportSizeIfChanged(*window);
    }
    syncWithServerSoon(show.hide || show.minimize);
    return wasVisible;
}

bool SdlPlatform::updateWindow(WindowHandle handle) { return recordFor(handle) != nullptr; }

// --- Device contexts ------------------------------------------------------------------------

DeviceContext SdlPlatform::getDC(WindowHandle handle) { return recordFor(handle) ? handle : 0; }

bool SdlPlatform::releaseDC(WindowHandle handle, DeviceContext dc) {
    return dc != 0 && dc == handle && recordFor(handle) != nullptr;
}

}  // namespace platform
