// The multisample negotiation on the real driver: the main window's start-up
// context over the real platform, then a read-back of an edge drawn into it.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
// Only to ask the driver, apart from the program's own calls, what it offers.
#include <GL/glx.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/Application.h"
#include "gl/ContextSetup.h"
#include "gl/Extensions.h"
#include "gl/WGL_ARB_multisample.h"
#include "scene/Overlay.h"
#include "scene/Scene.h"
#include "platform/Platform.h"

using namespace platform;

namespace {

// Mesa hands glReadPixels of a multisampled window buffer one sample per
// pixel; a blit into a single-sampled buffer resolves the samples, as the
// swap does for what reaches the screen. RGBA rows, bottom-up.
std::vector<unsigned char> resolvedPixels(Platform& backend, int width, int height) {
    auto proc = [&](const char* name) { return backend.getProcAddress(name); };
    auto genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(proc("glGenFramebuffers"));
    auto deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(proc("glDeleteFramebuffers"));
    auto bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(proc("glBindFramebuffer"));
    auto genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(proc("glGenRenderbuffers"));
    auto deleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(proc("glDeleteRenderbuffers"));
    auto bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(proc("glBindRenderbuffer"));
    auto renderbufferStorage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(proc("glRenderbufferStorage"));
    auto framebufferRenderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(proc("glFramebufferRenderbuffer"));
    auto blitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(proc("glBlitFramebuffer"));
    std::vector<unsigned char> pixels(std::size_t(width) * height * 4);
    if (!(genFramebuffers && deleteFramebuffers && bindFramebuffer && genRenderbuffers && deleteRenderbuffers &&
          bindRenderbuffer && renderbufferStorage && framebufferRenderbuffer && blitFramebuffer)) {
        ADD_FAILURE() << "no framebuffer objects";
        return pixels;
    }
    GLuint framebuffer = 0, renderbuffer = 0;
    genFramebuffers(1, &framebuffer);
    genRenderbuffers(1, &renderbuffer);
    bindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    bindFramebuffer(GL_FRAMEBUFFER, 0);
    deleteRenderbuffers(1, &renderbuffer);
    deleteFramebuffers(1, &framebuffer);
    return pixels;
}

// The sample count the negotiation must arrive at on this driver, asked of
// GLX directly: the first of 16, 8, 4, 2 and 1 that some window format with
// the start-up's colour, alpha, depth, stencil and double buffer meets with
// at least that many samples; 0 when the driver has no multisampled format.
int driverBestSampleCount() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
    int most = 0;
    for (int i = 0; i < count; ++i) {
        auto attribute = [&](int name) {
            int value = 0;
            glXGetFBConfigAttrib(display, configs[i], name, &value);
            return value;
        };
        if (!(attribute(GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) || !(attribute(GLX_RENDER_TYPE) & GLX_RGBA_BIT) ||
            !attribute(GLX_X_RENDERABLE) || !attribute(GLX_DOUBLEBUFFER) ||
            attribute(GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG ||
            attribute(GLX_RED_SIZE) + attribute(GLX_GREEN_SIZE) + attribute(GLX_BLUE_SIZE) < 24 ||
            attribute(GLX_ALPHA_SIZE) < 8 || attribute(GLX_DEPTH_SIZE) < 24 || attribute(GLX_STENCIL_SIZE) < 8 ||
            attribute(GLX_SAMPLE_BUFFERS) < 1) {
            continue;
        }
        most = std::max(most, attribute(GLX_SAMPLES));
    }
    if (configs) XFree(configs);
    XCloseDisplay(display);
    if (most <= 0) return 0;
    int samples = 16;
    while (samples > most) samples /= 2;
    return samples;
}

class RealMultisample : public ::testing::Test {
protected:
    Platform* backend = nullptr;
    int offered = 0;  // driverBestSampleCount()

    void SetUp() override {
        backend = createSdlPlatform();
        install(backend);
        const char* reason = nullptr;
        if (!backend->initialize(&reason)) GTEST_SKIP() << "no display: " << (reason ? reason : "");
        g_app = AppState{};
        resetExtensionCaches();  // each test is a start-up of its own
        resetMultisampleProbe();
        WindowClass windowClass{CS_VREDRAW | CS_HREDRAW | CS_OWNDC, windowProc, MAIN_WINDOW_CLASS};
        ASSERT_TRUE(backend->registerClass(windowClass));
        g_app.window = createMainWindow(windowClass);
        ASSERT_NE(g_app.window, 0u);
        offered = driverBestSampleCount();
    }
    void TearDown() override {
        if (backend == nullptr) return;
        shutdownApplication();
        if (g_app.window != 0) backend->destroyWindow(g_app.window);
        backend->unregisterClass(MAIN_WINDOW_CLASS);
        backend->shutdown();
        install(nullptr);
    }
};

// The most samples the driver offers for the format asked for (4 on Mesa's
// software renderer), in a framebuffer that really is multisampled.
TEST_F(RealMultisample, DriversBestCountGivesAMultisampledFramebuffer) {
    if (offered == 0) GTEST_SKIP() << "the driver offers no multisampled window format";
    ASSERT_NO_THROW(initOpenGL());
    EXPECT_EQ(g_app.multisampleCount, offered);

    GLint sampleBuffers = 0, samples = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS_ARB, &sampleBuffers);
    glGetIntegerv(GL_SAMPLES_ARB, &samples);
    EXPECT_EQ(sampleBuffers, 1);
    // A format is chosen for at least the count asked for.
    EXPECT_GE(samples, offered);
    EXPECT_EQ(backend->currentDC(), g_app.deviceContext);  // the probe's context is gone, the main one current

    // A white triangle on black: its slanted edge covers pixels partly, which
    // only a multisampled buffer resolves to grey.
    const int size = 64;
    glViewport(0, 0, size, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, size, 0, size, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(1, 1, 1);
    glBegin(GL_TRIANGLES);
    glVertex2f(2.0f, 2.0f);
    glVertex2f(60.0f, 2.0f);
    glVertex2f(2.0f, 47.3f);
    glEnd();
    glFinish();

    const std::vector<unsigned char> pixels = resolvedPixels(*backend, size, size);

    std::set<int> levels;
    for (int i = 0; i < size * size; ++i) levels.insert(pixels[i * 4]);
    EXPECT_TRUE(levels.count(0) && levels.count(255));
    int intermediate = 0;
    for (int level : levels) intermediate += level > 0 && level < 255;
    EXPECT_GE(intermediate, 2) << "the edge shows no partial coverage";
}

// The real start-up and one frame of the scene, drawn with and without the
// samples: only edges may differ (the ball's silhouette, the floor's far
// edge), and they must.
TEST_F(RealMultisample, SceneEdgesAreAntialiased) {
    ASSERT_EQ(chdir(TARNWICK_ASSETS_DIR), 0);
    if (offered == 0) GTEST_SKIP() << "the driver offers no multisampled window format";
    ASSERT_NO_THROW(initOpenGL());
    ASSERT_EQ(g_app.multisampleCount, offered);
    ASSERT_NO_THROW(initScene());
    const int width = g_app.clientWidth, height = g_app.clientHeight;

    glDisable(GL_MULTISAMPLE_ARB);
    renderFrame();
    const std::vector<unsigned char> aliased = resolvedPixels(*backend, width, height);
    glEnable(GL_MULTISAMPLE_ARB);
    renderFrame();
    const std::vector<unsigned char> smooth = resolvedPixels(*backend, width, height);

    // The ball stands in the middle of the view; count the differing pixels
    // there and in the whole frame.
    int differing = 0, differingNearBall = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = (std::size_t(y) * width + x) * 4;
            int delta = 0;
            for (int c = 0; c < 3; ++c) delta = std::max(delta, std::abs(int(aliased[i + c]) - int(smooth[i + c])));
            if (delta <= 8) continue;
            ++differing;
            if (std::abs(x - width / 2) < width / 4 && std::abs(y - height / 2) < height / 3) ++differingNearBall;
        }
    }
    EXPECT_GT(differingNearBall, 20) << "the ball's silhouette is not antialiased";
    EXPECT_LT(differing, width * height / 20) << "more than edges changed";
    releaseScene();
}

