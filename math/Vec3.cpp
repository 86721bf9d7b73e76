/*
 * Scales a vector to unit length with one division, then three multiplications.
 */
#include "math/Vec3.h"

#include <cmath>

Vec3 Vec3::normalize(const Vec3& v)
{
    const float squares = v.x * v.x + v.y * v.y + v.z * v.z;
    const float length = std::sqrt(squares);
    const float reciprocal = 1.0f / length;
    return v * reciprocal;
}
