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
#include "support/main_window.h"

namespace {

using platform::ScriptedPlatform;

constexpr std::uint32_t MAIN_STYLE = support::MAIN_WINDOW_STYLE;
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

// A new resolution (WM_DISPLAYCHANGE), one change or several: full screen
// covers the screen as it is now, also when the change came while the window
// was minimised (checked after the restore); the program's own centred place
// follows the screen, and a place the user chose is kept while the window
// lies wholly on the screen. The message's size is used: the screen is not
// asked for again.
struct DisplayChangeCase {
    const char* name;
    int userLeft, userTop;  // the client area moved there by the user; -1: the program's own place
    bool fullScreen, minimized;
    std::vector<std::pair<int, int>> screens;  // the screen after each change, from 1920 x 1080
    int expectLeft, expectTop, expectWidth, expectHeight;  // the window's client area at the end
};
void PrintTo(const DisplayChangeCase& c, std::ostream* os) { *os << c.name; }

class DisplayChange : public ::testing::TestWithParam<DisplayChangeCase> {};

TEST_P(DisplayChange, FullScreenCoversTheScreenAndTheOwnPlaceFollowsIt) {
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
    g_app.window = createMainWindow(windowClass);
    ASSERT_NE(g_app.window, 0u);
    scripted.showWindow(g_app.window, platform::SW_SHOW);
    if (c.userLeft >= 0) {
        platform::Rect moved{c.userLeft, c.userTop, c.userLeft + 960, c.userTop + 540};
        scripted.adjustWindowRect(moved, MAIN_STYLE, MAIN_EX_STYLE);
        scripted.moveWindow(g_app.window, moved.left, moved.top, moved.right - moved.left, moved.bottom - moved.top,
                            true);
    }
    if (c.fullScreen) toggleFullScreen();
    if (c.minimized) scripted.showWindow(g_app.window, platform::SW_MINIMIZE);
    ASSERT_EQ(g_app.minimized, c.minimized);

    scripted.clearCalls();
    for (const auto& screen : c.screens) {
        scripted.setScreenSize(screen.first, screen.second);
        windowProc(g_app.window, platform::WM_DISPLAYCHANGE, 32,
                   platform::LParam(std::uint32_t(screen.second) << 16 | std::uint32_t(screen.first)));
    }
    EXPECT_EQ(scripted.count("screenWidth") + scripted.count("screenHeight"), 0u);
    if (c.minimized) {
        EXPECT_EQ(scripted.count("setWindowPos") + scripted.count("moveWindow"), 0u) << "moved while minimised";
        scripted.activateFromOutside(g_app.window);
        ASSERT_FALSE(scripted.window(g_app.window)->minimized);
    }
    const int width = c.screens.back().first, height = c.screens.back().second;
    if (c.fullScreen) {
        EXPECT_TRUE(sameRect(scripted.window(g_app.window)->rect, platform::Rect{0, 0, width, height}));
        EXPECT_EQ(g_app.clientWidth, width);
        EXPECT_EQ(g_app.clientHeight, height);
        // Every screen here is 16:9.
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

const std::vector<std::pair<int, int>> SMALLER = {{1280, 720}};
const std::vector<std::pair<int, int>> LARGER = {{2560, 1440}};
const std::vector<std::pair<int, int>> SMALLER_AND_BACK = {{1280, 720}, {1920, 1080}};
const std::vector<std::pair<int, int>> LARGER_AND_BACK = {{2560, 1440}, {1920, 1080}};

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayChange,
    ::testing::Values(
        DisplayChangeCase{"OwnPlaceOnASmallerScreen", -1, -1, false, false, SMALLER, 320, 180, 640, 360},
        DisplayChangeCase{"OwnPlaceOnALargerScreen", -1, -1, false, false, LARGER, 640, 360, 1280, 720},
        DisplayChangeCase{"OwnPlaceSmallerAndBack", -1, -1, false, false, SMALLER_AND_BACK, 480, 270, 960, 540},
        DisplayChangeCase{"UserPlaceStillOnTheSmallerScreen", 40, 60, false, false, SMALLER, 40, 60, 960, 540},
        DisplayChangeCase{"UserPlaceOffTheSmallerScreen", 400, 200, false, false, SMALLER, 320, 180, 640, 360},
        DisplayChangeCase{"UserPlaceOnALargerScreen", 40, 60, false, false, LARGER, 40, 60, 960, 540},
        DisplayChangeCase{"FullScreenShrunk", -1, -1, true, false, SMALLER, 320, 180, 640, 360},
        DisplayChangeCase{"FullScreenGrown", -1, -1, true, false, LARGER, 640, 360, 1280, 720},
        DisplayChangeCase{"FullScreenSmallerAndBack", -1, -1, true, false, SMALLER_AND_BACK, 480, 270, 960, 540},
        DisplayChangeCase{"FullScreenUserPlaceKept", 40, 60, true, false, SMALLER_AND_BACK, 40, 60, 960, 540},
        DisplayChangeCase{"MinimizedFullScreenShrunk", -1, -1, true, true, SMALLER, 320, 180, 640, 360},
        DisplayChangeCase{"MinimizedFullScreenGrown", -1, -1, true, true, LARGER, 640, 360, 1280, 720},
        DisplayChangeCase{"MinimizedFullScreenLargerAndBack", -1, -1, true, true, LARGER_AND_BACK, 480, 270, 960,
                          540},
        DisplayChangeCase{"MinimizedOwnPlaceOnASmallerScreen", -1, -1, false, true, SMALLER, 320, 180, 640, 360}),
    [](const ::testing::TestParamInfo<DisplayChangeCase>& info) { return std::string(info.param.name); });

}  // namespace
