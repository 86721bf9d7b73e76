// SDL's events translated into calls on the model: window events, keys,
// and the window system's own events handed to the desktop.

#include "platform/linux/sdl_platform.h"

#include <cstring>

namespace platform {

void SdlPlatform::translateEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (WindowRecord* window = recordForSdlId(event.window.windowID)) translateWindowEvent(*window, event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        translateKeyEvent(event.key);
        break;
    case SDL_SYSWMEVENT:
        desktop_->translateSystemEvent(event);
        break;
    default:
        // SDL_QUIT follows the close request of the last window; the close
        // request itself is what the program acts on.
        break;
    }
}

void SdlPlatform::translateWindowEvent(WindowRecord& window, const SDL_WindowEvent& event) {
    if (desktop_->translateWindowEvent(window, event)) return;
    const WindowHandle handle = window.handle;
    switch (event.event) {
    // Activation follows what the desktop says once the events read so far
    // are translated: on X11 the server's focus, mapped and iconified state
    // (see x11_sync.cpp), on Wayland the keyboard focus.
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        syncWithServerSoon(false);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_HIDDEN:
        syncWithServerSoon(true);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        model_.minimized(handle);
        syncWithServerSoon(true);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        if (window.minimized) restoredSize(window);
        syncWithServerSoon(false);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // The close box, or the window manager's own close (its Alt+F4):
        // the system menu's close, as on Windows.
        model_.post(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default:
        break;
    }
}

void SdlPlatform::translateKeyEvent(const SDL_KeyboardEvent& event) {
    const VirtualKey key = virtualKeyFor(event.keysym);
    if (key.vk == 0) return;
    WindowRecord* window = recordForSdlId(event.windowID);
    if (window == nullptr) return;

    const bool down = event.state == SDL_PRESSED;
    bool repeat = event.repeat != 0;
    for (auto it = heldKeys_.begin(); it != heldKeys_.end(); ++it) {
        if (it->key.vk == key.vk && it->key.extended == key.extended) {
            // SDL has caught up with a key found held (auto-repeat reports
            // it as a fresh press); from now on its own events carry it.
            heldKeys_.erase(it);
            repeat = repeat || down;
            break;
        }
    }
    model_.postKey(window->handle, key, down, repeat);
}

void SdlPlatform::syncWithServerSoon(bool mayDeactivate) {
    syncPending_ = true;
    syncMayDeactivate_ = syncMayDeactivate_ || mayDeactivate;
}

// The key table as the key messages dispatched so far leave it.
bool SdlPlatform::getKeyboardState(std::uint8_t table[256]) {
    std::memcpy(table, model_.dispatchedKeys().bytes(), 256);
    return true;
}

}  // namespace platform
