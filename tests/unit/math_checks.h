// Helpers the math, motion and camera tests share: a reference matrix product
// and transform written out longhand, and element-wise comparisons.
#pragma once

#include "math/Mat4.h"
#include "math/Vec3.h"

#include <gtest/gtest.h>

namespace math_checks {

constexpr float kTol = 1e-5f;

// The point v (w = 1) through the column-major matrix a.
inline Vec3 transform(const Mat4& a, const Vec3& v)
{
    const float* m = a.m;
    return Vec3(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12],
                m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
                m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]);
}

// a · b for column-major matrices acting on column vectors.
inline Mat4 multiply(const Mat4& a, const Mat4& b)
{
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[4 * k + row] * b.m[4 * c + k];
            r.m[4 * c + row] = sum;
        }
    return r;
}

inline void expectVecNear(const Vec3& expected, const Vec3& actual, float tol = kTol)
{
    EXPECT_NEAR(expected.x, actual.x, tol);
    EXPECT_NEAR(expected.y, actual.y, tol);
    EXPECT_NEAR(expected.z, actual.z, tol);
}

inline void expectMatNear(const Mat4& expected, const Mat4& actual, float tol = kTol)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.m[i], actual.m[i], tol) << "element " << i;
}

} // namespace math_checks
