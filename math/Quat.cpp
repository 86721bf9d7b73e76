#include "math/Quat.h"

#include "math/Angles.h"

#include <cmath>

Quat Quat::normalize(const Quat& q)
{
    const float squares = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    const float length = std::sqrt(squares);
    const float reciprocal = 1.0f / length;
    return q * reciprocal;
}

Quat Quat::inverse(const Quat& q)
{
    // Divided by the magnitude, not its square, so a non-unit argument still
    // yields a unit quaternion (the opposite rotation) rather than a scaled
    // one.
    const float squares = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    const float length = std::sqrt(squares);
    const float reciprocal = 1.0f / length;
    return conjugate(q) * reciprocal;
}

Quat Quat::fromAxisAngle(const Vec3& axis, float degrees)
{
    const float half = degreesToRadians(degrees) * 0.5f;
    const float s = std::sin(half);
    const float c = std::cos(half);
    return Quat(c, s * axis.x, s * axis.y, s * axis.z);
}

Mat4 Quat::toMat4(const Quat& q)
{
    const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    const float xx = x2 * q.x, xy = y2 * q.x, xz = z2 * q.x;
    const float yy = y2 * q.y, yz = q.y * z2, zz = z2 * q.z;
    const float wx = x2 * q.w, wy = y2 * q.w, wz = z2 * q.w;

    Mat4 result;
    float* m = result.m;
    m[0] = 1.0f - (yy + zz);
    m[1] = xy + wz;
    m[2] = xz - wy;
    m[4] = xy - wz;
    m[5] = 1.0f - (xx + zz);
    m[6] = yz + wx;
    m[8] = xz + wy;
    m[9] = yz - wx;
    m[10] = 1.0f - (xx + yy);
    return result;
}

Quat Quat::fromMat4(const Mat4& matrix)
{
    const float* m = matrix.m;
    const float trace = m[0] + m[5] + m[10];
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        const float t = 0.5f / s;
        return Quat(0.5f * s, (m[6] - m[9]) * t, (m[8] - m[2]) * t, (m[1] - m[4]) * t);
    }

    // Start from the largest diagonal element, which keeps s at least 1 for a
    // rotation. A NaN trace lands here too. Ties go to the lower index.
    int i = 0;
    if (m[0] < m[5])
        i = 1;
    if (m[5 * i] < m[10])
        i = 2;
    static const int next[3] = {1, 2, 0};
    const int j = next[i];
    const int k = next[j];

    float v[3];
    const float s = std::sqrt(m[5 * i] - (m[5 * k] + m[5 * j]) + 1.0f);
    v[i] = 0.5f * s;
    const float t = 0.5f / s;
    const float w = (m[4 * j + k] - m[4 * k + j]) * t;
    v[j] = (m[4 * j + i] + m[4 * i + j]) * t;
    v[k] = (m[4 * k + i] + m[4 * i + k]) * t;
    return Quat(w, v[0], v[1], v[2]);
}
