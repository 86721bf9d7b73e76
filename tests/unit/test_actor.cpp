// The ball's motion model: moving along the axes from before the turn,
// reversing the turn when moving backwards, rate wrap, spin order.

#include "scene/Actor.h"

#include "math/Mat4.h"
#include "math/Quat.h"
#include "math/Vec3.h"
#include "scene/FollowCamera.h"

#include "math_checks.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

namespace {

using namespace math_checks;

// q and -q are the same rotation.
void expectSameRotation(const Quat& expected, const Quat& actual, float tol = kTol)
{
    const float sign = (expected.w * actual.w + expected.x * actual.x + expected.y * actual.y +
                        expected.z * actual.z) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(expected.w, sign * actual.w, tol);
    EXPECT_NEAR(expected.x, sign * actual.x, tol);
    EXPECT_NEAR(expected.y, sign * actual.y, tol);
    EXPECT_NEAR(expected.z, sign * actual.z, tol);
}

void expectMatEq(const Mat4& expected, const Mat4& actual, float tol = 0.0f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.m[i], actual.m[i], tol) << "element " << i;
}

// Heading of an attitude turned only about world Y, in degrees.
float headingDegrees(const Quat& q)
{
    return 2.0f * std::atan2(q.y, q.w) * 180.0f / 3.14159265f;
}

Vec3 forwardOf(const Quat& q)
{
    const Mat4 m = Quat::toMat4(q);
    return Vec3(-m.m[8], -m.m[9], -m.m[10]);
}

const Vec3 X(1.0f, 0.0f, 0.0f);
const Vec3 Y(0.0f, 1.0f, 0.0f);

} // namespace

TEST(ActorUpdate, FreshActorMovesForwardAlongMinusZ)
{
    Actor actor;
    actor.setVelocity(Vec3(0.0f, 0.0f, 60.0f));
    actor.update(1.0f);

    expectVecNear(Vec3(0.0f, 0.0f, -60.0f), actor.position, 0.0f);
    Mat4 expected;
    expected.m[14] = -60.0f;
    expectMatEq(expected, actor.worldMatrix);
    expectSameRotation(Quat::IDENTITY, actor.orientation, 0.0f);
    expectSameRotation(Quat::IDENTITY, actor.spin, 0.0f);
}

TEST(ActorUpdate, ConsumesItsInputs)
{
    Actor actor;
    actor.constrainToWorldY = true;
    actor.setVelocity(Vec3(1.0f, 2.0f, 3.0f));
    actor.addOrientationRate(10.0f, 20.0f, 30.0f);
    actor.addSpinRate(40.0f, 50.0f, 60.0f);
    actor.update(0.1f);

    expectVecNear(Vec3(), actor.velocity, 0.0f);
    expectVecNear(Vec3(), actor.orientationRate, 0.0f);
    expectVecNear(Vec3(), actor.spinRate, 0.0f);

    // A second update without new input changes nothing.
    const Vec3 position = actor.position;
    const Quat orientation = actor.orientation;
    const Mat4 world = actor.worldMatrix;
    actor.update(0.1f);
    expectVecNear(position, actor.position, 0.0f);
    expectSameRotation(orientation, actor.orientation, 0.0f);
    expectMatEq(world, actor.worldMatrix, 1e-6f);
}

TEST(ActorUpdate, PositionWrittenDirectlyReachesTheMatrixAtTheNextUpdate)
{
    Actor actor;
    actor.position = Vec3(0.0f, 21.0f, 0.0f);
    EXPECT_EQ(0.0f, actor.worldMatrix.m[13]);
    actor.update(0.016f);
    EXPECT_EQ(21.0f, actor.worldMatrix.m[13]);
}

TEST(ActorUpdate, HeadingTurnsLeftAndTheForwardAxisLagsOneUpdate)
{
    Actor actor;
    actor.constrainToWorldY = true;
    actor.addOrientationRate(60.0f, 0.0f, 0.0f);
    actor.update(0.5f);

    expectVecNear(Vec3(-0.5f, 0.0f, -0.8660254f), forwardOf(actor.orientation));
    expectVecNear(Vec3(0.0f, 0.0f, -1.0f), actor.forward, 0.0f);

    actor.update(0.5f);
    expectVecNear(Vec3(-0.5f, 0.0f, -0.8660254f), actor.forward);
}

