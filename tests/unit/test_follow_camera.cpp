// The follow camera: look-at axes and view matrix, the swing of the offset,
// and the projection's unusual form.

#include "scene/FollowCamera.h"

#include "math/Mat4.h"
#include "math/Vec3.h"

#include "math_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace math_checks;

// With column-major storage, as the projection's elements 11 and 14 show, elements 3, 7, 11 and 15
// are the bottom row. For an affine transform that row is 0 0 0 1, and it is compared exactly
// because nothing should be rounded into it.
void expectRow3IsAffine(const Mat4& m)
{
    EXPECT_EQ(0.0f, m.m[3]);
    EXPECT_EQ(0.0f, m.m[7]);
    EXPECT_EQ(0.0f, m.m[11]);
    EXPECT_EQ(1.0f, m.m[15]);
}

// The starting pose the scene sets up.
class StartingPose : public testing::Test {
protected:
    void SetUp() override
    {
        camera.lookAt(Vec3(0.0f, 60.0f, 140.0f), Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
    }
    FollowCamera camera;
};

} // namespace

TEST_F(StartingPose, LookAtBuildsTheAxesAndTheViewMatrix)
{
    // The offset is eye minus target. Its length is sqrt(60² + 140²) = 152.3155, the distance used
    // throughout these tests.
    expectVecNear(Vec3(0.0f, 60.0f, 140.0f), camera.offset, 0.0f);
    // The z axis is the offset made unit length, 60 / 152.3155 and 140 / 152.3155, so it points
    // from the target back to the eye.
    expectVecNear(Vec3(0.0f, 0.393919f, 0.919145f), camera.zAxis, 1e-5f);
    expectVecNear(Vec3(1.0f, 0.0f, 0.0f), camera.xAxis, 1e-6f);
    expectVecNear(Vec3(0.0f, 0.919145f, -0.393919f), camera.yAxis, 1e-5f);

    // The view matrix moves the eye to the origin and puts the target straight ahead, down
    // negative z by the length of the offset.
    expectVecNear(Vec3(0.0f, 0.0f, 0.0f), transform(camera.viewMatrix, camera.eye), 1e-4f);
    expectVecNear(Vec3(0.0f, 0.0f, -152.3155f), transform(camera.viewMatrix, camera.target), 1e-3f);
    expectRow3IsAffine(camera.viewMatrix);
}

TEST_F(StartingPose, LookAtRewritesRow3WhateverItHeld)
{
    // SetUp has already left a good bottom row, so it is spoiled first; otherwise a lookAt that
    // skipped these elements would still pass.
    for (int i : {3, 7, 11, 15})
        camera.viewMatrix.m[i] = 5.0f;
    camera.lookAt(Vec3(10.0f, 50.0f, -30.0f), Vec3(1.0f, 2.0f, 3.0f), Vec3::WORLD_Y_AXIS);
    expectRow3IsAffine(camera.viewMatrix);
}

TEST_F(StartingPose, UpdateWithoutRatesFollowsTheTarget)
{
    // Only the target moves. The offset is carried over and the eye is rebuilt from it: 21 + 60 =
    // 81.
    camera.target = Vec3(0.0f, 21.0f, 0.0f);
    camera.update(1.0f / 60.0f);
    expectVecNear(Vec3(0.0f, 60.0f, 140.0f), camera.offset, 1e-4f);
    expectVecNear(Vec3(0.0f, 81.0f, 140.0f), camera.eye, 1e-4f);
}

