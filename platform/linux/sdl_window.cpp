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

// A style that gets a frame from the window manager: captioned, sizable, or
// an overlapped (non-popup) window.
bool isDecorated(std::uint32_t style) {
    return (style & WS_CAPTION) != 0 || (style & WS_THICKFRAME) != 0 || (style & WS_POPUP) == 0;
}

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
    const FrameExtents frame = frameFor(nullptr, window->style);
    window->client = Rect{x + frame.left, y + frame.top, std::max(x + frame.left, x + width - frame.right),
                          std::max(y + frame.top, y + height - frame.bottom)};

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
    const FrameExtents frame = frameFor(nullptr, style);
    rect.left -= frame.left;
    rect.top -= frame.top;
    rect.right += frame.right;
    rect.bottom += frame.bottom;
    return true;
}

bool SdlPlatform::moveWindow(WindowHandle handle, int x, int y, int width, int height, bool) {
    WindowRecord* window = recordFor(handle);
    if (window == nullptr) return false;
    const FrameExtents frame = frameFor(window, window->frameStyle);
    window->client = Rect{x + frame.left, y + frame.top, std::max(x + frame.left, x + width - frame.right),
                          std::max(y + frame.top, y + height - frame.bottom)};
    applyGeometry(*window);
    reportSizeIfChanged(*window);
    return true;
}

bool SdlPlatform::getClientRect(WindowHandle handle, Rect& rect) {
    WindowRecord* window = recordFor(handle);
    if (window == nullptr) return false;
    if (window->minimized) {
        rect = Rect{};
    } else {
        rect = Rect{0, 0, window->client.right - window->client.left, window->client.bottom - window->client.top};
    }
    return true;
}

bool SdlPlatform::getWindowRect(WindowHandle handle, Rect& rect) {
    WindowRecord* window = recordFor(handle);
    if (window == nullptr) return false;
    const FrameExtents frame = frameFor(window, window->frameStyle);
    rect = Rect{window->client.left - frame.left, window->client.top - frame.top, window->client.right + frame.right,
                window->client.bottom + frame.bottom};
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

    if (flags & SWP_FRAMECHANGED) {
        // Learn the present frame while it is still there: it places the
        // window when the same frame comes back.
        frameFor(window, window->frameStyle);
        if (window->frameStyle != window->style) {
            model_.frameChanged(*window);
            applyDecorations(*window);
            geometry = true;  // the size hints follow the sizing border
        }
    }
    if ((flags & SWP_NOZORDER) == 0) {
        if (order == ZOrder::Topmost) applyTopmost(*window, true);
        if (order == ZOrder::NoTopmost) applyTopmost(*window, false);
    }
    if ((flags & SWP_NOMOVE) == 0 || (flags & SWP_NOSIZE) == 0) {
        Rect outer;
        getWindowRect(handle, outer);
        const int left = (flags & SWP_NOMOVE) ? outer.left : x;
        const int top = (flags & SWP_NOMOVE) ? outer.top : y;
        const int outerWidth = (flags & SWP_NOSIZE) ? outer.right - outer.left : width;
        const int outerHeight = (flags & SWP_NOSIZE) ? outer.bottom - outer.top : height;
        const FrameExtents frame = frameFor(window, window->frameStyle);
        window->client = Rect{left + frame.left, top + frame.top,
                              std::max(left + frame.left, left + outerWidth - frame.right),
                              std::max(top + frame.top, top + outerHeight - frame.bottom)};
        geometry = true;
    }
    if (geometry) applyGeometry(*window);
    // The window manager may take the window out and put it back for a new
    // frame, and a key may be released meanwhile.
    if (flags & SWP_FRAMECHANGED) syncWithServerSoon(false);
    if ((flags & SWP_SHOWWINDOW) && !window->visible) showWindow(handle, SW_SHOW);
    if (WindowRecord* still = recordFor(handle)) reportSizeIfChanged(*still);
    return true;
}

bool SdlPlatform::showWindow(WindowHandle handle, int command) {
    WindowRecord* window = recordFor(handle);
    if (window == nullptr || window->destroying) return false;
    switch (command) {
    case SW_HIDE:
        SDL_HideWindow(window->sdl);
        window->visible = false;
        window->presented = false;
        break;
    case SW_MINIMIZE:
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
        break;
    default:
        if (window->minimized) {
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
        giveFocus(*window);
        reportSizeIfChanged(*window);
        break;
    }
    syncWithServerSoon(command == SW_HIDE || command == SW_MINIMIZE);
    return true;
}

bool SdlPlatform::updateWindow(WindowHandle handle) { return recordFor(handle) != nullptr; }

// --- Device contexts ------------------------------------------------------------------------

DeviceContext SdlPlatform::getDC(WindowHandle handle) { return recordFor(handle) ? handle : 0; }

bool SdlPlatform::releaseDC(WindowHandle handle, DeviceContext dc) {
    return dc != 0 && dc == handle && recordFor(handle) != nullptr;
}

}  // namespace platform
