// The real backend's windows: styles, geometry, showing and destroying, as
// Windows has them, with the desktop deciding where it must.
//
// Coordinates follow the Windows model: a window rectangle is the outer frame
// in screen coordinates, the client rectangle is (0, 0, width, height). The
// platform keeps the client area's screen position as the truth and derives
// the outer rectangle from the frame the desktop reports (on X11 the window
// manager's, see x11_window.cpp; none on Wayland).

#include "platform/linux/sdl_platform.h"

#include <algorithm>
#include <cstdio>

namespace platform {

// A style that gets a frame from the window manager.
bool isDecorated(std::uint32_t style) { return model::hasFrame(style); }

// Where no window manager hands out the focus, showing a window gives it the
// focus itself, so that it is activated as on Windows.
void SdlPlatform::giveFocus(WindowRecord& window) {
    if (windowManagerRunning()) {  // always, on Wayland
        SDL_RaiseWindow(window.sdl);
        return;
    }
    desktop_->focusUnmanaged(window);
}

// --- SDL windows -------------------------------------------------------------------

SDL_Window* SdlPlatform::createSdlWindow(const WindowRecord& window, unsigned long visual) {
    char visualText[32] = "";
    if (visual != 0) std::snprintf(visualText, sizeof visualText, "0x%lx", visual);
    SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, visualText);

    Uint32 flags = SDL_WINDOW_HIDDEN | desktop_->windowFlags();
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
    desktop_->attach(window);
}

void SdlPlatform::applyTopmost(WindowRecord& window, bool topmost) {
    window.topmost = topmost;
    if (window.sdl == nullptr) return;
    // _NET_WM_STATE_ABOVE: a message to the window manager once mapped, the
    // window's own state property before.
    SDL_SetWindowAlwaysOnTop(window.sdl, topmost ? SDL_TRUE : SDL_FALSE);
    if (topmost && window.visible && !windowManagerRunning()) desktop_->raiseUnmanaged(window);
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
    // A surface of the window's own goes with it; a context current on it
    // stays current with no drawable until the program lets it go.
    if (window->sdl != nullptr) desktop_->hiding(*window);
    gl().releaseSurface(*window);
    if (gl().drawsOnWindow() && currentDC_ == handle && window->sdl != nullptr) {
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
        desktop_->hiding(*window);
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
            desktop_->lowerUnmanaged(*window);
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
        desktop_->shown(*window);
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
