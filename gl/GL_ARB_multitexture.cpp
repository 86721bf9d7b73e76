/*
 * Forwards texture-unit selection and per-unit texture coordinates to the driver's functions,
 * found by name; debug builds stop when one is missing.
 */
#include "gl/GL_ARB_multitexture.h"

#include <GL/glext.h>

#include <cassert>

#include "platform/Platform.h"

namespace arb {

void glActiveTextureARB(GLenum texture) {
    static PFNGLACTIVETEXTUREARBPROC pfnEntryPoint = nullptr;
    pfnEntryPoint = reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(platform::current().getProcAddress("glActiveTextureARB"));
    assert(pfnEntryPoint != 0);
    // Where assertions are compiled out, a missing entry point leaves the active unit as it was.
    if (pfnEntryPoint != nullptr) pfnEntryPoint(texture);
}

void glMultiTexCoord2fARB(GLenum texture, GLfloat s, GLfloat t) {
    static PFNGLMULTITEXCOORD2FARBPROC pfnEntryPoint = nullptr;
    pfnEntryPoint =
        reinterpret_cast<PFNGLMULTITEXCOORD2FARBPROC>(platform::current().getProcAddress("glMultiTexCoord2fARB"));
    assert(pfnEntryPoint != 0);
    // Without the entry point the unit keeps its previous coordinates.
    if (pfnEntryPoint != nullptr) pfnEntryPoint(texture, s, t);
}

}  // namespace arb
