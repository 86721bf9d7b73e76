#pragma once
// The camera that trails the ball: it keeps an offset from the target,
// swings it by heading and pitch rates, and looks at the target with world Y
// as up.

#include "math/Mat4.h"
#include "math/Vec3.h"

// The far plane distance every projection uses.
constexpr float CAMERA_ZFAR = 2048.0f;
// The field of view, in degrees, that the scene setup and every full-screen
// switch give perspective().
constexpr float CAMERA_FOV = 80.0f;

class FollowCamera {
public:
    // Degrees per second about world Y; set by the controls each frame and
    // not cleared here.
    float headingRate = 0.0f;
    // Degrees per second about world X.
    float pitchRate = 0.0f;
    // As last given to perspective(): degrees, near and far distances.
    float fov = CAMERA_FOV;
    float znear = 1.0f;
    float zfar = 1000.0f;
    Vec3 eye;
    Vec3 target;
    // Eye minus target, not normalised: its length is the follow distance.
    Vec3 offset;
    Vec3 xAxis{1.0f, 0.0f, 0.0f};
    Vec3 yAxis{0.0f, 1.0f, 0.0f};
    // Unit axis from the target towards the eye (the view looks along -zAxis);
    // the renderer also uses it as the light direction.
    Vec3 zAxis{0.0f, 0.0f, 1.0f};
    // World to eye; loaded as the modelview matrix.
    Mat4 viewMatrix;
    Mat4 projectionMatrix;

    constexpr FollowCamera() = default;

    // fov in degrees is the horizontal angle at aspect 1 (see the .cpp);
    // the far plane is always CAMERA_ZFAR.
    void perspective(float fovDegrees, float aspect, float nearDistance);
    // Right-handed look-at; up is used, not stored.
    void lookAt(const Vec3& eyePosition, const Vec3& targetPosition, const Vec3& upDirection);
    // Swings the offset by the rates over elapsedSeconds and looks at target.
    void update(float elapsedSeconds);
};
