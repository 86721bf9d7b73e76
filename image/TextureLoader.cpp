#include "image/TextureLoader.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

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
        gluBuild2DMipmaps(GL_TEXTURE_2D, 4, surface.width, surface.height, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                          surface.pixels);
    }
    surface.destroy();
    return texture;
}
