#pragma once
// A 3-component single-precision vector (x, y, z), passed by reference and
// returned by value.

class Vec3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    Vec3& operator+=(const Vec3& other);
    Vec3& operator-=(const Vec3& other);

    static Vec3 cross(const Vec3& a, const Vec3& b);
    static float dot(const Vec3& a, const Vec3& b);
    // v / |v|, formed as v * (1 / sqrt(x*x + y*y + z*z)) with each of the
    // three intermediates rounded to float. A zero vector is not allowed.
    static Vec3 normalize(const Vec3& v);

    // The world's up direction (+Y).
    static const Vec3 WORLD_Y_AXIS;
};

// Constant-initialised, so objects built during static initialisation can
// use it whatever the order of the translation units.
inline constexpr Vec3 Vec3::WORLD_Y_AXIS{0.0f, 1.0f, 0.0f};

// The small operations are inline: the motion update calls them dozens of
// times per frame.

inline Vec3 operator+(const Vec3& a, const Vec3& b)
{
    return Vec3(a.x + b.x, a.y + b.y, a.z + b.z);
}

inline Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return Vec3(a.x - b.x, a.y - b.y, a.z - b.z);
}

inline Vec3 operator*(const Vec3& v, float s)
{
    return Vec3(v.x * s, v.y * s, v.z * s);
}

inline Vec3 operator-(const Vec3& v)
{
    return Vec3(-v.x, -v.y, -v.z);
}

inline Vec3& Vec3::operator+=(const Vec3& other)
{
    x += other.x;
    y += other.y;
    z += other.z;
    return *this;
}

inline Vec3& Vec3::operator-=(const Vec3& other)
{
    x -= other.x;
    y -= other.y;
    z -= other.z;
    return *this;
}

inline Vec3 Vec3::cross(const Vec3& a, const Vec3& b)
{
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline float Vec3::dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
