// The Xlib error and lost-connection policy: which refused requests the
// program goes on from, what a lost connection ends, and the trap that
// lets one call fail on its own.

#include "platform/linux/x11_desktop.h"
#include "platform/posix/posix.h"

#include <X11/Xproto.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace platform {

namespace {

char g_displayName[256] = "";
// Set by the lost side connection's exit handler: that connection is dead.
std::atomic<bool>* g_sideConnectionLost = nullptr;

// Xlib calls this when the connection breaks (the X server ended or was
// restarted) and ends the process when it returns; nothing drawn or kept on
// that display is left to save. The program says so in its own words and
// ends at once: cleaning up would only call into the lost connection.
int onDisplayLost(Display* display) {
    // The message box's process (a fork, which keeps this handler) may lose
    // its own connection, memory running out in it: it ends, the box counts
    // as failed, and the program says why it could not show it.
    if (posix::inForkedProcess()) {
        // The watch can no longer tell whether the box appears.
        if (posix::inBoxWatch()) posix::markBoxMapped();
        _exit(1);
    }
    // A side connection of the program's own (see keepGoingWithout): only
    // what it watched is lost; the main connection tells of a lost server.
    X11Desktop* self = X11Desktop::instance();
    if (self != nullptr && !self->isMainConnection(display) && g_sideConnectionLost != nullptr) return 0;
    std::fprintf(stderr, "Tarnwick: lost the connection to the display %s (the X server has gone away)\n",
                 g_displayName);
    std::fflush(stderr);
    _exit(1);
}

// Whether the request only reads a window's state: its attributes,
// geometry, place in the tree, properties or a point's position in it.
bool readsWindow(int requestCode) {
    switch (requestCode) {
    case X_GetWindowAttributes:
    case X_GetGeometry:
    case X_QueryTree:
    case X_GetProperty:
    case X_QueryPointer:
    case X_TranslateCoords: return true;
    default: return false;
    }
}

// Requests that name one of the program's windows after it has gone, which
// the window manager or anyone else may destroy at any time (Mesa's buffer
// swap, SDL's own clean-up), fail as a call on a destroyed window does on
// Windows: quietly. The program learns of the loss from the window's
// DestroyNotify. So do reads of another client's window that has gone
// between two requests: SDL asks for its window's parent, the window
// manager's frame, and then where that frame lies, and the window manager
// drops the frame whenever it lets the window go (at the close, for one).
// Any other refusal is a fault the program cannot go on from; it is told in
// the program's words, not Xlib's dump.
int onXError(Display* display, XErrorEvent* event) {
    X11Desktop* self = X11Desktop::instance();
    if (self != nullptr && self->ownsDrawable(event->resourceid)) return 0;
    if ((event->error_code == BadWindow || event->error_code == BadDrawable) && readsWindow(event->request_code))
        return 0;
    // Another connection's (the watch for the message box), whose reads of
    // other programs' windows may meet one that has just gone.
    if (self != nullptr && !self->isMainConnection(display)) return 0;
    char text[128] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "Tarnwick: the X server refused a request of the program (%s; request %d.%d)\n", text,
                 event->request_code, event->minor_code);
    std::fflush(stderr);
    _exit(1);
}

int g_xErrorCode = 0;

int recordXError(Display*, XErrorEvent* event) {
    g_xErrorCode = event->error_code;
    return 0;
}

}  // namespace

const char* xDisplayName() { return g_displayName; }

void installXErrorPolicy(Display* display) { installXErrorPolicyFor(DisplayString(display)); }

void installXErrorPolicyFor(const char* displayName) {
    std::snprintf(g_displayName, sizeof g_displayName, "%s", displayName != nullptr ? displayName : "");
    XSetIOErrorHandler(onDisplayLost);
    XSetErrorHandler(onXError);
}

void keepGoingWithout(Display* display, std::atomic<bool>* lost) {
    XSetIOErrorExitHandler(
        display, [](Display*, void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, lost);
    static std::atomic<bool> any{false};
    g_sideConnectionLost = &any;
}

bool X11Desktop::ownsDrawable(unsigned long id) const {
    if (id == 0) return false;
    for (const auto& entry : model_.windows()) {
        if (static_cast<const WindowRecord&>(*entry.second).xwindow == id) return true;
    }
    for (unsigned long gone : goneWindows_) {
        if (gone == id) return true;
    }
    return false;
}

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

}  // namespace platform
