#pragma once

#include <cstdint>

// Gives the main window (AppState::window) its pixel format and a rendering
// context, made current on the calling thread; turns vertical sync off and
// chooses the anisotropy level (chooseAnisotropyLevel). Throws
// std::runtime_error with a fixed message on failure; whatever was acquired
// stays in AppState for shutdownApplication to release.
void initOpenGL();

// The anisotropic filtering level the textures get and the overlay shows,
// for the current context: 1 without the extension, else the driver's
// maximum, or less on a renderer known to freeze above a lower level
// (anisotropyLevelFor).
std::int32_t chooseAnisotropyLevel();
