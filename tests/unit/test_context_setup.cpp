// The main window's pixel format and context, over the scripted platform.

#include <gtest/gtest.h>

#include "app/AppState.h"
#include "gl/ContextSetup.h"
#include "gl/Extensions.h"
#include "gl/WGL_ARB_multisample.h"
#include "platform/scripted/scripted_platform.h"
#include "support/main_window.h"

using namespace platform;

namespace {

// Hands each message to the installed platform's default handling, so current() must already be
// set when a window of this class receives one.
LResult plainProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    return current().defWindowProc(window, message, wParam, lParam);
}

struct World {
    ScriptedPlatform sp;
    explicit World() {
        g_app = AppState{};
        // Both resets clear state that outlives a World. A lookup remembered from an earlier case
        // would otherwise answer for this platform, and the test that expects exactly one
        // getProcAddress call could see none.
        resetExtensionCaches();
        resetMultisampleProbe();
        // Installed before the window is created, because plainProc reaches the platform through
        // current().
        install(&sp);
        sp.registerClass({CS_OWNDC, plainProc, "GLWindowClass"});
        g_app.window = sp.createWindow(0x300, "GLWindowClass", "Tarnwick", support::MAIN_WINDOW_STYLE, 0, 0, 640, 480);
    }
    // The destructor body runs before sp is destroyed, so the global platform pointer is cleared
    // while its target still exists.
    ~World() { install(nullptr); }
};

TEST(ContextSetup, DescriptorAsksForCompositionFromMajorVersionSix) {
    struct Case {
        std::uint32_t major, minor;
        std::uint32_t flags;
    };
    // Composition adds 0x8000, so 0x25 becomes 0x8025. 5.19 shows that a high minor version does
    // not make up for a major below 6, and 10.0 that the test is numeric.
    const Case cases[] = {{5, 19, 0x25}, {6, 0, 0x8025}, {6, 1, 0x8025}, {10, 0, 0x8025}, {0, 0, 0x25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
        World world;
        world.sp.setOsVersion(c.major, c.minor);
        world.sp.setChooserScript({});  // plain format, so the descriptor is also the one chosen by
        initOpenGL();
        // An assertion that stops the test, since back() and front() below need a non-empty list.
        ASSERT_EQ(world.sp.descriptorsSet().size(), 2u);  // the probe's, then the main window's
        const PixelFormatDescriptor& main = world.sp.descriptorsSet().back();
        EXPECT_EQ(main.dwFlags, c.flags);
        EXPECT_EQ(main.nSize, 40);
        EXPECT_EQ(main.nVersion, 1);
        EXPECT_EQ(main.cColorBits, 24);
        EXPECT_EQ(main.cDepthBits, 16);
        EXPECT_EQ(main.cAlphaBits, 0);
        EXPECT_EQ(main.cStencilBits, 0);
        EXPECT_EQ(world.sp.descriptorsSet().front().dwFlags, 0x24u);  // the probe: single-buffered, never composited
    }
}

TEST(ContextSetup, NegotiatedFormatElseThePlainOne) {
    struct Case {
        std::vector<int> accepted;
        int format, samples;
        std::size_t plainChoices;  // choosePixelFormat calls for the main window
    };
    // With 8 and 4 samples accepted, 8 wins and no plain choice is made. With none accepted, one
    // plain choice follows and the count is 1, not 0.
    const Case cases[] = {
        {{8, 4}, ScriptedPlatform::multisampleFormatFor(8), 8, 0},
        {{}, ScriptedPlatform::PLAIN_FORMAT, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        World world;
        world.sp.setChooserScript({c.accepted, false});
        initOpenGL();
        EXPECT_EQ(world.sp.window(g_app.window)->pixelFormat, c.format);
        EXPECT_EQ(g_app.multisampleCount, c.samples);
        EXPECT_EQ(world.sp.count("choosePixelFormat:GLWindowClass"), c.plainChoices);
        EXPECT_NE(g_app.renderContext, 0u);
        EXPECT_EQ(world.sp.currentContext(), g_app.renderContext);
        EXPECT_EQ(world.sp.lastSwapInterval(), 0);
        EXPECT_FALSE(g_app.vsyncEnabled);
    }
}

TEST(ContextSetup, MissingOptionalPiecesAreNoFailure) {
    World world;
    world.sp.setHasSwapInterval(false);
    // The list names no anisotropic filtering extension, so the level must stay at 1.
    world.sp.setGlExtensions(std::string("GL_ARB_multitexture GL_ARB_multisample"));
    EXPECT_NO_THROW(initOpenGL());
    EXPECT_EQ(g_app.maxAnisotropy, 1);
    EXPECT_FALSE(g_app.vsyncEnabled);
    // The missing entry point is looked up once and never called.
    EXPECT_EQ(world.sp.count("wglSwapIntervalEXT"), 0u);
    EXPECT_EQ(world.sp.count("getProcAddress:wglSwapIntervalEXT"), 1u);
}

}  // namespace