TEST(ActorUpdate, TurnIsReversedOnlyWhileMovingBackwards)
{
    struct Case {
        const char* name;
        Vec3 velocity;
        float heading;
    };
    const Case cases[] = {
        {"forwards", Vec3(0.0f, 0.0f, 60.0f), 30.0f},
        {"backwards", Vec3(0.0f, 0.0f, -60.0f), -30.0f},
        {"not moving", Vec3(0.0f, 0.0f, 0.0f), 30.0f},
        {"sideways, perpendicular to forward", Vec3(60.0f, 0.0f, 0.0f), 30.0f},
        {"upwards, perpendicular to forward", Vec3(0.0f, 60.0f, 0.0f), 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor actor;
        actor.constrainToWorldY = true;
        actor.setVelocity(c.velocity);
        actor.addOrientationRate(60.0f, 0.0f, 0.0f);
        std::feclearexcept(FE_ALL_EXCEPT);
        actor.update(0.5f);
        // Standing still has no direction to normalise: nothing may divide
        // by zero on the way to the answer.
        EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID));
        EXPECT_NEAR(c.heading, headingDegrees(actor.orientation), 1e-3f);
    }
}

TEST(ActorRates, EachCallWrapsEachComponentAtMostOnce)
{
    struct Case {
        float first, second, expected;
    };
    const Case cases[] = {
        {0.0f, 400.0f, 40.0f},
        {0.0f, -400.0f, -40.0f},
        {0.0f, 360.0f, 360.0f},   // strict comparison
        {0.0f, -360.0f, -360.0f},
        {0.0f, 800.0f, 440.0f},   // one correction only
        {300.0f, 100.0f, 40.0f},  // the sum is what wraps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " + " << c.second);
        Actor actor;
        actor.addOrientationRate(c.first, c.first, c.first);
        actor.addOrientationRate(c.second, c.second, c.second);
        expectVecNear(Vec3(c.expected, c.expected, c.expected), actor.orientationRate, 0.0f);
        actor.addSpinRate(c.first, c.first, c.first);
        actor.addSpinRate(c.second, c.second, c.second);
        expectVecNear(Vec3(c.expected, c.expected, c.expected), actor.spinRate, 0.0f);
    }
}

TEST(ActorRates, HeadingGoesToYPitchToXRollToZ)
{
    Actor actor;
    actor.addOrientationRate(1.0f, 2.0f, 3.0f);
    actor.addSpinRate(4.0f, 5.0f, 6.0f);
    expectVecNear(Vec3(2.0f, 1.0f, 3.0f), actor.orientationRate, 0.0f);
    expectVecNear(Vec3(5.0f, 4.0f, 6.0f), actor.spinRate, 0.0f);
}

TEST(ActorUpdate, SpinRollsAboutTheBodysOwnRightAxis)
{
    Actor actor;
    actor.constrainToWorldY = true;
    actor.addOrientationRate(90.0f, 0.0f, 0.0f); // face -X first
    actor.update(1.0f);
    actor.addSpinRate(0.0f, -140.0f, 0.0f);
    actor.setVelocity(Vec3(0.0f, 0.0f, 10.0f));
    actor.update(1.0f);

    expectSameRotation(Quat::fromAxisAngle(X, -140.0f), actor.spin);
    Mat4 expected = multiply(Quat::toMat4(actor.orientation), Quat::toMat4(actor.spin));
    expected.m[12] = actor.position.x;
    expected.m[13] = actor.position.y;
    expected.m[14] = actor.position.z;
    expectMatEq(expected, actor.worldMatrix, kTol);
    // The drawn rotation is a roll about the body's right axis (world -Z when
    // facing -X), so that axis is left where it is.
    const float* m = actor.worldMatrix.m;
    expectVecNear(Vec3(0.0f, 0.0f, -1.0f), actor.right);
    expectVecNear(actor.right, Vec3(m[0], m[1], m[2]));
}

