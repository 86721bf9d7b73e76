// The message box: SDL's, shown from a process SDL forks, with a process of
// the program's own that watches for it to appear on the X display.

#include "platform/linux/sdl_platform.h"
#include "platform/linux/x11_desktop.h"
#include "platform/posix/posix.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {

namespace {

// The name a window manager shows for a window.
bool windowNamed(Display* display, ::Window window, const std::string& name) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom properties[2] = {XInternAtom(display, "_NET_WM_NAME", False), XA_WM_NAME};
    for (Atom property : properties) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(display, window, property, 0, 64, False, AnyPropertyType, &type,
                                              &format, &count, &after, &data);
        const bool same = status == Success && data != nullptr && format == 8 && (type == utf8 || type == XA_STRING) &&
                          name == std::string(reinterpret_cast<char*>(data), count);
        if (data) XFree(data);
        if (same) return true;
    }
    return false;
}

// A viewable window with the name, at most `depth` levels below `parent`
// (a window manager puts its frames between the root and the window).
bool viewableWindowNamed(Display* display, ::Window parent, const std::string& name, int depth) {
    ::Window root = 0, up = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        found = windowNamed(display, children[i], name) ||
                (depth > 1 && viewableWindowNamed(display, children[i], name, depth - 1));
    }
    if (children) XFree(children);
    return found;
}

// Watches, on a connection of its own, for the box to appear, and records
// when it has: from then on the box waits for the user as long as it takes.
// A process of its own rather than a thread: SDL forks the box's process
// while the watch runs, and a thread of the program's busy in a library
// (holding its allocator's lock) at that moment would leave the box's
// process stuck before it could show anything.
pid_t startBoxWatch(const char* displayName, const std::string& caption) {
    const pid_t watch = posix::forkBoxWatch();
    if (watch != 0) return watch;
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr) {
        // Nothing can tell whether the box appears: it is given all the time.
        posix::markBoxMapped();
        _exit(0);
    }
    // A window that goes while it is read fails that read alone (the error
    // handler leaves this connection's errors be).
    while (!posix::boxMapped()) {
        if (viewableWindowNamed(display, DefaultRootWindow(display), caption, 3)) posix::markBoxMapped();
        timespec pause{0, 50 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    _exit(0);
}

}  // namespace

int SdlPlatform::messageBox(WindowHandle owner, const char* text, const char* caption, std::uint32_t type) {
    // Before a start or after a failed one, the box needs a video driver of
    // its own: X11's, where the start found no compositor but an X server
    // is named; else none is shown.
    struct BoxDriver {
        bool started = false;
        ~BoxDriver() {
            if (started) SDL_Quit();
        }
    } boxDriver;
    if (!initialized_) {
        if (!boxOnX11_) return 0;
        // The box's watch reads other programs' windows, which may go.
        installXErrorPolicyFor(std::getenv("DISPLAY"));
        const posix::ScopedVariable x11("SDL_VIDEODRIVER", "x11");
        boxDriver.started = startSdlVideo();
        if (!boxDriver.started) return 0;
    }
    posix::BoxShowing showing;
    // The user has already asked the program to end: no one waits for the box.
    if (showing.endRequested()) return 0;

    struct WatchEnd {
        pid_t process = -1;
        ~WatchEnd() { posix::endBoxWatch(process); }
    } watch;
    if (showing.shared()) watch.process = startBoxWatch(desktop_->boxWatchDisplay(), caption ? caption : "");
    if (showing.shared() && watch.process < 0) posix::markBoxMapped();

    SDL_MessageBoxButtonData ok{};
    ok.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    ok.buttonid = 1;  // IDOK
    ok.text = "OK";
    SDL_MessageBoxData box{};
    box.flags = (type & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    WindowRecord* parent = recordFor(owner);
    box.window = parent && parent->visible ? parent->sdl : nullptr;
    box.title = caption ? caption : "";
    box.message = text ? text : "";
    box.numbuttons = 1;
    box.buttons = &ok;
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return 0;
    return 1;  // IDOK: the one button, also when the box was closed otherwise
}

}  // namespace platform
