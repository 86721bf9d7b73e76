// The key bindings, through the scripted platform's key table and the
// program's own window procedure: the floor bound, the movement keys as a
// table of where the ball and the camera end up, worked by hand, and the
// one-shot commands as frame scripts.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <cstring>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/Application.h"
#include "app/DemoControls.h"
#include "app/KeyboardState.h"
#include "gl/Extensions.h"
#include "platform/scripted/scripted_platform.h"
#include "scene/Actor.h"
#include "scene/FollowCamera.h"
#include "scene/SceneGlobals.h"
#include "support/main_window.h"

namespace {

using platform::ScriptedPlatform;

constexpr int KEY_A = 0x41;
constexpr int KEY_D = 0x44;
constexpr int KEY_H = 0x48;
constexpr int KEY_S = 0x53;
constexpr int KEY_V = 0x56;
constexpr int KEY_W = 0x57;

constexpr std::uint32_t MAIN_STYLE = support::MAIN_WINDOW_STYLE;
constexpr std::uint32_t MAIN_EX_STYLE = 0x300u;

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install(&scripted);
        platform::WindowClass windowClass;
        windowClass.windowProc = &windowProc;
        windowClass.className = "GLWindowClass";
        scripted.registerClass(windowClass);

        g_app = AppState();
        platform::Rect rect{480, 270, 1440, 810};
        scripted.adjustWindowRect(rect, MAIN_STYLE, MAIN_EX_STYLE);
        g_app.window = scripted.createWindow(MAIN_EX_STYLE, "GLWindowClass", "Tarnwick", MAIN_STYLE, rect.left,
                                             rect.top, rect.right - rect.left, rect.bottom - rect.top);
        ASSERT_NE(g_app.window, 0u);
        scripted.showWindow(g_app.window, platform::SW_SHOW);

        // A current context, so that the swap-interval entry point can be found.
        resetExtensionCaches();
        g_app.deviceContext = scripted.getDC(g_app.window);
        scripted.setPixelFormat(g_app.deviceContext, ScriptedPlatform::PLAIN_FORMAT, platform::PixelFormatDescriptor());
        g_app.renderContext = scripted.createContext(g_app.deviceContext);
        scripted.makeCurrent(g_app.deviceContext, g_app.renderContext);

        // The scene's starting poses.
        g_ball = Actor();
        g_ball.constrainToWorldY = true;
        g_ball.position = Vec3(0.0f, 21.0f, 0.0f);
        g_camera = FollowCamera();
        g_camera.perspective(80.0f, float(960.0 / 540.0), 1.0f);
        g_camera.lookAt(Vec3(0.0f, 60.0f, 140.0f), Vec3(0.0f, 0.0f, 0.0f), Vec3::WORLD_Y_AXIS);

        frameHolding({});
        frameHolding({});
    }
    void TearDown() override { platform::install(nullptr); }

    // Takes one snapshot with exactly these keys held.
    void frameHolding(const std::vector<int>& keys) {
        for (int vk = 0; vk < 256; ++vk) scripted.setKeyState(vk, false);
        for (int vk : keys) scripted.setKeyState(vk, true);
        KeyboardState::instance().update();
    }

    ScriptedPlatform scripted;
};

// ---- The floor bound ---------------------------------------------------------------

