/*
 * Builds a rotation matrix from its three angles by writing out the product's nine terms directly,
 * so no matrices are multiplied.
 */
#include "math/Mat4.h"

#include "math/Angles.h"

#include <cmath>

Mat4 Mat4::fromHeadingPitchRoll(float heading, float pitch, float roll)
{
    const float h = degreesToRadians(heading);
    const float p = degreesToRadians(pitch);
    const float r = degreesToRadians(roll);
    const float cH = std::cos(h), sH = std::sin(h);
    const float cP = std::cos(p), sP = std::sin(p);
    const float cR = std::cos(r), sR = std::sin(r);

    Mat4 result;
    float* m = result.m;
    m[0] = cH * cR - sH * sP * sR;
    m[1] = cH * sR + sH * sP * cR;
    // Roll comes last and turns about Z, so m[2], m[6] and m[10] carry no roll term.
    m[2] = -sH * cP;
    m[4] = -cP * sR;
    m[5] = cP * cR;
    m[6] = sP;
    m[8] = sH * cR + cH * sP * sR;
    m[9] = sH * sR - cH * sP * cR;
    m[10] = cH * cP;
    // The rest keeps the identity's values: no translation, m[15] = 1.
    return result;
}
