#pragma once
// Turns an image file into a mipmapped, repeating OpenGL texture.

#include <cstdint>

// Loads the file (TGA or JPEG, as ImageSurface::loadFile decides), uploads it
// bottom row first with a full mipmap chain, and leaves the new texture bound
// to GL_TEXTURE_2D of the active unit. Returns the texture name, or 0 when
// the file cannot be loaded (then no texture name is generated and the
// binding is unchanged). Needs a current rendering context.
std::uint32_t loadTexture(const char* fileName);
