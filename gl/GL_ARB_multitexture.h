#pragma once
// Wrappers of the multitexture entry points. Each call looks its entry point
// up afresh through the platform, so the wrappers work for whichever context
// is current. The namespace keeps them apart from the prototypes of the same
// names in <GL/gl.h>.

#include <GL/gl.h>

namespace arb {

void glActiveTextureARB(GLenum texture);
void glMultiTexCoord2fARB(GLenum texture, GLfloat s, GLfloat t);

}  // namespace arb
