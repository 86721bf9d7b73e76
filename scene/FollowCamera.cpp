#include "scene/FollowCamera.h"

#include "math/Angles.h"
#include "math/Quat.h"

#include <cmath>

void FollowCamera::perspective(float fovDegrees, float aspect, float nearDistance)
{
    // A zero-height client area (or any other non-positive or non-finite
    // ratio) would fill the projection with infinities and NaNs and blank
    // every frame until the next rebuild; keep the last good one instead.
    if (!(aspect > 0.0f) || !std::isfinite(aspect))
        return;

    // fov is the horizontal angle at aspect 1; wider windows narrow it to
    // fovy = 2 atan(tan(fov / 2) / aspect). Element 0 is f itself and element
    // 5 is f * aspect, so the picture keeps its proportions.
    const float inverseAspect = 1.0f / aspect;
    const float halfFov = degreesToRadians(fovDegrees) * 0.5f;
    const float cotangent = 1.0f / std::tan(halfFov);
    const float u = inverseAspect / cotangent;
    const float fovy = std::atan(u) + std::atan(u);
    const float f = 1.0f / std::tan(fovy * 0.5f);

    const float n = nearDistance;
    const float F = CAMERA_ZFAR;
    Mat4 p;
    for (float& element : p.m)
        element = 0.0f;
    p.m[0] = f;
    p.m[5] = f / inverseAspect;
    p.m[10] = (F + n) / (n - F);
    p.m[11] = -1.0f;
    p.m[14] = 2.0f * F * n / (n - F);
    projectionMatrix = p;

    fov = fovDegrees;
    znear = n;
    zfar = F;
}

void FollowCamera::lookAt(const Vec3& eyePosition, const Vec3& targetPosition, const Vec3& upDirection)
{
    eye = eyePosition;
    target = targetPosition;
    offset = eyePosition - targetPosition;
    zAxis = Vec3::normalize(offset);
    xAxis = Vec3::normalize(Vec3::cross(upDirection, zAxis));
    yAxis = Vec3::normalize(Vec3::cross(zAxis, xAxis));

    // Rows are the camera axes; the last column moves the eye to the origin.
    float* m = viewMatrix.m;
    m[0] = xAxis.x;
    m[4] = xAxis.y;
    m[8] = xAxis.z;
    m[12] = -Vec3::dot(xAxis, eye);
    m[1] = yAxis.x;
    m[5] = yAxis.y;
    m[9] = yAxis.z;
    m[13] = -Vec3::dot(yAxis, eye);
    m[2] = zAxis.x;
    m[6] = zAxis.y;
    m[10] = zAxis.z;
    m[14] = -Vec3::dot(zAxis, eye);
    m[3] = 0.0f;
    m[7] = 0.0f;
    m[11] = 0.0f;
    m[15] = 1.0f;
}

void FollowCamera::update(float elapsedSeconds)
{
    const float heading = headingRate * elapsedSeconds;
    const float pitch = pitchRate * elapsedSeconds;
    const Quat q = Quat::fromMat4(Mat4::fromHeadingPitchRoll(heading, pitch, 0.0f));

    // conjugate(q) * v * q turns v by q with this system's product order.
    const Quat r = Quat::conjugate(q) * Quat(0.0f, offset.x, offset.y, offset.z) * q;
    const Vec3 newEye = Vec3(r.x, r.y, r.z) + target;

    // lookAt recomputes the offset from the new eye, so it carries over to
    // the next frame; its length is not re-imposed.
    lookAt(newEye, target, Vec3::WORLD_Y_AXIS);
}