struct BoundCase {
    const char* name;
    Vec3 position;
    Vec3 forward;
    float speed;
    bool allowed;
};
void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class FloorBound : public ControlsTest, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(FloorBound, RefusesAStepThatReachesTheEdge) {
    const BoundCase& c = GetParam();
    g_ball.position = c.position;
    g_ball.forward = c.forward;
    // 0.25 s: steps of exactly 15 units at 60 units per second.
    EXPECT_EQ(limitSpeedToFloor(c.speed, 0.25f), c.allowed ? c.speed : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FloorBound,
    ::testing::Values(BoundCase{"LandsOnMinusZEdge", {0, 21, -477}, {0, 0, -1}, 60, false},
                      BoundCase{"LandsJustInsideMinusZEdge", {0, 21, -476.99f}, {0, 0, -1}, 60, true},
                      BoundCase{"LandsOnPlusXEdge", {477, 21, 0}, {1, 0, 0}, 60, false},
                      BoundCase{"LandsJustInsidePlusXEdge", {476.99f, 21, 0}, {1, 0, 0}, 60, true},
                      BoundCase{"BackwardsOntoPlusZEdge", {0, 21, 477}, {0, 0, -1}, -60, false},
                      BoundCase{"BackwardsOntoMinusXEdge", {-477, 21, 0}, {1, 0, 0}, -60, false},
                      BoundCase{"StepPointsInwardFromTheEdge", {0, 21, -491.5f}, {0, 0, 1}, 60, true},
                      BoundCase{"HeightIsNotBounded", {0, 5000, 0}, {0, 1, 0}, 60, true}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

// ---- Driving the ball ---------------------------------------------------------------

// What a quarter of a second of driving from the starting pose (facing -z)
// leaves, worked by hand: 60 units per second moves the ball 15 units along
// its facing before the turn; 60 degrees per second turns it 15 degrees
// (left when positive, reversed while it moves backwards); rolling at 140
// degrees per second turns its spin 35 degrees about its right axis; the
// camera swings its offset (0, 60, 140) by its own 15 degrees, behind the
// ball again.
constexpr float COS_7_5 = 0.9914449f, SIN_7_5 = 0.1305262f;
constexpr float COS_17_5 = 0.9537170f, SIN_17_5 = 0.3007058f;
const Quat NO_TURN{1.0f, 0.0f, 0.0f, 0.0f};
const Quat TURNED_LEFT{COS_7_5, 0.0f, SIN_7_5, 0.0f};  // 15 degrees about +y
const Quat TURNED_RIGHT{COS_7_5, 0.0f, -SIN_7_5, 0.0f};
const Quat NO_ROLL{1.0f, 0.0f, 0.0f, 0.0f};
const Quat ROLLED_FORWARDS{COS_17_5, -SIN_17_5, 0.0f, 0.0f};  // -35 degrees about +x
const Quat ROLLED_BACKWARDS{COS_17_5, SIN_17_5, 0.0f, 0.0f};
const Vec3 CAMERA_BEHIND{0.0f, 60.0f, 140.0f};
const Vec3 CAMERA_SWUNG_LEFT{36.23467f, 60.0f, 135.22962f};  // 140 sin 15, 140 cos 15
const Vec3 CAMERA_SWUNG_RIGHT{-36.23467f, 60.0f, 135.22962f};

struct DriveCase {
    const char* name;
    std::vector<int> keys;
    Vec3 start;
    float cameraHeading;  // the camera's heading rate, degrees per second
    Vec3 end;             // where the ball is after the step
    Quat orientation;     // its facing after the step
    Quat spin;            // its rolling after the step
    Vec3 cameraOffset;    // eye - target after the step
};
void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }

class DriveBall : public ControlsTest, public ::testing::WithParamInterface<DriveCase> {};

void expectQuat(const Quat& actual, const Quat& expected, const char* what) {
    EXPECT_NEAR(actual.w, expected.w, 1e-6f) << what;
    EXPECT_NEAR(actual.x, expected.x, 1e-6f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-6f) << what;
}

void expectVec3(const Vec3& actual, const Vec3& expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST_P(DriveBall, MovementKeysMoveTurnAndRollTheBallAndSwingTheCamera) {
    const DriveCase& c = GetParam();
    g_ball.position = c.start;
    g_camera.target = c.start;
    g_camera.pitchRate = 5.0f;  // left over from nowhere: the controls set it every frame

    frameHolding(c.keys);
    driveBall(0.25f);

    expectVec3(g_ball.position, c.end, 1e-4f, "position");
    EXPECT_EQ(g_ball.worldMatrix.m[12], g_ball.position.x);
    EXPECT_EQ(g_ball.worldMatrix.m[13], g_ball.position.y);
    EXPECT_EQ(g_ball.worldMatrix.m[14], g_ball.position.z);
    expectQuat(g_ball.orientation, c.orientation, "orientation");
    expectQuat(g_ball.spin, c.spin, "spin");
    EXPECT_EQ(g_camera.headingRate, c.cameraHeading);
    EXPECT_EQ(g_camera.pitchRate, 0.0f);
    EXPECT_EQ(std::memcmp(&g_camera.target, &g_ball.position, sizeof(Vec3)), 0) << "the camera follows the ball";
    expectVec3(g_camera.eye - g_camera.target, c.cameraOffset, 1e-3f, "camera offset");
}

const Vec3 CENTRE{0.0f, 21.0f, 0.0f};
const Vec3 NEAR_MINUS_Z_EDGE{0.0f, 21.0f, -480.0f};  // facing -z: forwards leaves the floor
const Vec3 NEAR_PLUS_Z_EDGE{0.0f, 21.0f, 480.0f};    // backwards leaves the floor

INSTANTIATE_TEST_SUITE_P(
    Cases, DriveBall,
    ::testing::Values(
        DriveCase{"NoKey", {}, CENTRE, 0, CENTRE, NO_TURN, NO_ROLL, CAMERA_BEHIND},
        DriveCase{"W", {KEY_W}, CENTRE, 0, {0, 21, -15}, NO_TURN, ROLLED_FORWARDS, CAMERA_BEHIND},
        DriveCase{"UpAndLeftArrows", {platform::VK_UP, platform::VK_LEFT}, CENTRE, 60, {0, 21, -15}, TURNED_LEFT,
                  ROLLED_FORWARDS, CAMERA_SWUNG_LEFT},
        // Right while backwards: the ball's turn is reversed, and the camera's
        // rate negated, so both go left and the camera stays behind.
        DriveCase{"DownAndRightArrows", {platform::VK_DOWN, platform::VK_RIGHT}, CENTRE, 60, {0, 21, 15}, TURNED_LEFT,
                  ROLLED_BACKWARDS, CAMERA_SWUNG_LEFT},
        DriveCase{"WAndSGoBackwards", {KEY_W, KEY_S}, CENTRE, 0, {0, 21, 15}, NO_TURN, ROLLED_BACKWARDS, CAMERA_BEHIND},
        DriveCase{"AAndDTurnLeft", {KEY_A, KEY_D}, CENTRE, 60, CENTRE, TURNED_LEFT, NO_ROLL, CAMERA_SWUNG_LEFT},
        DriveCase{"SAndA", {KEY_S, KEY_A}, CENTRE, -60, {0, 21, 15}, TURNED_RIGHT, ROLLED_BACKWARDS,
                  CAMERA_SWUNG_RIGHT},
        DriveCase{"WFacingOutAtTheEdgeStopsButSpins", {KEY_W}, NEAR_MINUS_Z_EDGE, 0, NEAR_MINUS_Z_EDGE, NO_TURN,
                  ROLLED_FORWARDS, CAMERA_BEHIND},
        DriveCase{"WAndAFacingOutAtTheEdgeStillTurn", {KEY_W, KEY_A}, NEAR_MINUS_Z_EDGE, 60, NEAR_MINUS_Z_EDGE,
                  TURNED_LEFT, ROLLED_FORWARDS, CAMERA_SWUNG_LEFT},
        DriveCase{"SAtTheEdgeMovesBackInward", {KEY_S}, NEAR_MINUS_Z_EDGE, 0, {0, 21, -465}, NO_TURN,
                  ROLLED_BACKWARDS, CAMERA_BEHIND},
        // Stopped, so not moving backwards: the turn is not reversed.
        DriveCase{"SAndAStoppedAtTheEdge", {KEY_S, KEY_A}, NEAR_PLUS_Z_EDGE, 60, NEAR_PLUS_Z_EDGE, TURNED_LEFT,
                  ROLLED_BACKWARDS, CAMERA_SWUNG_LEFT}),
    [](const ::testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });

// ---- Command keys -------------------------------------------------------------------

struct CommandCase {
    const char* name;
    std::vector<std::vector<int>> frames;  // keys held in each frame
    int closesPosted;
    bool helpVisible;
    bool vsyncEnabled;
    int fullScreenSwitches;
    bool swapControl = true;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class CommandKeys : public ControlsTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandKeys, ActOnceWhenPressed) {
    const CommandCase& c = GetParam();
    scripted.setHasSwapInterval(c.swapControl);
    scripted.clearCalls();

    for (const std::vector<int>& keys : c.frames) {
        frameHolding(keys);
        processCommandKeys();
    }

    int closes = 0;
    for (const platform::Message& m : scripted.queue()) {
        if (m.message == platform::WM_CLOSE) {
            ++closes;
            EXPECT_EQ(m.window, g_app.window);
            EXPECT_EQ(m.wParam, 0u);
            EXPECT_EQ(m.lParam, 0);
        }
    }
    EXPECT_EQ(closes, c.closesPosted);
    EXPECT_TRUE(scripted.windowExists(g_app.window)) << "the close is only posted";
    EXPECT_EQ(g_app.helpVisible, c.helpVisible);
    EXPECT_EQ(g_app.vsyncEnabled, c.vsyncEnabled);
    if (c.vsyncEnabled) {
        EXPECT_EQ(scripted.lastSwapInterval(), 1);
    }
    // Each switch repositions the window twice.
    EXPECT_EQ(scripted.count("setWindowPos"), std::size_t(2 * c.fullScreenSwitches));
    EXPECT_EQ(g_app.fullScreen, c.fullScreenSwitches % 2 == 1);
}

using platform::VK_ESCAPE;
using platform::VK_LMENU;
using platform::VK_RETURN;
using platform::VK_RMENU;

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandKeys,
    ::testing::Values(
        CommandCase{"EscHAndVInOneFrame", {{VK_ESCAPE, KEY_H, KEY_V}}, 1, true, true, 0},
        CommandCase{"HeldCommandKeysActOnce",
                    {{VK_ESCAPE, KEY_H, KEY_V}, {VK_ESCAPE, KEY_H, KEY_V}}, 1, true, true, 0},
        CommandCase{"HAndVPressedTwice", {{KEY_H, KEY_V}, {}, {KEY_H, KEY_V}}, 0, false, false, 0},
        CommandCase{"VWithoutSwapControl", {{KEY_V}}, 0, false, false, 0, false},
        CommandCase{"EnterHeldBeforeAlt", {{VK_RETURN}, {VK_RETURN, VK_LMENU}}, 0, false, false, 0},
        CommandCase{"EnterAlone", {{VK_RETURN}}, 0, false, false, 0},
        CommandCase{"LeftAltHeldThenEnter", {{VK_LMENU}, {VK_LMENU, VK_RETURN}}, 0, false, false, 1},
        CommandCase{"RightAltAndEnterTogether", {{VK_RMENU, VK_RETURN}}, 0, false, false, 1},
        CommandCase{"AltHeldEnterPressedTwice", {{VK_LMENU, VK_RETURN}, {VK_LMENU}, {VK_LMENU, VK_RETURN}}, 0, false,
                    false, 2},
        CommandCase{"AltAndEnterHeld", {{VK_RMENU, VK_RETURN}, {VK_RMENU, VK_RETURN}}, 0, false, false, 1}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

}  // namespace
