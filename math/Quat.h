#pragma once
// A single-precision quaternion stored w, x, y, z (scalar first). A rotation
// by angle a about the unit axis n is (cos(a/2), sin(a/2) * n).
//
// The product p * q is the rotation of p FOLLOWED BY the rotation of q (it is
// Hamilton's product with the operands swapped), so toMat4(p * q) equals
// toMat4(q) * toMat4(p). Every composition in the scene objects is written
// in this order; a textbook Hamilton product would turn them the wrong way.

#include "math/Mat4.h"
#include "math/Vec3.h"

class Quat {
public:
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Quat() = default;
    constexpr Quat(float wValue, float xValue, float yValue, float zValue)
        : w(wValue), x(xValue), y(yValue), z(zValue) {}

    // p *= q replaces p by p * q, computed from the old p throughout.
    Quat& operator*=(const Quat& q);

    static Quat conjugate(const Quat& q);
    // q * (1 / |q|), rounded like Vec3::normalize. A zero quaternion is not
    // allowed.
    static Quat normalize(const Quat& q);
    // The conjugate divided by the magnitude (not its square): the unit
    // quaternion of the opposite rotation, the exact inverse for unit input.
    static Quat inverse(const Quat& q);
    // The axis is used as given (callers pass unit axes); degrees.
    static Quat fromAxisAngle(const Vec3& axis, float degrees);
    // For unit quaternions; the argument is not normalised first.
    static Mat4 toMat4(const Quat& q);
    // Reads the upper-left 3x3 of a rotation matrix; returns q or -q.
    static Quat fromMat4(const Mat4& m);

    static const Quat IDENTITY;
};

inline constexpr Quat Quat::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};

// Hamilton's product with the operands swapped: p's rotation comes first.
inline Quat operator*(const Quat& p, const Quat& q)
{
    return Quat(p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z,
                p.w * q.x + p.x * q.w - p.y * q.z + p.z * q.y,
                p.w * q.y + p.y * q.w + p.x * q.z - p.z * q.x,
                p.w * q.z + p.z * q.w + p.y * q.x - p.x * q.y);
}

inline Quat operator*(const Quat& q, float s)
{
    return Quat(q.w * s, q.x * s, q.y * s, q.z * s);
}

inline Quat& Quat::operator*=(const Quat& q)
{
    // Also right when q aliases *this: the product reads both before storing.
    *this = *this * q;
    return *this;
}

inline Quat Quat::conjugate(const Quat& q)
{
    return Quat(q.w, -q.x, -q.y, -q.z);
}
