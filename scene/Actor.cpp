#include "scene/Actor.h"

namespace {

// One correction at most per call, each comparison strict: the accumulators
// are cleared every update, so a single wrap is all they ever need.
float wrapOnce(float degrees)
{
    if (degrees > 360.0f)
        degrees -= 360.0f;
    if (degrees < -360.0f)
        degrees += 360.0f;
    return degrees;
}

void accumulate(Vec3& rates, float heading, float pitch, float roll)
{
    rates.y += heading;
    rates.x += pitch;
    rates.z += roll;
    rates.x = wrapOnce(rates.x);
    rates.y = wrapOnce(rates.y);
    rates.z = wrapOnce(rates.z);
}

} // namespace

void Actor::setVelocity(const Vec3& newVelocity)
{
    velocity = newVelocity;
}

void Actor::addOrientationRate(float heading, float pitch, float roll)
{
    accumulate(orientationRate, heading, pitch, roll);
}

void Actor::addSpinRate(float heading, float pitch, float roll)
{
    accumulate(spinRate, heading, pitch, roll);
}

void Actor::refreshAxes()
{
    const Mat4 basis = Quat::toMat4(orientation);
    const float* m = basis.m;
    right = Vec3::normalize(Vec3(m[0], m[1], m[2]));
    up = Vec3::normalize(Vec3(m[4], m[5], m[6]));
    forward = Vec3::normalize(Vec3(-m[8], -m[9], -m[10]));
}

Quat Actor::rotationDelta(const Mat4& basis, float heading, float pitch, float roll) const
{
    // All three axes come from the basis as it was before any of the turns;
    // an angle of exactly zero is skipped rather than multiplied in.
    const float* m = basis.m;
    Quat result = Quat::IDENTITY;
    if (heading != 0.0f) {
        const Vec3 axis = constrainToWorldY ? Vec3::WORLD_Y_AXIS : Vec3(m[4], m[5], m[6]);
        result *= Quat::fromAxisAngle(axis, heading);
    }
    if (pitch != 0.0f)
        result *= Quat::fromAxisAngle(Vec3(m[0], m[1], m[2]), pitch);
    if (roll != 0.0f)
        result *= Quat::fromAxisAngle(Vec3(m[8], m[9], m[10]), roll);
    return result;
}

void Actor::update(float elapsedSeconds)
{
    const Vec3 distance = velocity * elapsedSeconds;
    const Vec3 turn = orientationRate * elapsedSeconds;
    const Vec3 roll = spinRate * elapsedSeconds;

    // The move uses the axes of the attitude before this frame's turn.
    refreshAxes();
    const Vec3 old = position;
    position += right * distance.x;
    position += up * distance.y;
    position += forward * distance.z;

    // Moving backwards reverses the turn, so the ball steers like a vehicle
    // in reverse. Not moving at all counts as not backwards; the length is
    // tested first because a zero displacement has no direction.
    Quat delta = rotationDelta(Quat::toMat4(orientation), turn.y, turn.x, turn.z);
    const Vec3 displacement = position - old;
    if (Vec3::dot(displacement, displacement) > 0.0f) {
        const Vec3 direction = Vec3::normalize(displacement);
        if (Vec3::dot(direction, forward) < 0.0f)
            delta = Quat::inverse(delta);
    }
    orientation = Quat::normalize(orientation * delta);

    // The spin turns about its own axes and is never reversed.
    const Quat spinDelta = rotationDelta(Quat::toMat4(spin), roll.y, roll.x, roll.z);
    spin = Quat::normalize(spin * spinDelta);

    // Spin first, then attitude: the rolling happens about the body's axes.
    worldMatrix = Quat::toMat4(Quat::normalize(spin * orientation));
    worldMatrix.m[12] = position.x;
    worldMatrix.m[13] = position.y;
    worldMatrix.m[14] = position.z;

    velocity = Vec3();
    orientationRate = Vec3();
    spinRate = Vec3();
}
