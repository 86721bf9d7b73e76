// The multisample format negotiation and its probe window, over the scripted
// platform.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "gl/Extensions.h"
#include "gl/WGL_ARB_multisample.h"
#include "platform/scripted/scripted_platform.h"
#include "support/main_window.h"

using namespace platform;

namespace {

// Checks that chooseMultisamplePixelFormat picks the highest sample count the scripted driver
// offers, falls back to format 0 with 1 sample otherwise, and cleans up the probe window it opens
// to ask. The fixture builds a scripted platform with a main window; a test then scripts the
// driver's answers or a failing call, runs the negotiation and reads the result from the format
// argument and g_app. The platform's record of calls shows how many attempts were made, and
// expectProbeGone inspects what is left behind.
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
        // The program state, the extension caches and the probe's state are globals that outlive a
        // test. They are reset before the new platform goes in, so that no answer from an earlier
        // test is reused.
        g_app = AppState{};
        resetExtensionCaches();
        resetMultisampleProbe();
        sp = std::make_unique<ScriptedPlatform>();
        install(sp.get());
        ASSERT_TRUE(sp->registerClass({CS_OWNDC, mainProc, "GLWindowClass"}));
        mainWindow = sp->createWindow(0x300, "GLWindowClass", "Tarnwick", support::MAIN_WINDOW_STYLE, 0, 0, 640, 480);
        // expectProbeGone counts this one WM_PAINT: it may be delivered early or still be queued,
        // but must be neither lost nor doubled.
        sp->queueMessage(mainWindow, WM_PAINT);
    }
    // sp is destroyed after TearDown, so uninstalling here keeps the installed pointer from
    // outliving the platform.
    void TearDown() override { install(nullptr); }

    std::size_t attempts() const { return sp->count("wglChoosePixelFormatARB"); }

    // Whatever happened, the probe is gone without a trace.
    void expectProbeGone() {
        EXPECT_EQ(sp->currentContext(), 0u);
        EXPECT_EQ(sp->liveContextCount(), 0u);
        // The record of a destroyed window can still be found, so null means the probe never got
        // as far as a window, as when registering its class fails.
        const ScriptedPlatform::Window* probe = sp->findWindow("DummyGLWindowClass");
        if (probe != nullptr) {
            EXPECT_TRUE(probe->destroyed);
            EXPECT_FALSE(probe->visible);
            // dc is 0 when the probe failed before it got one. Otherwise exactly one release is
            // right: 0 would be a leak, 2 a double release.
            if (probe->dc != 0) {
                EXPECT_EQ(sp->timesReleased(probe->dc), 1);
            }
        }
        EXPECT_FALSE(sp->classRegistered("DummyGLWindowClass"));
        std::size_t paintsWaiting = 0;
        for (const Message& m : sp->queue()) {
            // A WM_QUIT left over from destroying the probe would end the program's own message
            // loop later.
            EXPECT_NE(m.message, WM_QUIT);
            paintsWaiting += m.message == WM_PAINT;
        }
        // The main window's message went to it during the tear-down, or waits for the main loop.
        EXPECT_EQ(sp->deliveredCount(WM_PAINT) + paintsWaiting, 1u);
        EXPECT_TRUE(sp->windowExists(mainWindow));
    }
};

struct SampleCase {
    const char* name;
    // The sample counts the driver accepts, then a flag: when it is true, even a list of all five
    // counts yields no format.
    ScriptedPlatform::ChooserScript chooser;
    std::int32_t format, samples;
    std::size_t attempts;
};
// GoogleTest finds this by the argument's namespace and prints the case's name instead of its raw
// bytes.
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class MostSamples : public Multisample, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(MostSamples, TheDriverOffersAreFoundFrom16Down) {
    const SampleCase& c = GetParam();
    sp->setChooserScript(c.chooser);
    // -1 is no expected result, so a negotiation that left the argument untouched would fail the
    // check.
    std::int32_t format = -1;
    chooseMultisamplePixelFormat(format);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(g_app.multisampleCount, c.samples);
    EXPECT_EQ(attempts(), c.attempts);
    EXPECT_EQ(sp->count("getProcAddress:wglChoosePixelFormatARB"), c.attempts);  // looked up at each attempt
    expectProbeGone();
}

