#include "app/FullScreen.h"

#include <cstdint>

#include "app/AppState.h"
#include "app/Application.h"
#include "platform/Platform.h"
#include "scene/FollowCamera.h"
#include "scene/SceneGlobals.h"

namespace {

constexpr std::uint32_t FULL_SCREEN_STYLE = platform::WS_POPUP | platform::WS_CLIPSIBLINGS | platform::WS_CLIPCHILDREN;
constexpr std::uint32_t FRAME_CHANGE_FLAGS =
    platform::SWP_NOSIZE | platform::SWP_NOMOVE | platform::SWP_FRAMECHANGED | platform::SWP_SHOWWINDOW;

// Written only on entering, so every exit restores the latest entry's window.
std::uint32_t savedStyle = 0;
std::uint32_t savedExStyle = 0;
platform::Rect savedWindowRect;
// The window system may report the restored size only after the switch has
// returned, so the client size to come back to is kept with the rectangle.
std::int32_t savedClientWidth = 0;
std::int32_t savedClientHeight = 0;

// The screen as last read or told by a display change, the window's own
// centred place on it, and a change that waits for the window's restore.
int screenWidthNow = 0;
int screenHeightNow = 0;
platform::Rect ownPlace;
bool ownPlaceKnown = false;
bool screenChangedWhileMinimized = false;

constexpr float NEAR_PLANE = 1.0f;

}  // namespace

void toggleFullScreen() {
    platform::Platform& system = platform::current();
    const platform::WindowHandle window = g_app.window;

    g_app.fullScreen = !g_app.fullScreen;
    if (g_app.fullScreen) {
        savedExStyle = system.getWindowLong(window, platform::GWL_EXSTYLE);
        savedStyle = system.getWindowLong(window, platform::GWL_STYLE);
        system.getWindowRect(window, savedWindowRect);
        savedClientWidth = g_app.clientWidth;
        savedClientHeight = g_app.clientHeight;

        system.setWindowLong(window, platform::GWL_EXSTYLE, 0);
        system.setWindowLong(window, platform::GWL_STYLE, FULL_SCREEN_STYLE);
        system.setWindowPos(window, platform::ZOrder::Topmost, 0, 0, 0, 0, FRAME_CHANGE_FLAGS);

        const int width = system.screenWidth();
        const int height = system.screenHeight();
        rememberScreen(width, height);
        g_app.clientWidth = width;
        g_app.clientHeight = height;
        system.setWindowPos(window, platform::ZOrder::Topmost, 0, 0, width, height, platform::SWP_SHOWWINDOW);
    } else {
        system.setWindowLong(window, platform::GWL_EXSTYLE, savedExStyle);
        system.setWindowLong(window, platform::GWL_STYLE, savedStyle);
        system.setWindowPos(window, platform::ZOrder::NoTopmost, 0, 0, 0, 0, FRAME_CHANGE_FLAGS);

        // A size message delivered inside the call below sets the same values;
        // one delivered later finds them already in place.
        g_app.clientWidth = savedClientWidth;
        g_app.clientHeight = savedClientHeight;
        system.setWindowPos(window, platform::ZOrder::NoTopmost, savedWindowRect.left, savedWindowRect.top,
                            savedWindowRect.right - savedWindowRect.left,
                            savedWindowRect.bottom - savedWindowRect.top, platform::SWP_SHOWWINDOW);
    }

    fitProjectionToClientArea();
}

void fitProjectionToClientArea() {
    // A zero height (a window minimised when it was entered) has no aspect
    // ratio; the projection then keeps the one it has.
    if (g_app.clientHeight > 0 && g_app.clientWidth > 0) {
        const double aspect = static_cast<double>(g_app.clientWidth) / static_cast<double>(g_app.clientHeight);
        g_camera.perspective(CAMERA_FOV, static_cast<float>(aspect), NEAR_PLANE);
    }
}

void rememberScreen(int width, int height) {
    screenWidthNow = width;
    screenHeightNow = height;
}

void rememberOwnPlace(const platform::Rect& outer) {
    ownPlace = outer;
    ownPlaceKnown = true;
}

void followDisplayChange(int width, int height) {
    if (g_app.window == 0 || width <= 0 || height <= 0) return;
    rememberScreen(width, height);
    // A minimised window keeps a place of its own to come back to, which
    // repositioning it now would not change: the restore applies the screen.
    if (g_app.minimized) {
        screenChangedWhileMinimized = true;
        return;
    }
    fitWindowToScreen();
}

void followScreenAtRestore() {
    if (screenChangedWhileMinimized) {
        screenChangedWhileMinimized = false;
        fitWindowToScreen();
    } else if (g_app.fullScreen) {
        coverScreen();
    }
}

namespace {

bool sameRect(const platform::Rect& a, const platform::Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

void coverScreen() {
    platform::Platform& system = platform::current();
    const int width = screenWidthNow;
    const int height = screenHeightNow;
    platform::Rect present;
    if (g_app.window == 0 || width <= 0 || height <= 0) return;
    if (system.getWindowRect(g_app.window, present) && sameRect(present, platform::Rect{0, 0, width, height})) return;
    g_app.clientWidth = width;
    g_app.clientHeight = height;
    system.setWindowPos(g_app.window, platform::ZOrder::Unchanged, 0, 0, width, height, platform::SWP_NOZORDER);
    fitProjectionToClientArea();
}

void fitWindowToScreen() {
    platform::Platform& system = platform::current();
    const platform::WindowHandle window = g_app.window;
    const int width = screenWidthNow;
    const int height = screenHeightNow;
    if (window == 0 || width <= 0 || height <= 0) return;

    // The program's own centred place follows the screen; a place the user
    // chose (any other) is kept while the window lies wholly on the screen.
    auto keepsItsPlace = [&](const platform::Rect& r) {
        const bool own = !ownPlaceKnown || sameRect(r, ownPlace);
        return !own && r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
    };
    // Read first: the window's frame, learnt on the way, sizes the place.
    platform::Rect present;
    const bool known = system.getWindowRect(window, present);
    platform::Rect client, outer;
    mainWindowPlace(width, height, client, outer);
    if (g_app.fullScreen) {
        if (!keepsItsPlace(savedWindowRect)) {
            savedWindowRect = outer;
            savedClientWidth = client.right - client.left;
            savedClientHeight = client.bottom - client.top;
            rememberOwnPlace(outer);
        }
        coverScreen();
        return;
    }
    if (!known || keepsItsPlace(present) || sameRect(present, outer)) return;
    rememberOwnPlace(outer);
    system.moveWindow(window, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top, true);
}