// GLX answers the multisample choice without a context, so the start-up makes
// no probe window; its answer must be the one the probe's context gives, at
// every sample count the start-up asks for.
TEST_F(RealMultisample, ContextFreeChoiceIsTheProbesChoice) {
    const PfnChoosePixelFormatARB contextFree = backend->contextFreeMultisampleChooser();
    ASSERT_NE(contextFree, nullptr) << "GLX 1.3 with GLX_ARB_multisample";
    ASSERT_TRUE(createProbeWindow());
    const auto probeChooser =
        reinterpret_cast<PfnChoosePixelFormatARB>(backend->getProcAddress("wglChoosePixelFormatARB"));
    ASSERT_NE(probeChooser, nullptr);
    int attributes[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB,
                        WGL_COLOR_BITS_ARB, 24, WGL_ALPHA_BITS_ARB, 8, WGL_DEPTH_BITS_ARB, 24,
                        WGL_STENCIL_BITS_ARB, 8, WGL_DOUBLE_BUFFER_ARB, 1, WGL_SAMPLE_BUFFERS_ARB, 1,
                        WGL_SAMPLES_ARB, 0, 0, 0};
    int found = 0;
    for (int samples = 16; samples >= 1; samples /= 2) {
        SCOPED_TRACE(samples);
        attributes[17] = samples;
        int withProbe[4] = {}, without[4] = {};
        unsigned countWithProbe = 0, countWithout = 0;
        ASSERT_EQ(probeChooser(backend->currentDC(), attributes, nullptr, 4, withProbe, &countWithProbe), 1);
        ASSERT_EQ(contextFree(0, attributes, nullptr, 4, without, &countWithout), 1);
        ASSERT_EQ(countWithout, countWithProbe);
        for (unsigned i = 0; i < countWithProbe; ++i) EXPECT_EQ(without[i], withProbe[i]);
        found += countWithProbe != 0;
    }
    destroyProbeWindow();
    EXPECT_EQ(found > 0, offered > 0);

    // The start-up's own choice, made without the probe.
    ASSERT_NO_THROW(initOpenGL());
    EXPECT_EQ(g_app.multisampleCount, offered > 0 ? offered : 1);
}

