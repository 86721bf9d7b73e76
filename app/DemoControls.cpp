#include "app/DemoControls.h"

#include "app/AppState.h"
#include "app/FullScreen.h"
#include "app/KeyboardState.h"
#include "gl/Extensions.h"
#include "platform/Platform.h"
#include "scene/Actor.h"
#include "scene/FollowCamera.h"
#include "scene/SceneGlobals.h"

namespace {

constexpr int KEY_H = 0x48;
constexpr int KEY_V = 0x56;
constexpr int KEY_W = 0x57;
constexpr int KEY_S = 0x53;
constexpr int KEY_A = 0x41;
constexpr int KEY_D = 0x44;

constexpr float ROLL_SPEED = 60.0f;   // units per second
constexpr float SPIN_RATE = 140.0f;   // degrees per second about the right axis
constexpr float TURN_RATE = 60.0f;    // degrees per second of heading

// The floor's half-size (512) less the ball's radius (20); exclusive.
constexpr float FLOOR_BOUND = 492.0f;

}  // namespace

void processCommandKeys() {
    const KeyboardState& keys = KeyboardState::instance();

    if (keys.keyPressed(platform::VK_ESCAPE)) {
        // Handled by a later drain of the loop; this frame still runs.
        platform::current().postMessage(g_app.window, platform::WM_CLOSE, 0, 0);
    }
    // Alt only has to be held; Enter must go down in this frame.
    if ((keys.keyDown(platform::VK_LMENU) || keys.keyDown(platform::VK_RMENU)) &&
        keys.keyPressed(platform::VK_RETURN)) {
        toggleFullScreen();
    }
    if (keys.keyPressed(KEY_H)) {
        g_app.helpVisible = !g_app.helpVisible;
    }
    if (keys.keyPressed(KEY_V)) {
        setVerticalSync(!g_app.vsyncEnabled);
    }
}

float limitSpeedToFloor(float speed, float seconds) {
    const float step = speed * seconds;
    // Position and forward axis as they stand before this frame's update.
    const Vec3& position = g_ball.position;
    const Vec3& forward = g_ball.forward;
    const float nextX = position.x + forward.x * step;
    const float nextZ = position.z + forward.z * step;
    if (-FLOOR_BOUND < nextX && nextX < FLOOR_BOUND && -FLOOR_BOUND < nextZ && nextZ < FLOOR_BOUND) {
        return speed;
    }
    return 0.0f;
}

void driveBall(float seconds) {
    const KeyboardState& keys = KeyboardState::instance();

    float speed = 0.0f;
    float spinRate = 0.0f;
    float turnRate = 0.0f;

    // Backwards wins over forwards, left over right: later tests overwrite.
    if (keys.keyDown(KEY_W) || keys.keyDown(platform::VK_UP)) {
        speed = ROLL_SPEED;
        spinRate = -SPIN_RATE;
    }
    if (keys.keyDown(KEY_S) || keys.keyDown(platform::VK_DOWN)) {
        speed = -ROLL_SPEED;
        spinRate = SPIN_RATE;
    }
    if (keys.keyDown(KEY_D) || keys.keyDown(platform::VK_RIGHT)) {
        turnRate = -TURN_RATE;
    }
    if (keys.keyDown(KEY_A) || keys.keyDown(platform::VK_LEFT)) {
        turnRate = TURN_RATE;
    }

    speed = limitSpeedToFloor(speed, seconds);

    g_ball.setVelocity(Vec3(0.0f, 0.0f, speed));
    g_ball.addOrientationRate(turnRate, 0.0f, 0.0f);
    g_ball.addSpinRate(0.0f, spinRate, 0.0f);
    g_ball.update(seconds);

    // The ball's turn is reversed while it moves backwards, so the camera's
    // swing is too, keeping the camera behind it.
    g_camera.pitchRate = 0.0f;
    g_camera.headingRate = speed < 0.0f ? -turnRate : turnRate;
    g_camera.target = g_ball.position;
    g_camera.update(seconds);
}