// The attempts follow from the order 16, 8, 4, 2, 1: a driver whose best is 8 refuses 16 and is
// found on attempt 2. OnlyOne and None both end with 1 sample after 5 attempts, so only the format
// tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, MostSamples,
    ::testing::Values(
        SampleCase{"SixteenFirst", {{16, 8, 4}, false}, ScriptedPlatform::multisampleFormatFor(16), 16, 1},
        SampleCase{"EightButNotSixteen", {{8, 4, 2}, false}, ScriptedPlatform::multisampleFormatFor(8), 8, 2},
        SampleCase{"OnlyOne", {{1}, false}, ScriptedPlatform::multisampleFormatFor(1), 1, 5},
        SampleCase{"None", {{}, false}, 0, 1, 5},
        SampleCase{"SuccessWithNoFormats", {{16, 8, 4, 2, 1}, true}, 0, 1, 5}),
    [](const ::testing::TestParamInfo<SampleCase>& info) { return std::string(info.param.name); });

TEST_F(Multisample, AttributeListIsTheNinePairs) {
    // Offering just 2 makes the fourth attempt succeed and end the search, so the last list
    // recorded is the one for 2 samples.
    sp->setChooserScript({{2}, false});
    std::int32_t format = 0;
    chooseMultisamplePixelFormat(format);
    // Nine name and value pairs plus the closing 0, 0 make 20 integers. The comparison is exact,
    // so the order of the pairs counts too.
    const std::vector<int> expected = {
        WGL_DRAW_TO_WINDOW_ARB, 1,  WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB,
        WGL_COLOR_BITS_ARB,     24, WGL_ALPHA_BITS_ARB,   8,
        WGL_DEPTH_BITS_ARB,     24, WGL_STENCIL_BITS_ARB, 8,
        WGL_DOUBLE_BUFFER_ARB,  1,  WGL_SAMPLE_BUFFERS_ARB, 1,
        WGL_SAMPLES_ARB,        2,  0,                    0,
    };
    EXPECT_EQ(sp->lastChooserAttributes(), expected);
}

// The GL name, the window system's multisample extension and its choice of
// formats by attributes (WGL's extension, or the window system's own answer).
struct ExtensionCase {
    const char* name;
    const char* gl;
    // nullopt means there is no string at all.
    std::optional<std::string> windowSystem;
    // When true, this takes the place of WGL_ARB_pixel_format, which the GLX row that succeeds
    // does not name.
    bool choosesWithoutContext;
    bool attempted;
};
void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }

class ExtensionsNeeded : public Multisample, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(ExtensionsNeeded, AllThreeOrNoAttempt) {
    const ExtensionCase& c = GetParam();
    sp->setChooserScript({{4}, false});
    sp->setGlExtensions(std::string(c.gl));
    sp->setWindowSystemExtensions(c.windowSystem);
    sp->setCanChooseFormatsWithoutContext(c.choosesWithoutContext);
    std::int32_t format = -1;
    chooseMultisamplePixelFormat(format);
    // With only 4 on offer, 16 and 8 are refused first, which makes 3 calls. A missing extension
    // must stop the negotiation before the first one.
    EXPECT_EQ(attempts(), c.attempted ? 3u : 0u);
    EXPECT_EQ(format, c.attempted ? ScriptedPlatform::multisampleFormatFor(4) : 0);
    EXPECT_EQ(g_app.multisampleCount, c.attempted ? 4 : 1);
    expectProbeGone();
}

constexpr const char* GL_BOTH = "GL_ARB_multitexture GL_ARB_multisample";
constexpr const char* GL_NO_MULTISAMPLE = "GL_ARB_multitexture";

