// Conventions of the math types: product order, matrix layout, degrees and
// the PI value everything is tuned to.

#include "math/Angles.h"
#include "math/Mat4.h"
#include "math/Quat.h"
#include "math/Vec3.h"

#include "math_checks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace math_checks;

// Compares component by component, so q and -q count as different although they are the same
// rotation; a caller that accepts either must align the signs first. A tolerance of 0 demands
// equal values.
void expectQuatNear(const Quat& expected, const Quat& actual, float tol = kTol)
{
    EXPECT_NEAR(expected.w, actual.w, tol);
    EXPECT_NEAR(expected.x, actual.x, tol);
    EXPECT_NEAR(expected.y, actual.y, tol);
    EXPECT_NEAR(expected.z, actual.z, tol);
}

const Vec3 X(1.0f, 0.0f, 0.0f);
const Vec3 Y(0.0f, 1.0f, 0.0f);
const Vec3 Z(0.0f, 0.0f, 1.0f);

// A few unit quaternions covering the trace branch and each diagonal branch
// of fromMat4 (turns near 180 degrees make the trace negative).
const Quat kUnitQuats[] = {
    Quat::IDENTITY,
    Quat::fromAxisAngle(Y, 30.0f),
    Quat::fromAxisAngle(X, 170.0f),
    Quat::fromAxisAngle(Y, -175.0f),
    Quat::fromAxisAngle(Z, 179.0f),
    Quat::normalize(Quat(0.1f, -0.7f, 0.5f, 0.5f)),
    Quat::normalize(Quat(-0.3f, 0.2f, -0.9f, 0.4f)),
};

} // namespace

TEST(Angles, PiIsTheFloatNearest3_1415926AndOneStepBelowPi)
{
    EXPECT_EQ(3.1415925025939941, static_cast<double>(PI));
    // Floats near pi are 2^-22 apart, about 0.00000024, and true pi rounds to the upper neighbour
    // of PI. Swapping PI for a full-precision constant would break this line and the one above.
    EXPECT_EQ(std::nextafter(PI, 4.0f), static_cast<float>(3.14159265358979323846));
    EXPECT_EQ(PI, degreesToRadians(180.0f));
    EXPECT_EQ(-PI * 0.5f, degreesToRadians(-90.0f));
}

TEST(Vec3Ops, CrossIsRightHandedAndNormalizeGivesUnitLength)
{
    expectVecNear(Z, Vec3::cross(X, Y), 0.0f);
    expectVecNear(-Y, Vec3::cross(X, Z), 0.0f);
    expectVecNear(Vec3(0.6f, 0.0f, -0.8f), Vec3::normalize(Vec3(3.0f, 0.0f, -4.0f)));
    EXPECT_FLOAT_EQ(9.0f, Vec3::dot(Vec3(1.0f, 2.0f, 3.0f), Vec3(4.0f, -2.0f, 3.0f)));
}

TEST(QuatProduct, LeftOperandIsAppliedFirst)
{
    const Quat p = Quat::fromAxisAngle(Y, 90.0f);
    const Quat q = Quat::fromAxisAngle(X, 90.0f);

    // The textbook Hamilton product of p and q would have z = -0.5.
    expectQuatNear(Quat(0.5f, 0.5f, 0.5f, 0.5f), p * q);
    // p takes X to -Z and q takes -Z on to Y. In the other order q leaves X where it is and p then
    // takes it to -Z.
    expectVecNear(Vec3(0.0f, 1.0f, 0.0f), transform(Quat::toMat4(p * q), X));
    expectVecNear(Vec3(0.0f, 0.0f, -1.0f), transform(Quat::toMat4(q * p), X));
    // The matrices multiply in the opposite order to the quaternions, because the right-hand
    // matrix reaches the vector first.
    expectMatNear(multiply(Quat::toMat4(q), Quat::toMat4(p)), Quat::toMat4(p * q));

    Quat compound = p;
    compound *= q;
    expectQuatNear(p * q, compound, 0.0f);
    // p * p is a half turn about Y, close to (0, 0, 1, 0). Storing w = 0 before y = 2wy is
    // computed would leave y at 0 instead of 1.
    Quat self = p;
    self *= self; // must read the old value throughout
    expectQuatNear(p * p, self, 0.0f);
}

TEST(QuatProduct, IdentityIsNeutralOnBothSides)
{
    for (const Quat& q : kUnitQuats) {
        expectQuatNear(q, Quat::IDENTITY * q, 0.0f);
        expectQuatNear(q, q * Quat::IDENTITY, 0.0f);
    }
}

