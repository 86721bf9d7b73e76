// The X11 desktop's windows and the window manager: the X window under each
// SDL window, its class, size hints and decorations, the frame the window
// manager reports, and what the program does itself where none runs.
//
// On X11 the frame belongs to the window manager and is known only once it
// has drawn one (_NET_FRAME_EXTENTS), so the platform keeps the client
// area's screen position as the truth and derives the outer rectangle from
// the frame last reported. The window asks for StaticGravity, which tells
// the window manager that the positions it is given are the client area's
// own: the client lands exactly where asked, before and after mapping,
// whatever the frame turns out to be.

#include "platform/linux/x11_desktop.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>

namespace platform {

// --- Window manager --------------------------------------------------------------

Atom X11Desktop::atom(const char* name) { return XInternAtom(display_, name, False); }

// An EWMH window manager names its check window on the root window and on
// the check window itself; a stale name left by one that has gone does not
// point back.
bool X11Desktop::windowManagerRunning() {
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

bool X11Desktop::readFrameExtents(const WindowRecord& window, FrameExtents& frame) {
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
FrameExtents X11Desktop::frameFor(SdlWindowRecord* window, std::uint32_t style) {
    if (!isDecorated(style)) return FrameExtents{};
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

void X11Desktop::focusUnmanaged(SdlWindowRecord& window) {
    XErrorTrap trap(display_);
    XRaiseWindow(display_, window.xwindow);
    XSetInputFocus(display_, window.xwindow, RevertToParent, CurrentTime);
    trap.failed();
}

void X11Desktop::raiseUnmanaged(SdlWindowRecord& window) {
    XRaiseWindow(display_, window.xwindow);
    XFlush(display_);
}

// Nothing could give an iconified window back without a window manager; it
// goes to the bottom of the stack instead.
void X11Desktop::lowerUnmanaged(SdlWindowRecord& window) {
    XLowerWindow(display_, window.xwindow);
    XFlush(display_);
}

// The message box's watch looks on this display.
const char* X11Desktop::boxWatchDisplay() { return xDisplayName(); }

// --- X windows ---------------------------------------------------------------------

void X11Desktop::attach(SdlWindowRecord& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    window.xwindow = SDL_GetWindowWMInfo(window.sdl, &info) ? info.info.x11.window : 0;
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

void X11Desktop::applyGeometry(SdlWindowRecord& window) {
    if (window.xwindow == 0) return;
    const int width = std::max(1, window.client.right - window.client.left);
    const int height = std::max(1, window.client.bottom - window.client.top);
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr) {
        // User-specified position and size: the window manager places the
        // window where it is asked to, not where its placement policy would.
        hints->flags = USPosition | PPosition | USSize | PSize | PWinGravity;
        hints->x = window.client.left + sdl_.originX_;
        hints->y = window.client.top + sdl_.originY_;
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
    XMoveResizeWindow(display_, window.xwindow, window.client.left + sdl_.originX_, window.client.top + sdl_.originY_,
                      static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    XFlush(display_);
}

void X11Desktop::applyDecorations(SdlWindowRecord& window) {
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

}  // namespace platform
