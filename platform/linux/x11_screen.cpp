// The X11 desktop's screens and resolution: RandR's primary monitor, the
// changes of the screen told as WM_DISPLAYCHANGE, and the DPI the desktop
// set.

#include "platform/linux/x11_desktop.h"

#include <X11/Xresource.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <cstdlib>

namespace platform {

// The primary screen as the X server has it now: RandR's primary monitor
// (monitors defined with --setmonitor included, which outputs do not show),
// else the monitor that holds the origin (0, 0), else the first, else the
// whole X screen. Read afresh each time, so that a resolution changed while the
// program runs is the one full screen covers. Its top-left corner becomes
// the origin of the coordinates the program sees, as Windows puts the
// primary monitor at (0, 0), but only where `moveOrigin` says so: at the
// start and at a change of the screen, not whenever the size is asked for.
void X11Desktop::screenSize(int& width, int& height, bool moveOrigin) {
    width = height = 0;
    if (display_ == nullptr) return;
    const ::Window root = RootWindow(display_, screen_);
    int x = 0, y = 0;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XRRQueryExtension(display_, &eventBase, &errorBase) && XRRQueryVersion(display_, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 5))) {
        XErrorTrap trap(display_);
        int count = 0;
        if (XRRMonitorInfo* monitors = XRRGetMonitors(display_, root, True, &count)) {
            const XRRMonitorInfo* chosen = nullptr;
            for (int i = 0; i < count && chosen == nullptr; ++i) {
                if (monitors[i].primary && monitors[i].width > 0 && monitors[i].height > 0) chosen = &monitors[i];
            }
            // Of those holding the origin, the smallest: monitors set over
            // an output's whole area divide it, and it stays in the list.
            const XRRMonitorInfo* holder = nullptr;
            for (int i = 0; i < count && chosen == nullptr; ++i) {
                const XRRMonitorInfo& m = monitors[i];
                if (m.width <= 0 || m.height <= 0 || m.x > 0 || m.y > 0 || m.x + m.width <= 0 || m.y + m.height <= 0)
                    continue;
                if (holder == nullptr || double(m.width) * m.height < double(holder->width) * holder->height)
                    holder = &m;
            }
            if (chosen == nullptr) chosen = holder;
            for (int i = 0; i < count && chosen == nullptr; ++i) {
                if (monitors[i].width > 0 && monitors[i].height > 0) chosen = &monitors[i];
            }
            if (chosen != nullptr) {
                x = chosen->x;
                y = chosen->y;
                width = chosen->width;
                height = chosen->height;
            }
            XRRFreeMonitors(monitors);
        }
        if (trap.failed()) x = y = width = height = 0;
    }
    if (width <= 0 || height <= 0) {
        x = y = 0;
        width = height = 0;
        ::Window rootOfRoot = 0;
        int rootX = 0, rootY = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        if (XGetGeometry(display_, root, &rootOfRoot, &rootX, &rootY, &w, &h, &border, &depth)) {
            width = static_cast<int>(w);
            height = static_cast<int>(h);
        }
    }
    if (!moveOrigin) return;
    sdl_.originX_ = x;
    sdl_.originY_ = y;
}

// As Windows tells every top-level window of a new resolution: the primary
// screen's size and the colour depth.
void X11Desktop::postDisplayChange() {
    int width = 0, height = 0;
    screenSize(width, height, true);
    const WParam depth = static_cast<WParam>(DefaultDepth(display_, screen_));
    const LParam size = makeLParam(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    for (const auto& entry : model_.windows()) {
        if (!entry.second->destroying && !entry.second->destroyed) sdl_.postMessage(entry.first, WM_DISPLAYCHANGE, depth, size);
    }
}

namespace {

// "Xft.dpi" from the resource database the desktop loaded into the server
// (xrdb): the value desktop environments set for scaled fonts.
int resourceDpi(Display* display) {
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr) return 0;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr) return 0;
    int dpi = 0;
    char* type = nullptr;
    XrmValue value;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        const double parsed = std::atof(value.addr);
        if (parsed > 0.0) dpi = static_cast<int>(std::lround(parsed));
    }
    XrmDestroyDatabase(database);
    return dpi;
}

int screenDpi(Display* display, int screen) {
    const int pixels = DisplayHeight(display, screen);
    const int millimetres = DisplayHeightMM(display, screen);
    if (pixels <= 0 || millimetres <= 0) return 0;
    return static_cast<int>(std::lround(pixels * 25.4 / millimetres));
}

}  // namespace

int X11Desktop::logPixelsY() {
    // The font may ask before the connection is up; a short connection of
    // its own answers then.
    Display* display = display_;
    Display* own = nullptr;
    if (display == nullptr) display = own = XOpenDisplay(nullptr);
    int dpi = 0;
    if (display != nullptr) {
        dpi = resourceDpi(display);
        if (dpi <= 0) dpi = screenDpi(display, DefaultScreen(display));
    }
    if (own) XCloseDisplay(own);
    return dpi > 0 ? dpi : 96;
}

}  // namespace platform