// Two rows lead to an attempt: WGL with both its names, and GLX with its multisample name and the
// flag set. The others must be refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionsNeeded,
    ::testing::Values(
        ExtensionCase{"WglAllThree", GL_BOTH, "WGL_ARB_multisample WGL_ARB_pixel_format", false, true},
        ExtensionCase{"WglWithoutTheGlName", GL_NO_MULTISAMPLE, "WGL_ARB_multisample WGL_ARB_pixel_format",
                      false, false},
        // A longer name that starts with the wanted one is not it.
        ExtensionCase{"GlNameOnlyAsAPrefixOfAnother", GL_NO_MULTISAMPLE,
                      "WGL_ARB_multisample WGL_ARB_pixel_format GL_ARB_multisample_x", false, false},
        ExtensionCase{"WglWithoutMultisample", GL_BOTH, "WGL_ARB_pixel_format", false, false},
        ExtensionCase{"WglWithoutPixelFormat", GL_BOTH, "WGL_ARB_multisample", false, false},
        ExtensionCase{"NoWindowSystemString", GL_BOTH, std::nullopt, false, false},
        ExtensionCase{"GlxChoosingWithoutAContext", GL_BOTH, "GLX_ARB_multisample", true, true},
        // The name alone is no answer: the window system says what it can.
        ExtensionCase{"GlxFbconfigNamedButNotAnswered", GL_BOTH, "GLX_ARB_multisample GLX_SGIX_fbconfig", false,
                      false},
        ExtensionCase{"GlxNotChoosingWithoutAContext", GL_BOTH, "GLX_ARB_multisample", false, false},
        ExtensionCase{"GlxWithoutMultisample", GL_BOTH, "GLX_SGIX_fbconfig", true, false}),
    [](const ::testing::TestParamInfo<ExtensionCase>& info) { return std::string(info.param.name); });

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
class FailingProbe : public Multisample, public ::testing::WithParamInterface<const char*> {};

TEST_P(FailingProbe, IsTornDownAndGivesThePlainFormat) {
    // The call is named together with the probe's class, so the main window's calls of the same
    // name are not the ones failed.
    sp->failCall(GetParam());
    std::int32_t format = -1;
    chooseMultisamplePixelFormat(format);
    EXPECT_EQ(format, 0);
    EXPECT_EQ(g_app.multisampleCount, 1);
    // Every listed step comes before the formats are asked for, so the chooser must not have been
    // reached.
    EXPECT_EQ(attempts(), 0u);
    expectProbeGone();
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingProbe,
                         ::testing::Values("registerClass:DummyGLWindowClass", "createWindow:DummyGLWindowClass",
                                           "getDC:DummyGLWindowClass",  // the create message refuses the window
                                           "setPixelFormat:DummyGLWindowClass", "createContext:DummyGLWindowClass",
                                           "makeCurrent:DummyGLWindowClass"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names cannot hold a colon, so "getDC:DummyGLWindowClass"
                             // becomes "getDC". The part before the colon must stay unique among
                             // the values.
                             const std::string call = info.param;
                             return call.substr(0, call.find(':'));
                         });

// The main context's own extension cache is not filled from the probe's.
TEST_F(Multisample, ProbeKeepsItsOwnExtensionStrings) {
    std::int32_t format = 0;
    chooseMultisamplePixelFormat(format);
    // The probe has read the GL string once by now; this count is the baseline for the check at
    // the end.
    const std::size_t asked = sp->count("glExtensionsString");
    EXPECT_EQ(asked, 1u);

    const DeviceContext dc = sp->getDC(mainWindow);
    ASSERT_TRUE(sp->setPixelFormat(dc, format, PixelFormatDescriptor{}));
    // The GL string belongs to a current context, and the probe's is gone, so the main window
    // needs its own before the question below.
    ASSERT_TRUE(sp->makeCurrent(dc, sp->createContext(dc)));
    EXPECT_TRUE(isExtensionSupported("GL_ARB_multitexture"));
    // The count must go from 1 to 2. Were the probe's string kept in the main cache, it would stay
    // at 1.
    EXPECT_EQ(sp->count("glExtensionsString"), asked + 1);
}

}  // namespace
