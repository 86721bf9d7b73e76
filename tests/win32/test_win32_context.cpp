// The GL binding of the Win32 backend on a real window: the hidden probe
// window's negotiation of the multisampled format, and the context of the
// main window with the window-system extension entry points.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>

#include "app/AppState.h"
#include "app/Application.h"
#include "gl/ContextSetup.h"
#include "gl/Extensions.h"
#include "gl/WGL_ARB_multisample.h"
#include "win32/win32_backend.h"

using namespace platform;
using win32test::backend;
using win32test::pumpUntil;

namespace {

constexpr const char* PROBE_CLASS = "DummyGLWindowClass";

class Win32Context : public ::testing::Test {
protected:
    void SetUp() override {
        g_app = AppState{};
        resetMultisampleProbe();
        resetExtensionCaches();
        windowClass_.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
        windowClass_.windowProc = windowProc;
        windowClass_.className = MAIN_WINDOW_CLASS;
        ASSERT_TRUE(backend().registerClass(windowClass_));
        g_app.window = createMainWindow(windowClass_);
        ASSERT_NE(g_app.window, 0u);
    }

    void TearDown() override {
        shutdownApplication();
        if (g_app.window != 0) backend().destroyWindow(g_app.window);
        bool quit = false;
        pumpUntil([&](const Message*) { return quit; }, &quit);
        EXPECT_TRUE(backend().unregisterClass(MAIN_WINDOW_CLASS));
        g_app = AppState{};
    }

    static int samplesOfCurrentDrawable() {
        GLint samples = 0;
        glGetIntegerv(GL_SAMPLES_ARB, &samples);
        return samples;
    }

    WindowClass windowClass_;
};

TEST_F(Win32Context, ProbeNegotiatesAMultisampledFormatAndLeavesNothingBehind) {
    g_app.deviceContext = backend().getDC(g_app.window);
    ASSERT_NE(g_app.deviceContext, 0u);

    std::int32_t format = 0;
    chooseMultisamplePixelFormat(format);
    ASSERT_GT(format, 0) << "the driver offers no multisampled format";
    const int samples = g_app.multisampleCount;
    EXPECT_TRUE(samples == 2 || samples == 4 || samples == 8 || samples == 16) << samples;

    // The probe is gone: its class, its window, its context, and the quit
    // message its destruction posted, which would end the main loop at once.
    EXPECT_FALSE(win32test::classRegistered(PROBE_CLASS));
    EXPECT_FALSE(win32test::windowOfClassExists(PROBE_CLASS));
    EXPECT_EQ(backend().currentDC(), 0u);
    bool quit = false;
    pumpUntil([](const Message* m) { return m == nullptr; }, &quit);
    EXPECT_FALSE(quit) << "the probe's quit message was left in the queue";

    // The format it chose is the one the main window's context gets.
    PixelFormatDescriptor pfd;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 16;
    ASSERT_TRUE(backend().setPixelFormat(g_app.deviceContext, format, pfd));
    g_app.renderContext = backend().createContext(g_app.deviceContext);
    ASSERT_NE(g_app.renderContext, 0u);
    ASSERT_TRUE(backend().makeCurrent(g_app.deviceContext, g_app.renderContext));
    EXPECT_EQ(samplesOfCurrentDrawable(), samples);
}

TEST_F(Win32Context, MainContextWithTheWindowSystemEntryPoints) {
    initOpenGL();
    ASSERT_NE(g_app.renderContext, 0u);
    EXPECT_EQ(backend().currentDC(), g_app.deviceContext);
    EXPECT_EQ(samplesOfCurrentDrawable(), g_app.multisampleCount);
    // The level in use is the one this driver offers through WGL, or, on
    // llvmpipe, the 1 of its workaround, below the 16 it offers.
    GLint driverMaximum = 0;
    glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &driverMaximum);
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer.rfind("llvmpipe", 0) == 0) {
        EXPECT_EQ(driverMaximum, 16) << renderer;
        EXPECT_EQ(g_app.maxAnisotropy, 1) << renderer;
    } else {
        EXPECT_EQ(g_app.maxAnisotropy, driverMaximum) << renderer;
    }

    // Names only the window-system string carries reach the test through
    // the extension-string adapter.
    EXPECT_TRUE(isExtensionSupported("WGL_ARB_pixel_format"));
    EXPECT_TRUE(isExtensionSupported("GL_ARB_multitexture"));
    EXPECT_FALSE(isExtensionSupported("WGL_not_an_extension"));

    // Swap control: off at start, switched on and off again through the
    // adapter over wglSwapIntervalEXT.
    ASSERT_NE(backend().getProcAddress("wglSwapIntervalEXT"), nullptr);
    EXPECT_FALSE(g_app.vsyncEnabled);
    setVerticalSync(true);
    EXPECT_TRUE(g_app.vsyncEnabled);
    setVerticalSync(false);
    EXPECT_FALSE(g_app.vsyncEnabled);

    // The multitexture entry points resolve for the context, the OpenGL 1.1
    // functions too, and a name the driver lacks gives null.
    EXPECT_NE(backend().getProcAddress("glActiveTextureARB"), nullptr);
    EXPECT_NE(backend().getProcAddress("glBindTexture"), nullptr);
    EXPECT_EQ(backend().getProcAddress("glNoSuchFunctionARB"), nullptr);

    // A format the device does not have is refused.
    PixelFormatDescriptor pfd;
    EXPECT_FALSE(backend().setPixelFormat(g_app.deviceContext, 0, pfd));
}

}  // namespace
