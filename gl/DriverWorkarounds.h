#pragma once
// Faults of particular OpenGL drivers and what the program does about them,
// keyed by the driver's GL_RENDERER string, as it stands on every system the
// program runs on (a Windows build on Mesa reports the same string).

#include <cstdint>

// The anisotropic filtering level to use: the driver's maximum, except on a
// renderer known to freeze above a lower level, where it is that level.
// `renderer` may be null (no current context): the maximum then stands.
std::int32_t anisotropyLevelFor(const char* renderer, std::int32_t driverMaximum);
