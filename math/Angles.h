#pragma once
// Angles are in degrees at every interface; radians appear only inside the
// trigonometry.

// The float nearest 3.1415926, which is one step below the float nearest pi
// (3.1415925025939941 against 3.1415927410125732). Everything the system
// computes from angles is tuned to this value, so it is kept as it is.
constexpr float PI = 3.1415926f;

// degrees * PI / 180 rounded once to float. The product is formed in double,
// where it is exact, so degreesToRadians(180) is PI itself.
constexpr float degreesToRadians(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) * static_cast<double>(PI) / 180.0);
}
