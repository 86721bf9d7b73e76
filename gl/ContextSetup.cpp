/*
 * Brings up OpenGL for the window held in g_app and leaves the device context, render context and
 * anisotropy level there. Each step needs the one before it, and a failed platform call throws,
 * leaving the handles stored so far in g_app.
 */
#include "gl/ContextSetup.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <stdexcept>

#include "app/AppState.h"
#include "gl/DriverWorkarounds.h"
#include "gl/Extensions.h"
#include "gl/WGL_ARB_multisample.h"
#include "platform/Platform.h"

using namespace platform;

void initOpenGL() {
    Platform& p = current();

    g_app.deviceContext = p.getDC(g_app.window);
    if (g_app.deviceContext == 0) throw std::runtime_error("GetDC() failed.");

    PixelFormatDescriptor pfd;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 16;
    pfd.iLayerType = PFD_MAIN_PLANE;

    // The operating system's version here is the kernel release (6.1 for
    // "6.1.0-18-amd64"); 6 and later ask for a surface a compositing desktop
    // can present.
    OsVersion version;
    if (!p.getVersion(version)) throw std::runtime_error("GetVersionEx() failed.");
    if (version.major >= 6u) pfd.dwFlags |= PFD_SUPPORT_COMPOSITION;

    std::int32_t format = 0;
    // A format still 0 here means no multisample format was chosen, so the plain descriptor
    // decides.
    chooseMultisamplePixelFormat(format);
    if (format == 0) format = p.choosePixelFormat(g_app.deviceContext, pfd);

    // The context is created for the device context's pixel format, so this must come before
    // createContext.
    if (!p.setPixelFormat(g_app.deviceContext, format, pfd)) throw std::runtime_error("SetPixelFormat() failed.");

    g_app.renderContext = p.createContext(g_app.deviceContext);
    if (g_app.renderContext == 0) throw std::runtime_error("wglCreateContext() failed.");

    if (!p.makeCurrent(g_app.deviceContext, g_app.renderContext)) throw std::runtime_error("wglMakeCurrent() failed.");

    setVerticalSync(false);

    // Queries GL, so it needs the context made current above.
    g_app.maxAnisotropy = chooseAnisotropyLevel();
}

std::int32_t chooseAnisotropyLevel() {
    if (!isExtensionSupported("GL_EXT_texture_filter_anisotropic")) return 1;
    // Starts at 1, so a failed query, which writes nothing, still leaves a valid level.
    GLint maxAnisotropy = 1;
    glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
    return anisotropyLevelFor(reinterpret_cast<const char*>(glGetString(GL_RENDERER)), maxAnisotropy);
}
