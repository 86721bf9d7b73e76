// The full-screen switch on the scripted platform: the window it makes, the
// window it gives back, and the projection rebuilt for the client area in
// force after each switch, also when the window system reports the new size
// only after the switch has returned (as X11 does).

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/AppState.h"
#include "app/Application.h"
#include "app/FullScreen.h"
#include "platform/scripted/scripted_platform.h"
#include "scene/FollowCamera.h"
#include "scene/SceneGlobals.h"

namespace {

using platform::ScriptedPlatform;

constexpr std::uint32_t MAIN_STYLE = 0x06CA0000u;
constexpr std::uint32_t MAIN_EX_STYLE = 0x300u;
constexpr std::uint32_t FULL_SCREEN_STYLE = 0x86000000u;

// When set, size messages are held back and handed to the window procedure
// when the test says, as an asynchronous window system delivers them in a
// later drain. Everything else reaches windowProc as it comes.
bool g_sizesArriveLate = false;
struct HeldSize {
    platform::WindowHandle window;
    platform::WParam wParam;
    platform::LParam lParam;
};
std::vector<HeldSize> g_lateSizes;

platform::LResult mainWindowProc(platform::WindowHandle window, std::uint32_t message, platform::WParam wParam,
                                 platform::LParam lParam) {
    if (message == platform::WM_SIZE && g_sizesArriveLate) {
        g_lateSizes.push_back({window, wParam, lParam});
        return 0;
    }
    return windowProc(window, message, wParam, lParam);
}

// Elements 0 and 5 of the projection, which are all that the aspect ratio
// changes; worked from the camera's rule for 80 degrees: f = aspect / tan 40
// degrees and f x aspect.
struct Projection {
    float element0, element5;
};
constexpr Projection PROJECTION_16_9 = {2.118673f, 3.766530f};  // 1920 x 1080, 960 x 540, 800 x 450
constexpr Projection PROJECTION_5_4 = {1.489692f, 1.862115f};   // 1280 x 1024

bool sameRect(const platform::Rect& a, const platform::Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct SwitchCase {
    const char* name;
    int screenWidth, screenHeight;
    int clientWidth, clientHeight;  // the centred window's client area
    bool sizesArriveLate;
    Projection fullScreen, windowed;
};
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class FullScreenSwitch : public ::testing::TestWithParam<SwitchCase> {
protected:
    void SetUp() override {
        const SwitchCase& c = GetParam();
        g_sizesArriveLate = false;
        g_lateSizes.clear();
        scripted.setScreenSize(c.screenWidth, c.screenHeight);
        platform::install(&scripted);
        platform::WindowClass windowClass;
        windowClass.windowProc = &mainWindowProc;
        windowClass.className = "GLWindowClass";
        scripted.registerClass(windowClass);

        g_app = AppState();
        const int left = (c.screenWidth - c.clientWidth) / 2;
        const int top = (c.screenHeight - c.clientHeight) / 2;
        platform::Rect rect{left, top, left + c.clientWidth, top + c.clientHeight};
        scripted.adjustWindowRect(rect, MAIN_STYLE, MAIN_EX_STYLE);
        g_app.window = scripted.createWindow(MAIN_EX_STYLE, "GLWindowClass", "Tarnwick", MAIN_STYLE, rect.left,
                                             rect.top, rect.right - rect.left, rect.bottom - rect.top);
        ASSERT_NE(g_app.window, 0u);
        scripted.showWindow(g_app.window, platform::SW_SHOW);
        ASSERT_EQ(g_app.clientWidth, c.clientWidth);
        ASSERT_EQ(g_app.clientHeight, c.clientHeight);

        // A projection neither switch would build, so that each check sees
        // the switch's own.
        g_camera.perspective(80.0f, 1.0f, 1.0f);
        windowed = *scripted.window(g_app.window);
        g_sizesArriveLate = c.sizesArriveLate;
    }
    void TearDown() override {
        g_sizesArriveLate = false;
        platform::install(nullptr);
    }

    const ScriptedPlatform::Window& mainWindow() const { return *scripted.window(g_app.window); }

    void deliverLateSizes() {
        const std::vector<HeldSize> held = std::move(g_lateSizes);
        g_lateSizes.clear();
        const bool late = g_sizesArriveLate;
        g_sizesArriveLate = false;
        for (const HeldSize& size : held) windowProc(size.window, platform::WM_SIZE, size.wParam, size.lParam);
        g_sizesArriveLate = late;
    }

    static void expectProjection(const Projection& expected) {
        EXPECT_NEAR(g_camera.projectionMatrix.m[0], expected.element0, 2e-6f);
        EXPECT_NEAR(g_camera.projectionMatrix.m[5], expected.element5, 4e-6f);
    }

    void expectFullScreen() {
        const SwitchCase& c = GetParam();
        const ScriptedPlatform::Window& w = mainWindow();
        EXPECT_TRUE(g_app.fullScreen);
        EXPECT_EQ(w.style, FULL_SCREEN_STYLE);
        EXPECT_EQ(w.exStyle, 0u);
        EXPECT_EQ(w.frameStyle, FULL_SCREEN_STYLE) << "the frame change was applied";
        EXPECT_EQ(w.frameExStyle, 0u);
        EXPECT_TRUE(sameRect(w.rect, platform::Rect{0, 0, c.screenWidth, c.screenHeight}));
        EXPECT_TRUE(w.topmost);
        EXPECT_TRUE(w.visible);
        EXPECT_EQ(scripted.topWindow(), g_app.window);
        EXPECT_EQ(g_app.clientWidth, c.screenWidth);
        EXPECT_EQ(g_app.clientHeight, c.screenHeight);
        expectProjection(c.fullScreen);
    }

    void expectWindowed() {
        const SwitchCase& c = GetParam();
        const ScriptedPlatform::Window& w = mainWindow();
        EXPECT_FALSE(g_app.fullScreen);
        EXPECT_EQ(w.style, windowed.style);
        EXPECT_EQ(w.exStyle, windowed.exStyle);
        EXPECT_EQ(w.frameStyle, windowed.frameStyle);
        EXPECT_EQ(w.frameExStyle, windowed.frameExStyle);
        EXPECT_TRUE(sameRect(w.rect, windowed.rect));
        EXPECT_FALSE(w.topmost);
        EXPECT_FALSE(w.minimized);
        EXPECT_EQ(g_app.clientWidth, c.clientWidth);
        EXPECT_EQ(g_app.clientHeight, c.clientHeight);
        expectProjection(c.windowed);
    }

    ScriptedPlatform scripted;
    ScriptedPlatform::Window windowed;
};

TEST_P(FullScreenSwitch, EnterAndLeaveRestoreTheWindowExactly) {
    toggleFullScreen();
    expectFullScreen();
    deliverLateSizes();
    expectFullScreen();

    toggleFullScreen();
    expectWindowed();
    deliverLateSizes();
    expectWindowed();
}

TEST_P(FullScreenSwitch, LeavesNormallyAfterBeingMinimisedAndRestored) {
    toggleFullScreen();
    deliverLateSizes();
    // What losing activation while full screen does, and the user's restore.
    scripted.showWindow(g_app.window, platform::SW_MINIMIZE);
    scripted.showWindow(g_app.window, platform::SW_RESTORE);
    deliverLateSizes();
    expectFullScreen();

    toggleFullScreen();
    expectWindowed();
    deliverLateSizes();
    expectWindowed();
}

TEST_P(FullScreenSwitch, EachExitRestoresTheLatestEntry) {
    toggleFullScreen();
    toggleFullScreen();
    deliverLateSizes();
    scripted.moveWindow(g_app.window, 10, 20, windowed.rect.right - windowed.rect.left,
                        windowed.rect.bottom - windowed.rect.top, true);
    windowed = mainWindow();

    toggleFullScreen();
    expectFullScreen();
    toggleFullScreen();
    expectWindowed();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullScreenSwitch,
    ::testing::Values(
        SwitchCase{"HalfScreenWindow", 1920, 1080, 960, 540, false, PROJECTION_16_9, PROJECTION_16_9},
        SwitchCase{"SizesReportedLate", 1920, 1080, 960, 540, true, PROJECTION_16_9, PROJECTION_16_9},
        SwitchCase{"OtherAspectSizesReportedLate", 1280, 1024, 800, 450, true, PROJECTION_5_4, PROJECTION_16_9}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// A new resolution (WM_DISPLAYCHANGE): full screen covers the new screen;
// a window, or the one kept for leaving full screen, that would now be
// partly off the screen gets its centred place on it; one still wholly on
// it stays where it is.
struct DisplayChangeCase {
    const char* name;
    bool fullScreen;
    int left, top;                 // the window's client area at 1920 x 1080
    int newWidth, newHeight;       // the screen after the change
    int expectLeft, expectTop;     // the window's client area afterwards
    int expectWidth, expectHeight;  // (after leaving full screen, for those in it)
};
void PrintTo(const DisplayChangeCase& c, std::ostream* os) { *os << c.name; }

class DisplayChange : public ::testing::TestWithParam<DisplayChangeCase> {};

TEST_P(DisplayChange, FullScreenCoversTheNewScreenAndAWindowOffItIsCentredOnIt) {
    const DisplayChangeCase& c = GetParam();
    ScriptedPlatform scripted;
    scripted.setScreenSize(1920, 1080);
    platform::install(&scripted);
    platform::WindowClass windowClass;
    windowClass.windowProc = &mainWindowProc;
    windowClass.className = "GLWindowClass";
    scripted.registerClass(windowClass);
    g_app = AppState();
    g_sizesArriveLate = false;
    g_camera.perspective(80.0f, 1.0f, 1.0f);
    platform::Rect rect{c.left, c.top, c.left + 960, c.top + 540};
    scripted.adjustWindowRect(rect, MAIN_STYLE, MAIN_EX_STYLE);
    g_app.window = scripted.createWindow(MAIN_EX_STYLE, "GLWindowClass", "Tarnwick", MAIN_STYLE, rect.left, rect.top,
                                         rect.right - rect.left, rect.bottom - rect.top);
    ASSERT_NE(g_app.window, 0u);
    scripted.showWindow(g_app.window, platform::SW_SHOW);
    if (c.fullScreen) toggleFullScreen();

    scripted.setScreenSize(c.newWidth, c.newHeight);
    followDisplayChange();
    if (c.fullScreen) {
        EXPECT_TRUE(sameRect(scripted.window(g_app.window)->rect, platform::Rect{0, 0, c.newWidth, c.newHeight}));
        EXPECT_EQ(g_app.clientWidth, c.newWidth);
        EXPECT_EQ(g_app.clientHeight, c.newHeight);
        // Both new screens are 16:9.
        EXPECT_NEAR(g_camera.projectionMatrix.m[0], PROJECTION_16_9.element0, 2e-6f);
        EXPECT_NEAR(g_camera.projectionMatrix.m[5], PROJECTION_16_9.element5, 4e-6f);
        toggleFullScreen();
    }
    platform::Rect expected{c.expectLeft, c.expectTop, c.expectLeft + c.expectWidth, c.expectTop + c.expectHeight};
    scripted.adjustWindowRect(expected, MAIN_STYLE, MAIN_EX_STYLE);
    EXPECT_TRUE(sameRect(scripted.window(g_app.window)->rect, expected));
    EXPECT_EQ(g_app.clientWidth, c.expectWidth);
    EXPECT_EQ(g_app.clientHeight, c.expectHeight);
    platform::install(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayChange,
    ::testing::Values(DisplayChangeCase{"WindowOffTheSmallerScreen", false, 480, 270, 1280, 720, 320, 180, 640, 360},
                      DisplayChangeCase{"WindowStillOnTheSmallerScreen", false, 40, 60, 1280, 720, 40, 60, 960, 540},
                      DisplayChangeCase{"WindowOnALargerScreen", false, 480, 270, 2560, 1440, 480, 270, 960, 540},
                      DisplayChangeCase{"FullScreenShrunk", true, 480, 270, 1280, 720, 320, 180, 640, 360},
                      DisplayChangeCase{"FullScreenGrown", true, 480, 270, 2560, 1440, 480, 270, 960, 540}),
    [](const ::testing::TestParamInfo<DisplayChangeCase>& info) { return std::string(info.param.name); });

}  // namespace