TEST(ActorUpdate, HeadingAfterPitchFollowsTheConstraint)
{
    struct Case {
        bool constrain;
        Vec3 (*axis)(const Quat& pitched);
    };
    const Case cases[] = {
        {false, [](const Quat& pitched) {
             const Mat4 m = Quat::toMat4(pitched);
             return Vec3(m.m[4], m.m[5], m.m[6]); // the tilted local Y axis
         }},
        {true, [](const Quat&) { return Y; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.constrain);
        Actor actor;
        actor.constrainToWorldY = c.constrain;
        actor.addOrientationRate(0.0f, 30.0f, 0.0f);
        actor.update(1.0f);
        const Quat pitched = actor.orientation;
        expectSameRotation(Quat::fromAxisAngle(X, 30.0f), pitched);

        actor.addOrientationRate(90.0f, 0.0f, 0.0f);
        actor.update(1.0f);
        expectSameRotation(pitched * Quat::fromAxisAngle(c.axis(pitched), 90.0f), actor.orientation);
    }
}

// 100,000 frames at 60 frames per second of driving, turning and rolling as
// the controls do, with the camera following. Each update renormalises, so
// rounding must not accumulate into a skewed or scaled world matrix.
TEST(ActorLongRun, StaysARigidMotionAfter100000Frames)
{
    constexpr float kRigidTol = 1e-5f;
    constexpr float dt = 1.0f / 60.0f;
    Actor ball;
    ball.position = Vec3(0.0f, 21.0f, 0.0f);
    ball.constrainToWorldY = true;
    FollowCamera camera;
    camera.perspective(80.0f, 16.0f / 9.0f, 1.0f);
    camera.lookAt(Vec3(0.0f, 60.0f, 140.0f), Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
    const float followDistance = std::sqrt(Vec3::dot(camera.offset, camera.offset));

    // Phases of 200 frames: forwards and left, backwards and right, forwards
    // straight, standing and turning.
    struct Phase {
        float speed, spin, turn;
    };
    const Phase phases[] = {{60.0f, -140.0f, 60.0f}, {-60.0f, 140.0f, -60.0f},
                            {60.0f, -140.0f, 0.0f}, {0.0f, 0.0f, 60.0f}};
    for (int frame = 0; frame < 100000; ++frame) {
        const Phase& p = phases[(frame / 200) % 4];
        ball.setVelocity(Vec3(0.0f, 0.0f, p.speed));
        ball.addOrientationRate(p.turn, 0.0f, 0.0f);
        ball.addSpinRate(0.0f, p.spin, 0.0f);
        ball.update(dt);
        camera.pitchRate = 0.0f;
        camera.headingRate = p.speed >= 0.0f ? p.turn : -p.turn;
        camera.target = ball.position;
        camera.update(dt);
    }

    auto magnitude = [](const Quat& q) { return std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z); };
    EXPECT_NEAR(1.0f, magnitude(ball.orientation), kRigidTol);
    EXPECT_NEAR(1.0f, magnitude(ball.spin), kRigidTol);

    const float* m = ball.worldMatrix.m;
    const Vec3 c0(m[0], m[1], m[2]), c1(m[4], m[5], m[6]), c2(m[8], m[9], m[10]);
    EXPECT_NEAR(1.0f, Vec3::dot(c0, c0), kRigidTol);
    EXPECT_NEAR(1.0f, Vec3::dot(c1, c1), kRigidTol);
    EXPECT_NEAR(1.0f, Vec3::dot(c2, c2), kRigidTol);
    EXPECT_NEAR(0.0f, Vec3::dot(c0, c1), kRigidTol);
    EXPECT_NEAR(0.0f, Vec3::dot(c0, c2), kRigidTol);
    EXPECT_NEAR(0.0f, Vec3::dot(c1, c2), kRigidTol);
    expectVecNear(c2, Vec3::cross(c0, c1), kRigidTol); // a rotation, not a reflection
    EXPECT_EQ(0.0f, m[3]);
    EXPECT_EQ(0.0f, m[7]);
    EXPECT_EQ(0.0f, m[11]);
    EXPECT_EQ(1.0f, m[15]);
    expectVecNear(ball.position, Vec3(m[12], m[13], m[14]), 0.0f);

    // Only turns about world Y: the ball stays at its height and upright.
    EXPECT_NEAR(21.0f, ball.position.y, 1e-3f);
    expectVecNear(Y, ball.up, kRigidTol);
    // The camera does not re-impose its follow distance, so rounding in the
    // swing lets it creep, by about 0.1% over this run; a broken swing would
    // scale it by far more.
    EXPECT_NEAR(followDistance, std::sqrt(Vec3::dot(camera.offset, camera.offset)), 0.5f);
}
