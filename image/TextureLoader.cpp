#include "image/TextureLoader.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstddef>
#include <cstdint>

#include "app/AppState.h"
#include "image/ImageSurface.h"

namespace {

// A picture larger than the implementation's largest texture would only be
// scaled down by the mipmap build; it is decoded reduced instead.
std::int32_t largestPictureSide() {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    return largest > 0 && largest < kMaxPictureSide ? largest : kMaxPictureSide;
}

bool isPowerOfTwo(std::int32_t side) { return side > 0 && (side & (side - 1)) == 0; }

// The next mipmap level, written over the front of the current one: each
// byte the rounded mean of its 2 x 2 block, or, once one side is 1, the
// truncated mean of its pair, exactly as GLU makes its levels. Every write
// lands at or before the bytes still to be read.
void halveInPlace(std::uint8_t* pixels, std::int32_t& width, std::int32_t& height) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    if (width > 1 && height > 1) {
        const std::int32_t w = width / 2, h = height / 2;
        std::uint8_t* out = pixels;
        for (std::int32_t y = 0; y < h; ++y) {
            const std::uint8_t* top = pixels + static_cast<std::size_t>(2 * y) * rowBytes;
            const std::uint8_t* bottom = top + rowBytes;
            for (std::int32_t x = 0; x < w; ++x, top += 8, bottom += 8) {
                for (int k = 0; k < 4; ++k) {
                    *out++ = static_cast<std::uint8_t>((top[k] + top[k + 4] + bottom[k] + bottom[k + 4] + 2) / 4);
                }
            }
        }
        width = w;
        height = h;
        return;
    }
    // One row or one column: neighbours are 4 bytes apart either way.
    const std::int32_t count = (width > 1 ? width : height) / 2;
    const std::uint8_t* in = pixels;
    std::uint8_t* out = pixels;
    for (std::int32_t i = 0; i < count; ++i, in += 8) {
        for (int k = 0; k < 4; ++k) *out++ = static_cast<std::uint8_t>((in[k] + in[k + 4]) / 2);
    }
    if (width > 1) width /= 2;
    else height /= 2;
}

// Uploads the surface and its whole mipmap chain. Sides that are powers of
// two get the levels GLU would make, built in the surface itself (which is
// used up), so that no copy of the picture is made beside the driver's;
// other sides go through gluBuild2DMipmaps, which rescales them.
void uploadMipmaps(ImageSurface& surface) {
    std::int32_t width = surface.width, height = surface.height;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height) || width > largest || height > largest) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, surface.pixels);
        return;
    }
    for (GLint level = 0;; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, 4, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, surface.pixels);
        if (width == 1 && height == 1) break;
        halveInPlace(surface.pixels, width, height);
    }
}

}  // namespace

std::uint32_t loadTexture(const char* fileName) {
    // The surface's destructor releases it on every exit, also when the
    // loaders or the flip throw.
    ImageSurface surface;
    GLuint texture = 0;
    if (surface.loadFile(fileName, largestPictureSide())) {
        // OpenGL's first row is the bottom of the texture.
        surface.flipVertical();

        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        if (g_app.maxAnisotropy > 1) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, g_app.maxAnisotropy);
        }
        // Rows are 4 x width bytes, so the default unpack alignment of 4 fits.
        uploadMipmaps(surface);
    }
    surface.destroy();
    return texture;
}
