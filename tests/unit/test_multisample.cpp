// The multisample format negotiation and its probe window, over the scripted
// platform.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "gl/Extensions.h"
#include "gl/WGL_ARB_multisample.h"
#include "platform/scripted/scripted_platform.h"

using namespace platform;

namespace {

LResult mainProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    return current().defWindowProc(window, message, wParam, lParam);
}

// The main window exists, hidden, with a message of its own waiting, as it is
// when the context set-up runs the negotiation.
class Multisample : public ::testing::Test {
protected:
    std::unique_ptr<ScriptedPlatform> sp;
    WindowHandle mainWindow = 0;

    void SetUp() override {
        g_app = AppState{};
        resetExtensionCaches();
        resetMultisampleProbe();
        sp = std::make_unique<ScriptedPlatform>();
        install(sp.get());
        ASSERT_TRUE(sp->registerClass({CS_OWNDC, mainProc, "GLWindowClass"}));
        mainWindow = sp->createWindow(0x300, "GLWindowClass", "Tarnwick", 0x06CA0000, 0, 0, 640, 480);
        sp->queueMessage(mainWindow, WM_PAINT);
    }
    void TearDown() override { install(nullptr); }

    std::size_t attempts() const { return sp->count("wglChoosePixelFormatARB"); }

    // Whatever happened, the probe is gone without a trace.
    void expectProbeGone() {
        EXPECT_EQ(sp->currentContext(), 0u);
        EXPECT_EQ(sp->liveContextCount(), 0u);
        const ScriptedPlatform::Window* probe = sp->findWindow("DummyGLWindowClass");
        if (probe != nullptr) {
            EXPECT_TRUE(probe->destroyed);
            EXPECT_FALSE(probe->visible);
            if (probe->dc != 0) {
                EXPECT_EQ(sp->timesReleased(probe->dc), 1);
            }
        }
        EXPECT_FALSE(sp->classRegistered("DummyGLWindowClass"));
        std::size_t paintsWaiting = 0;
        for (const Message& m : sp->queue()) {
            EXPECT_NE(m.message, WM_QUIT);
            paintsWaiting += m.message == WM_PAINT;
        }
        // The main window's message went to it during the tear-down, or waits for the main loop.
        EXPECT_EQ(sp->deliveredCount(WM_PAINT) + paintsWaiting, 1u);
        EXPECT_TRUE(sp->windowExists(mainWindow));
    }
};

