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

constexpr float FIELD_OF_VIEW = 80.0f;  // degrees, as at scene setup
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
        g_camera.perspective(FIELD_OF_VIEW, static_cast<float>(aspect), NEAR_PLANE);
    }
}

void followDisplayChange() {
    platform::Platform& system = platform::current();
    const platform::WindowHandle window = g_app.window;
    const int width = system.screenWidth();
    const int height = system.screenHeight();
    if (window == 0 || width <= 0 || height <= 0) return;

    // A window that no longer lies wholly on the screen, the one kept for
    // leaving full screen too, gets the place a new run would give it.
    auto offScreen = [&](const platform::Rect& r) {
        return r.left < 0 || r.top < 0 || r.right > width || r.bottom > height;
    };
    // Read first: the window's frame, learnt on the way, sizes the place.
    platform::Rect present;
    const bool known = system.getWindowRect(window, present);
    platform::Rect client, outer;
    mainWindowPlace(client, outer);
    if (g_app.fullScreen) {
        if (offScreen(savedWindowRect)) {
            savedWindowRect = outer;
            savedClientWidth = client.right - client.left;
            savedClientHeight = client.bottom - client.top;
        }
        g_app.clientWidth = width;
        g_app.clientHeight = height;
        system.setWindowPos(window, platform::ZOrder::Unchanged, 0, 0, width, height, platform::SWP_NOZORDER);
        fitProjectionToClientArea();
        return;
    }
    if (!known || !offScreen(present)) return;
    system.moveWindow(window, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top, true);
}
