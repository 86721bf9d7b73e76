#include "support/glx_test_context.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace {

struct TestContext {
    Display* display = nullptr;
    GLXContext context = nullptr;
    GLXPbuffer pbuffer = 0;
    Window window = 0;
    Colormap colormap = 0;
};

TestContext g_test;

// The connection is opened once and kept for the process. Closing it unloads
// the GL driver, after which leak checkers can no longer name the driver's
// own leftovers (and so cannot suppress them); reusing it also spares each
// test a reconnect.
Display* g_display = nullptr;

// Tests make deliberate GL mistakes at most; a failed X request (for example
// a pbuffer the server refuses) must not end the process through Xlib's
// default handler.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

bool makePbufferContext(TestContext& t, int width, int height) {
    int major = 0;
    int minor = 0;
    if (!glXQueryVersion(t.display, &major, &minor) || (major == 1 && minor < 3)) return false;
    const int configAttributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                                    GLX_RED_SIZE,      8,               GLX_GREEN_SIZE,  8,
                                    GLX_BLUE_SIZE,     8,               GLX_ALPHA_SIZE,  8,
                                    GLX_DEPTH_SIZE,    24,              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(t.display, DefaultScreen(t.display), configAttributes, &count);
    if (!configs) return false;
    if (count == 0) {
        XFree(configs);
        return false;
    }
    const GLXFBConfig config = configs[0];
    XFree(configs);
    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
    t.pbuffer = glXCreatePbuffer(t.display, config, pbufferAttributes);
    if (!t.pbuffer) return false;
    t.context = glXCreateNewContext(t.display, config, GLX_RGBA_TYPE, nullptr, True);
    if (!t.context || !glXMakeContextCurrent(t.display, t.pbuffer, t.pbuffer, t.context)) {
        if (t.context) glXDestroyContext(t.display, t.context);
        glXDestroyPbuffer(t.display, t.pbuffer);
        t.context = nullptr;
        t.pbuffer = 0;
        return false;
    }
    return true;
}

bool makeWindowContext(TestContext& t, int width, int height) {
    int attributes[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        GLX_DEPTH_SIZE, 24, GLX_DOUBLEBUFFER, None};
    XVisualInfo* visual = glXChooseVisual(t.display, DefaultScreen(t.display), attributes);
    if (!visual) return false;
    const Window root = RootWindow(t.display, visual->screen);
    t.colormap = XCreateColormap(t.display, root, visual->visual, AllocNone);
    XSetWindowAttributes windowAttributes{};
    windowAttributes.colormap = t.colormap;
    // Never mapped: the tests read back what they draw with glReadPixels
    // from the back buffer, which an unmapped window still owns.
    t.window = XCreateWindow(t.display, root, 0, 0, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 0, visual->depth, InputOutput, visual->visual,
                             CWColormap, &windowAttributes);
    t.context = glXCreateContext(t.display, visual, nullptr, True);
    XFree(visual);
    if (!t.context || !glXMakeCurrent(t.display, t.window, t.context)) return false;
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    return true;
}

}  // namespace

bool createOffscreenTestContext(int width, int height) {
    destroyOffscreenTestContext();
    XSetErrorHandler(ignoreXError);
    if (!g_display) g_display = XOpenDisplay(nullptr);
    if (!g_display) return false;
    g_test.display = g_display;
    if (makePbufferContext(g_test, width, height) || makeWindowContext(g_test, width, height)) {
        glViewport(0, 0, width, height);
        return true;
    }
    destroyOffscreenTestContext();
    return false;
}

void destroyOffscreenTestContext() {
    TestContext& t = g_test;
    if (!t.display) return;
    glXMakeCurrent(t.display, None, nullptr);
    if (t.context) glXDestroyContext(t.display, t.context);
    if (t.pbuffer) glXDestroyPbuffer(t.display, t.pbuffer);
    if (t.window) XDestroyWindow(t.display, t.window);
    if (t.colormap) XFreeColormap(t.display, t.colormap);
    XSync(t.display, False);
    t = TestContext{};
}