TEST_F(Multisample, MostSamplesTheDriverOffers) {
    struct Case {
        const char* name;
        ScriptedPlatform::ChooserScript chooser;
        std::int32_t format, samples;
        std::size_t attempts;
    };
    const Case cases[] = {
        {"16 first", {{16, 8, 4}, false}, ScriptedPlatform::multisampleFormatFor(16), 16, 1},
        {"8 but not 16", {{8, 4, 2}, false}, ScriptedPlatform::multisampleFormatFor(8), 8, 2},
        {"only 1", {{1}, false}, ScriptedPlatform::multisampleFormatFor(1), 1, 5},
        {"none", {{}, false}, 0, 1, 5},
        {"success with no formats", {{16, 8, 4, 2, 1}, true}, 0, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();  // a fresh world
        sp->setChooserScript(c.chooser);
        std::int32_t format = -1;
        chooseMultisamplePixelFormat(format);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(g_app.multisampleCount, c.samples);
        EXPECT_EQ(attempts(), c.attempts);
        EXPECT_EQ(sp->count("getProcAddress:wglChoosePixelFormatARB"), c.attempts);  // looked up at each attempt
        expectProbeGone();
    }
}

TEST_F(Multisample, AttributeListIsTheNinePairs) {
    sp->setChooserScript({{2}, false});
    std::int32_t format = 0;
    chooseMultisamplePixelFormat(format);
    const std::vector<int> expected = {
        WGL_DRAW_TO_WINDOW_ARB, 1,  WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB,
        WGL_COLOR_BITS_ARB,     24, WGL_ALPHA_BITS_ARB,   8,
        WGL_DEPTH_BITS_ARB,     24, WGL_STENCIL_BITS_ARB, 8,
        WGL_DOUBLE_BUFFER_ARB,  1,  WGL_SAMPLE_BUFFERS_ARB, 1,
        WGL_SAMPLES_ARB,        2,  0,                    0,
    };
    EXPECT_EQ(sp->lastChooserAttributes(), expected);
}

// The GL name, the window system's multisample extension and its pixel-format
// extension (on GLX: GLX_SGIX_fbconfig, or GLX 1.3 where it became core).
TEST_F(Multisample, AllThreeExtensionsOrNoAttempt) {
    struct Case {
        const char* gl;
        std::optional<std::string> windowSystem;
        std::optional<OsVersion> glx;
        bool attempted;
    };
    const char* GL = "GL_ARB_multitexture GL_ARB_multisample";
    const Case cases[] = {
        {GL, "WGL_ARB_multisample WGL_ARB_pixel_format", std::nullopt, true},
        {"GL_ARB_multitexture", "WGL_ARB_multisample WGL_ARB_pixel_format", std::nullopt, false},
        {"GL_ARB_multitexture", "WGL_ARB_multisample WGL_ARB_pixel_format GL_ARB_multisample_x", std::nullopt, false},
        {GL, "WGL_ARB_pixel_format", std::nullopt, false},
        {GL, "WGL_ARB_multisample", std::nullopt, false},
        {GL, std::nullopt, std::nullopt, false},
        {GL, "GLX_ARB_multisample GLX_SGIX_fbconfig", std::nullopt, true},
        {GL, "GLX_ARB_multisample", OsVersion{1, 3}, true},
        {GL, "GLX_ARB_multisample", OsVersion{1, 4}, true},
        {GL, "GLX_ARB_multisample", OsVersion{1, 2}, false},
        {GL, "GLX_SGIX_fbconfig", OsVersion{1, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gl << " | " << c.windowSystem.value_or("(null)"));
        SetUp();  // a fresh world
        sp->setChooserScript({{4}, false});
        sp->setGlExtensions(std::string(c.gl));
        sp->setWindowSystemExtensions(c.windowSystem);
        sp->setWindowSystemVersion(c.glx);
        std::int32_t format = -1;
        chooseMultisamplePixelFormat(format);
        EXPECT_EQ(attempts(), c.attempted ? 3u : 0u);
        EXPECT_EQ(format, c.attempted ? ScriptedPlatform::multisampleFormatFor(4) : 0);
        EXPECT_EQ(g_app.multisampleCount, c.attempted ? 4 : 1);
        expectProbeGone();
    }
}

TEST_F(Multisample, WithoutTheStringEntryPointNoAttempt) {
    sp->setHasGetExtensionsString(false);
    std::int32_t format = -1;
    chooseMultisamplePixelFormat(format);
    EXPECT_EQ(format, 0);
    EXPECT_EQ(attempts(), 0u);
    expectProbeGone();
}

// A probe that fails anywhere yields the plain format, and leaves neither a
// context, a window, a class nor a quit message behind.
TEST_F(Multisample, AFailingProbeIsTornDown) {
    const char* failures[] = {
        "registerClass:DummyGLWindowClass", "createWindow:DummyGLWindowClass",
        "getDC:DummyGLWindowClass",  // the create message refuses the window
        "setPixelFormat:DummyGLWindowClass", "createContext:DummyGLWindowClass",
        "makeCurrent:DummyGLWindowClass",
    };
    for (const char* failure : failures) {
        SCOPED_TRACE(failure);
        SetUp();  // a fresh world
        sp->failCall(failure);
        std::int32_t format = -1;
        chooseMultisamplePixelFormat(format);
        EXPECT_EQ(format, 0);
        EXPECT_EQ(g_app.multisampleCount, 1);
        EXPECT_EQ(attempts(), 0u);
        expectProbeGone();
    }
}

// The main context's own extension cache is not filled from the probe's.
TEST_F(Multisample, ProbeKeepsItsOwnExtensionStrings) {
    std::int32_t format = 0;
    chooseMultisamplePixelFormat(format);
    const std::size_t asked = sp->count("glExtensionsString");
    EXPECT_EQ(asked, 1u);

    const DeviceContext dc = sp->getDC(mainWindow);
    ASSERT_TRUE(sp->setPixelFormat(dc, format, PixelFormatDescriptor{}));
    ASSERT_TRUE(sp->makeCurrent(dc, sp->createContext(dc)));
    EXPECT_TRUE(isExtensionSupported("GL_ARB_multitexture"));
    EXPECT_EQ(sp->count("glExtensionsString"), asked + 1);
}

}  // namespace
