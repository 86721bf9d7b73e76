// The X11 desktop's events: the X events SDL hands on, RandR's screen
// changes on a connection of their own, the window events whose geometry
// the X server reports, and the wait on the X connections.

#include "platform/linux/x11_desktop.h"
#include "platform/posix/posix.h"

#include <SDL_syswm.h>
#include <X11/extensions/Xrandr.h>

#include <poll.h>

#include <cerrno>

namespace platform {

void X11Desktop::readOwnEvents() {
    bool screenChanged = false;
    while (screenEvents_ != nullptr && !screenEventsLost_.load() && XPending(screenEvents_) > 0) {
        XEvent event;
        XNextEvent(screenEvents_, &event);
        if (event.type == randrEventBase_ + RRScreenChangeNotify) screenChanged = true;
    }
    // Left open: a dead connection is not worth the risk of closing.
    if (screenEventsLost_.load()) screenEvents_ = nullptr;
    if (screenChanged) postDisplayChange();
}

void X11Desktop::eventsTranslated() {
    if (sdl_.syncPending_ && XEventsQueued(display_, QueuedAfterFlush) == 0) syncWithServer();
}

void X11Desktop::translateSystemEvent(const SDL_Event& event) {
    if (event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    switch (x.type) {
    case KeyRelease:
        for (auto it = sdl_.heldKeys_.begin(); it != sdl_.heldKeys_.end(); ++it) {
            if (it->keycode == x.xkey.keycode) {
                model_.postKey(it->window, it->key, false, false);
                sdl_.heldKeys_.erase(it);
                break;
            }
        }
        break;
    // SDL holds a focus change back for a while (so that a window
    // manager's brief grab is not reported) and tells nothing of one
    // that is undone within that time; a key released meanwhile went
    // to another window. The server's own word is taken at once.
    case FocusIn:
    case MapNotify:
    case KeymapNotify:
        sdl_.syncWithServerSoon(false);
        break;
    case DestroyNotify:
        // Destroyed from outside (xdotool windowclose, xkill): to the
        // program, its window was destroyed.
        for (const auto& entry : model_.windows()) {
            auto& window = static_cast<WindowRecord&>(*entry.second);
            if (window.xwindow != x.xdestroywindow.window || window.destroying || window.destroyed) continue;
            const ::Window gone = window.xwindow;
            window.xwindowGone = true;
            noteGoneWindow(gone);
            sdl_.destroyWindow(window.handle);
            // SDL hides a shown window before destroying it, and waits for
            // its UnmapNotify whenever it takes the window for mapped; it
            // asks the server, whose refusal (the window is gone) leaves
            // the answer unset. The unmap it would wait for is queued in
            // the server's place, so that the wait always ends.
            XEvent unmap{};
            unmap.xunmap.type = UnmapNotify;
            unmap.xunmap.display = display_;
            unmap.xunmap.event = gone;
            unmap.xunmap.window = gone;
            XPutBackEvent(display_, &unmap);
            break;
        }
        break;
    case PropertyNotify:
        if (x.xproperty.atom == atom("WM_STATE") || x.xproperty.atom == atom("_NET_WM_STATE"))
            sdl_.syncWithServerSoon(false);
        break;
    default:
        break;
    }
}

bool X11Desktop::translateWindowEvent(SdlWindowRecord& window, const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_MOVED:
        if (!window.minimized) {
            const int width = window.client.right - window.client.left;
            const int height = window.client.bottom - window.client.top;
            const int left = event.data1 - sdl_.originX_;
            const int top = event.data2 - sdl_.originY_;
            window.client = Rect{left, top, left + width, top + height};
        }
        return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (!window.minimized) {
            window.client.right = window.client.left + event.data1;
            window.client.bottom = window.client.top + event.data2;
            sdl_.reportSizeIfChanged(window);
        }
        return true;
    default:
        return false;
    }
}

// Sleeps in poll on the X connection, on the pipe the signal handler writes
// to and on the screen's connection.
bool X11Desktop::waitForEvents() {
    if (XEventsQueued(display_, QueuedAfterFlush) > 0) return false;

    if (screenEvents_ != nullptr && XPending(screenEvents_) > 0) return false;

    // A descriptor of -1 is left out by poll.
    pollfd watched[3] = {{ConnectionNumber(display_), POLLIN, 0},
                         {posix::wakeDescriptor(), POLLIN, 0},
                         {screenEvents_ != nullptr ? ConnectionNumber(screenEvents_) : -1, POLLIN, 0}};
    if (poll(watched, 3, -1) < 0 && errno != EINTR) return true;
    if ((watched[1].revents & POLLIN) != 0) {
        posix::drainWakeDescriptor();
        return true;
    }
    return false;
}

}  // namespace platform