TEST(QuatRotation, ConjugateSandwichEqualsTheMatrix)
{
    const Vec3 vectors[] = {X, Vec3(0.0f, 60.0f, 140.0f), Vec3(-3.0f, 2.5f, 7.0f)};
    for (const Quat& q : kUnitQuats)
        for (const Vec3& v : vectors) {
            // As the left operand acts first, the conjugate stands on the left, the mirror of the
            // usual q v q*. The tolerance is wider because components near 150 already have float
            // steps of about 0.000015.
            const Quat r = Quat::conjugate(q) * Quat(0.0f, v.x, v.y, v.z) * q;
            expectVecNear(transform(Quat::toMat4(q), v), Vec3(r.x, r.y, r.z), 1e-4f);
        }
}

TEST(QuatFromMat4, DiagonalMatricesFollowTheTieRule)
{
    struct Case {
        float d0, d5, d10;
        Quat expected;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, Quat(1.0f, 0.0f, 0.0f, 0.0f)},    // trace branch
        {1.0f, -1.0f, -1.0f, Quat(0.0f, 1.0f, 0.0f, 0.0f)},
        {-1.0f, 1.0f, -1.0f, Quat(0.0f, 0.0f, 1.0f, 0.0f)},
        {-1.0f, -1.0f, 1.0f, Quat(0.0f, 0.0f, 0.0f, 1.0f)},  // tie 0/1 goes to 0, then 2 wins
    };
    for (const Case& c : cases) {
        // The cases need zeros off the diagonal, which have to come from the default Mat4. For 1,
        // -1, -1 the trace is negative and x squared is (1 + 1 + 1 + 1) / 4 = 1, a half turn about
        // X.
        Mat4 m;
        m.m[0] = c.d0;
        m.m[5] = c.d5;
        m.m[10] = c.d10;
        SCOPED_TRACE(testing::Message() << c.d0 << ", " << c.d5 << ", " << c.d10);
        expectQuatNear(c.expected, Quat::fromMat4(m), 0.0f);
    }
}

TEST(QuatFromMat4, RoundTripGivesTheQuaternionOrItsNegative)
{
    for (const Quat& q : kUnitQuats) {
        const Quat r = Quat::fromMat4(Quat::toMat4(q));
        // A negative dot product means fromMat4 returned the opposite quaternion for the same
        // rotation, so it is flipped before the comparison by component.
        const float sign = (r.w * q.w + r.x * q.x + r.y * q.y + r.z * q.z) < 0.0f ? -1.0f : 1.0f;
        expectQuatNear(q, r * sign);
    }
}

TEST(QuatOps, InverseDividesTheConjugateByTheMagnitude)
{
    // Dividing by the magnitude and not by its square turns 2 into 1, where the algebraic inverse
    // would be 0.5.
    expectQuatNear(Quat(1.0f, 0.0f, 0.0f, 0.0f), Quat::inverse(Quat(2.0f, 0.0f, 0.0f, 0.0f)), 0.0f);

    // A non-unit quaternion still gives the unit opposite rotation.
    const Quat q(1.0f, 2.0f, -2.0f, 4.0f); // magnitude 5
    expectQuatNear(Quat(0.2f, -0.4f, 0.4f, -0.8f), Quat::inverse(q));
    expectQuatNear(Quat::IDENTITY, Quat::normalize(q) * Quat::inverse(q));
}

TEST(QuatOps, FullTurnIsMinusIdentity)
{
    // The half angle, 180 degrees, goes into the cosine, so w is -1 and not 1.
    expectQuatNear(Quat(-1.0f, 0.0f, 0.0f, 0.0f), Quat::fromAxisAngle(Y, 360.0f));
}

TEST(Mat4HeadingPitchRoll, EachAngleTurnsCounterClockwiseAboutItsAxis)
{
    struct Case {
        float heading, pitch, roll;
        Vec3 from, to;
    };
    const Case cases[] = {
        {90.0f, 0.0f, 0.0f, Vec3(0.0f, 0.0f, -1.0f), Vec3(-1.0f, 0.0f, 0.0f)}, // left, seen from above
        {0.0f, 90.0f, 0.0f, Vec3(0.0f, 0.0f, -1.0f), Vec3(0.0f, 1.0f, 0.0f)},
        {0.0f, 0.0f, 90.0f, Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heading << ", " << c.pitch << ", " << c.roll);
        expectVecNear(c.to, transform(Mat4::fromHeadingPitchRoll(c.heading, c.pitch, c.roll), c.from));
    }
}

TEST(Mat4HeadingPitchRoll, AppliesHeadingThenPitchThenRoll)
{
    const float h = 35.0f, p = -20.0f, r = 50.0f;
    // The product reads left to right in order of application. Three different non-zero angles
    // make a swapped order or a flipped sign show up in the matrix.
    const Quat composed = Quat::fromAxisAngle(Y, h) * Quat::fromAxisAngle(X, p) * Quat::fromAxisAngle(Z, r);
    expectMatNear(Quat::toMat4(composed), Mat4::fromHeadingPitchRoll(h, p, r));
}