TEST_F(StartingPose, UpdateSwingsTheOffsetAboutWorldAxes)
{
    struct Case {
        float headingRate, pitchRate, seconds;
        Vec3 offset;
    };
    // Rates are in degrees per second and are scaled by the elapsed time. 60 for half a second
    // turns 30 degrees, so the offset's 140 along z becomes 140 sin 30 = 70 in x and 140 cos 30 =
    // 121.2436 in z, while y stays at 60.
    const Case cases[] = {
        // 30 degrees to the left about world Y.
        {60.0f, 0.0f, 0.5f, Vec3(70.0f, 60.0f, 121.2436f)},
        {-60.0f, 0.0f, 0.5f, Vec3(-70.0f, 60.0f, 121.2436f)},
        // 90 degrees about world X: +Y goes to +Z, +Z to -Y.
        {0.0f, 45.0f, 2.0f, Vec3(0.0f, -140.0f, 60.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.headingRate << ", " << c.pitchRate);
        // An update changes the stored offset, so the starting pose is set again; without this
        // each case would swing on from the one before.
        SetUp();
        camera.target = Vec3(5.0f, 21.0f, -7.0f);
        camera.headingRate = c.headingRate;
        camera.pitchRate = c.pitchRate;
        camera.update(c.seconds);
        expectVecNear(c.offset, camera.offset, 1e-3f);
        expectVecNear(camera.target + c.offset, camera.eye, 1e-3f);
        // Still looking straight at the target, from the same distance.
        expectVecNear(Vec3(0.0f, 0.0f, -152.3155f), transform(camera.viewMatrix, camera.target), 1e-3f);
        EXPECT_EQ(c.headingRate, camera.headingRate); // the camera does not clear its rates
    }
}

TEST(FollowCameraProjection, PerspectiveElements)
{
    struct Case {
        float aspect;
        float e0, e5;
    };
    // Element 0 is aspect / tan(40 degrees) and element 5 is element 0 times the aspect again. For
    // 16:9 that is 1.191754 x 1.777778 = 2.118673, then 3.766530. The usual form divides by the
    // aspect in element 0 and leaves it out of element 5.
    const Case cases[] = {
        {1.0f, 1.191754f, 1.191754f},
        {16.0f / 9.0f, 2.118673f, 3.766530f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        FollowCamera camera;
        // A new camera has a different far plane from the one that perspective stores, so the
        // checks after the call show that it was replaced.
        EXPECT_EQ(1000.0f, camera.zfar);
        camera.perspective(80.0f, c.aspect, 1.0f);
        const float* m = camera.projectionMatrix.m;
        for (int i = 0; i < 16; ++i) {
            switch (i) {
            case 0: EXPECT_NEAR(c.e0, m[i], 1e-5f); break;
            case 5: EXPECT_NEAR(c.e5, m[i], 1e-5f); break;
            // With near 1 and far 2048 this is -(2048 + 1) / (2048 - 1), and element 14 is -2 x
            // 2048 x 1 / 2047.
            case 10: EXPECT_NEAR(-1.000977f, m[i], 1e-6f); break;
            case 11: EXPECT_EQ(-1.0f, m[i]); break;
            case 14: EXPECT_NEAR(-2.000977f, m[i], 1e-6f); break;
            default: EXPECT_EQ(0.0f, m[i]) << "element " << i; break;
            }
        }
        EXPECT_EQ(80.0f, camera.fov);
        EXPECT_EQ(1.0f, camera.znear);
        EXPECT_EQ(CAMERA_ZFAR, camera.zfar);
        EXPECT_EQ(2048.0f, camera.zfar);
    }
}

// A zero-height client area gives an infinite or NaN ratio; the camera keeps
// the projection it had rather than filling it with NaNs.
TEST(FollowCameraProjection, UnusableAspectKeepsTheLastProjection)
{
    const float bad[] = {0.0f, -1.5f, std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
    for (float aspect : bad) {
        SCOPED_TRACE(aspect);
        FollowCamera camera;
        // A usable projection has to be in place first, so that there is something to keep and a
        // rejected call can be told from one that wrote new values.
        camera.perspective(80.0f, 4.0f / 3.0f, 1.0f);
        const Mat4 before = camera.projectionMatrix;
        camera.perspective(80.0f, aspect, 1.0f);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(before.m[i], camera.projectionMatrix.m[i]) << "element " << i;
    }
}
