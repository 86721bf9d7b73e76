#pragma once

// Gives the main window (AppState::window) its pixel format and a rendering
// context, made current on the calling thread; turns vertical sync off and
// reads the driver's maximum anisotropy. Throws std::runtime_error with a
// fixed message on failure; whatever was acquired stays in AppState for
// shutdownApplication to release.
void initOpenGL();
