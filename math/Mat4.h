#pragma once
// A 4x4 single-precision matrix, column-major: row r, column c is m[4*c + r].
// It acts on column vectors (v' = M * v), so columns 0, 1 and 2 of a rotation
// are the images of the X, Y and Z axes and m[12..14] hold the translation.
// This is exactly what glLoadMatrixf and glMultMatrixf take; nothing in the
// system ever transposes.

class Mat4 {
public:
    // A default-constructed matrix is the identity.
    float m[16] = {1.0f, 0.0f, 0.0f, 0.0f,
                   0.0f, 1.0f, 0.0f, 0.0f,
                   0.0f, 0.0f, 1.0f, 0.0f,
                   0.0f, 0.0f, 0.0f, 1.0f};

    constexpr Mat4() = default;

    const float* data() const { return m; }
    float* data() { return m; }

    // Rotation from three angles in degrees, equal to Rz(roll) * Rx(pitch) *
    // Ry(heading): heading about +Y first, then pitch about +X, then roll about
    // +Z, each counter-clockwise seen from the positive end of its axis.
    static Mat4 fromHeadingPitchRoll(float heading, float pitch, float roll);
};
