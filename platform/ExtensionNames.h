#pragma once
// Extension names as drivers list them: one string, the names separated by
// blanks. Used by gl/ for the GL and window-system strings and by the GL
// bindings of the backends for their own (GLX's, EGL's).

namespace platform {

// True when the blank-separated list `names` contains `name` as a whole word
// ("GL_ARB_multisample" is not in "WGL_ARB_multisample",
// "GLX_EXT_swap_control" not in "GLX_EXT_swap_control_tear"). A null list is
// empty; an empty name or one with a blank in it is in no list.
bool extensionListContains(const char* names, const char* name);

}  // namespace platform
