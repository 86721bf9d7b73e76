// The X11 desktop's re-sync with the X server: activation follows the
// server's focus, mapped and iconified state, and the key table the keys it
// says are held, once every event read so far has been translated.

#include "platform/linux/x11_desktop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Marks, by key code, the key events waiting in Xlib's queue; takes none out.
Bool noteQueuedKeyEvent(Display*, XEvent* event, XPointer marks) {
    if (event->type == KeyPress || event->type == KeyRelease)
        reinterpret_cast<bool*>(marks)[event->xkey.keycode & 0xFF] = true;
    return False;
}

}  // namespace

// Run once every event read so far has been translated, so that the server's
// present state is compared with the state those events lead to: a key
// query made while older events still wait would see releases before the
// presses that precede them.
void X11Desktop::syncWithServer() {
    const bool mayDeactivate = sdl_.syncMayDeactivate_;
    sdl_.syncPending_ = false;
    sdl_.syncMayDeactivate_ = false;
    std::vector<WindowHandle> shown;
    for (const auto& entry : model_.windows()) {
        const auto& window = static_cast<const WindowRecord&>(*entry.second);
        if (!window.destroyed && window.visible && window.xwindow != 0) shown.push_back(entry.first);
    }
    WindowRecord* focused = nullptr;
    for (WindowHandle handle : shown) {
        WindowRecord* window = sdl_.recordFor(handle);
        if (window != nullptr && serverShowsFocus(*window)) focused = window;
    }
    for (WindowHandle handle : shown) {
        if (WindowRecord* window = sdl_.recordFor(handle)) syncActivation(*window, window == focused, mayDeactivate);
    }
    if (focused != nullptr && sdl_.recordFor(focused->handle) == focused) {
        syncKeys(*focused, true);
    } else if (mayDeactivate) {
        // No window of the program has the keyboard: nothing is held for it.
        WindowRecord none;
        syncKeys(none, false);
    }
}

void X11Desktop::syncActivation(WindowRecord& window, bool focused, bool mayDeactivate) {
    const WindowHandle handle = window.handle;
    const bool iconic = serverShowsIconic(window);
    const bool viewable = serverShowsViewable(window);
    if (iconic && !window.minimized) {
        model_.minimized(handle);
    } else if (!iconic && viewable && focused && window.minimized) {
        // Taken for minimised (a minimise the window manager never carried
        // out, a restore not reported), yet shown with the focus.
        sdl_.restoredSize(window);
    }
    WindowRecord* still = sdl_.recordFor(handle);
    if (still == nullptr) return;
    const bool active = focused && viewable && !iconic && !still->minimized;
    if (active && model_.active() != handle) {
        model_.activate(handle);
    } else if (!active && model_.active() == handle && mayDeactivate) {
        model_.deactivate(handle);
    }
}

// Makes the key messages queued so far lead to the keys the server says are
// held, for the focused window; with no window focused, to none held.
void X11Desktop::syncKeys(WindowRecord& window, bool focused) {
    char keymap[32] = {};
    if (focused) XQueryKeymap(display_, keymap);
    // The server sends the key events made before the query ahead of its
    // answer, and Xlib queues them while it waits: a key pressed or
    // released just now is in the keymap before its event has been read.
    // Its event brings the table in line; taken from the keymap as well, a
    // fresh press would be reported as a key held all along, and so be no
    // press at all.
    bool queued[256] = {};
    XEvent unused;
    XCheckIfEvent(display_, &unused, noteQueuedKeyEvent, reinterpret_cast<XPointer>(queued));
    bool pending[256] = {};
    for (unsigned keycode = 8; keycode < 256; ++keycode) {
        if (!queued[keycode]) continue;
        const VirtualKey key = virtualKeyForKeysym(XkbKeycodeToKeysym(display_, static_cast<KeyCode>(keycode), 0, 0));
        if (key.vk != 0) pending[model::sidedCode(key)] = true;
    }
    bool held[256] = {};
    VirtualKey heldAs[256] = {};
    unsigned keycodeOf[256] = {};
    for (unsigned keycode = 8; focused && keycode < 256; ++keycode) {
        if ((keymap[keycode / 8] & (1 << (keycode % 8))) == 0) continue;
        const VirtualKey key = virtualKeyForKeysym(XkbKeycodeToKeysym(display_, static_cast<KeyCode>(keycode), 0, 0));
        if (key.vk == 0) continue;
        const int sided = model::sidedCode(key);
        held[sided] = true;
        heldAs[sided] = key;
        keycodeOf[sided] = keycode;
    }
    for (int code = 1; code < 256; ++code) {
        if (code == VK_SHIFT || code == VK_CONTROL || code == VK_MENU) continue;  // follow their sides
        if (pending[code]) continue;
        const bool posted = model_.queuedKeys().held(code);
        if (held[code] && !posted) {
            // Held, but never reported or reported released: pressed now,
            // and since SDL may not know it is down, its release is taken
            // from the X event itself.
            bool known = false;
            for (const SdlPlatform::HeldKey& k : sdl_.heldKeys_) known = known || k.keycode == keycodeOf[code];
            if (!known) sdl_.heldKeys_.push_back(SdlPlatform::HeldKey{keycodeOf[code], heldAs[code], window.handle});
            // Reported as a key that was already down: it has been held
            // all along, so this is no fresh press.
            model_.postKey(window.handle, heldAs[code], true, true);
        } else if (!held[code] && posted) {
            // Reported held, but its release went elsewhere.
            sdl_.heldKeys_.erase(std::remove_if(sdl_.heldKeys_.begin(), sdl_.heldKeys_.end(),
                                           [&](const SdlPlatform::HeldKey& k) {
                                               return model::sidedCode(k.key) == code;
                                           }),
                            sdl_.heldKeys_.end());
            VirtualKey key = model_.postedAs(code);
            if (key.vk == 0) key = model::keyFor(code);
            model_.postKey(window.handle, key, false, false);
        }
    }
}

bool X11Desktop::serverShowsFocus(const WindowRecord& window) {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus != 0 && focus == window.xwindow;
}

bool X11Desktop::serverShowsViewable(const WindowRecord& window) {
    XWindowAttributes attributes{};
    XErrorTrap trap(display_);
    const Status status = XGetWindowAttributes(display_, window.xwindow, &attributes);
    return !trap.failed() && status != 0 && attributes.map_state == IsViewable;
}

// Iconified as the window manager records it: WM_STATE's IconicState, or
// _NET_WM_STATE_HIDDEN.
bool X11Desktop::serverShowsIconic(const WindowRecord& window) {
    const Atom wmState = atom("WM_STATE");
    bool iconic = false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    {
        XErrorTrap trap(display_);
        const int status = XGetWindowProperty(display_, window.xwindow, wmState, 0, 2, False, wmState, &type, &format,
                                              &count, &after, &data);
        if (!trap.failed() && status == Success && data != nullptr && format == 32 && count >= 1)
            iconic = reinterpret_cast<long*>(data)[0] == IconicState;
        if (data) XFree(data);
        data = nullptr;
    }
    if (iconic) return true;
    const Atom hidden = atom("_NET_WM_STATE_HIDDEN");
    XErrorTrap trap(display_);
    const int status = XGetWindowProperty(display_, window.xwindow, atom("_NET_WM_STATE"), 0, 64, False, XA_ATOM,
                                          &type, &format, &count, &after, &data);
    if (!trap.failed() && status == Success && data != nullptr && format == 32) {
        const Atom* states = reinterpret_cast<Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) iconic = iconic || states[i] == hidden;
    }
    if (data) XFree(data);
    return iconic;
}

}  // namespace platform
