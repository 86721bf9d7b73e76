#pragma once
// A rigid body moved by per-frame rates: the ball. Velocity and turn rates
// are inputs for one frame; update() applies them for the elapsed time,
// rebuilds the world matrix and clears them.

#include "math/Mat4.h"
#include "math/Quat.h"
#include "math/Vec3.h"

class Actor {
public:
    // Spin, then attitude, then position; rebuilt by every update().
    Mat4 worldMatrix;
    // Attitude; a unit quaternion after every update.
    Quat orientation;
    // The body's own rotation (the rolling), applied before the attitude.
    Quat spin;
    // Unit local axes, taken from the attitude at the start of each update,
    // so between updates they lag the most recent turn by one frame.
    Vec3 right{1.0f, 0.0f, 0.0f};
    Vec3 up{0.0f, 1.0f, 0.0f};
    Vec3 forward{0.0f, 0.0f, -1.0f};
    Vec3 position;
    // Units per second along the local axes: x right, y up, z forward.
    Vec3 velocity;
    // Degrees per second: x pitch (local X), y heading (local Y, or world Y
    // when constrainToWorldY is set), z roll (local Z).
    Vec3 orientationRate;
    // Degrees per second for the spin, same layout.
    Vec3 spinRate;
    // Every heading turn, of the attitude and of the spin, is about world Y.
    bool constrainToWorldY = false;

    constexpr Actor() = default;

    void setVelocity(const Vec3& newVelocity);
    // Degrees per second, added into y (heading), x (pitch) and z (roll).
    void addOrientationRate(float heading, float pitch, float roll);
    void addSpinRate(float heading, float pitch, float roll);
    void update(float elapsedSeconds);

    // Recomputes right, up and forward from the attitude.
    void refreshAxes();
    // The turn by heading, then pitch, then roll (degrees), all about the
    // columns of basis as it was before any of them.
    Quat rotationDelta(const Mat4& basis, float heading, float pitch, float roll) const;
};