// The level the textures really carry is the level the overlay shows: the
// driver's maximum, or on Mesa's llvmpipe, which offers 16, the 1 of its
// workaround.
TEST_F(RealMultisample, OverlayShowsTheAnisotropyTheTexturesCarry) {
    ASSERT_EQ(chdir(TARNWICK_ASSETS_DIR), 0);
    ASSERT_NO_THROW(initOpenGL());
    if (!isExtensionSupported("GL_EXT_texture_filter_anisotropic")) GTEST_SKIP() << "no anisotropic filtering";
    ASSERT_NO_THROW(initScene());
    GLint driverMaximum = 0;
    glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &driverMaximum);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(renderer, nullptr);
    const bool llvmpipe = std::string(renderer).rfind("llvmpipe", 0) == 0;
    if (llvmpipe) {
        EXPECT_EQ(driverMaximum, 16) << renderer;
    }
    const int expected = llvmpipe ? 1 : driverMaximum;
    EXPECT_EQ(g_app.maxAnisotropy, expected) << renderer;

    for (std::uint32_t texture : {g_app.ballColorTexture, g_app.floorColorTexture, g_app.floorLightMapTexture}) {
        glBindTexture(GL_TEXTURE_2D, texture);
        GLfloat level = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &level);
        EXPECT_EQ(level, GLfloat(expected)) << "texture " << texture;
    }
    glBindTexture(GL_TEXTURE_2D, 0);

    std::string text;
    composeOverlayText(g_app, text);
    EXPECT_NE(text.find("\nAnisotropic filtering: " + std::to_string(expected) + "x\n"), std::string::npos) << text;
    releaseScene();
}

}  // namespace
