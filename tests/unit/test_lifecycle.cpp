// The program's life over the scripted platform: the main window, the loop,
// the window procedure, start-up failures and shut-down.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/Application.h"
#include "app/FrameTimer.h"
#include "app/FullScreen.h"
#include "gl/ContextSetup.h"
#include "gl/Extensions.h"
#include "gl/gl_font.h"
#include "gl/WGL_ARB_multisample.h"
#include "platform/scripted/scripted_platform.h"
#include "scene/FollowCamera.h"
#include "scene/Overlay.h"
#include "scene/SceneGlobals.h"
#include "support/main_window.h"

using namespace platform;

namespace {

// The real scene needs its files and a driver; the loop only needs a step.
void drawNothing() {}

// A world of its own, for a case that runs the loop to its end: the main
// window shown and active with a context, short of the scene.
void startRunningOn(ScriptedPlatform& world) {
    install(&world);
    g_app = AppState{};
    resetExtensionCaches();
    resetMultisampleProbe();
    world.setCounterStep(10000);
    WindowClass windowClass{CS_VREDRAW | CS_HREDRAW | CS_OWNDC, windowProc, MAIN_WINDOW_CLASS};
    ASSERT_TRUE(world.registerClass(windowClass));
    g_app.window = createMainWindow(windowClass);
    initOpenGL();
    world.showWindow(g_app.window, SW_SHOWNORMAL);
}

class Lifecycle : public ::testing::Test {
protected:
    ScriptedPlatform sp;

    void SetUp() override {
        g_app = AppState{};
        g_frameTimer = FrameTimer{};
        resetExtensionCaches();
        resetMultisampleProbe();
        install(&sp);
        sp.setCounterStep(10000);  // 10 ms frames at the default 1 MHz
    }
    void TearDown() override { install(nullptr); }

    WindowHandle startWindow(WindowProc proc = windowProc) {
        WindowClass windowClass;
        windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
        windowClass.windowProc = proc;
        windowClass.className = MAIN_WINDOW_CLASS;
        EXPECT_TRUE(sp.registerClass(windowClass));
        g_app.window = createMainWindow(windowClass);
        return g_app.window;
    }

    // The start-up that runApplication does, short of the scene, so the loop
    // runs with a context but without files or a real driver.
    void startRunning() {
        ASSERT_NE(startWindow(), 0u);
        initOpenGL();
        sp.showWindow(g_app.window, SW_SHOWNORMAL);
        ASSERT_TRUE(g_app.active);
    }
};

TEST_F(Lifecycle, MainWindowIsHiddenCentredHalfTheScreen) {
    struct Case {
        int screenWidth, screenHeight;
        Rect client;  // screen coordinates
    };
    const Case cases[] = {
        {1920, 1080, {480, 270, 1440, 810}},
        {1365, 768, {341, 192, 1023, 576}},  // both divisions truncate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenWidth);
        ScriptedPlatform world;
        install(&world);
        g_app = AppState{};
        world.setScreenSize(c.screenWidth, c.screenHeight);
        world.setFrameInsets({3, 25, 5, 7});

        WindowClass windowClass{CS_VREDRAW | CS_HREDRAW | CS_OWNDC, windowProc, MAIN_WINDOW_CLASS};
        ASSERT_TRUE(world.registerClass(windowClass));
        const WindowHandle window = createMainWindow(windowClass);
        ASSERT_NE(window, 0u);

        const Rect client = world.clientRectOf(window);
        EXPECT_EQ(client.left, c.client.left);
        EXPECT_EQ(client.top, c.client.top);
        EXPECT_EQ(client.right, c.client.right);
        EXPECT_EQ(client.bottom, c.client.bottom);
        EXPECT_EQ(g_app.clientWidth, c.client.right - c.client.left);
        EXPECT_EQ(g_app.clientHeight, c.client.bottom - c.client.top);

        const ScriptedPlatform::Window* w = world.window(window);
        EXPECT_FALSE(w->visible);
        EXPECT_EQ(w->title, "Tarnwick");
        EXPECT_EQ(w->style, support::MAIN_WINDOW_STYLE);
        EXPECT_EQ(w->exStyle, 0x300u);
    }
    install(&sp);
}

// The procedure's own decisions, each from a known starting state.
TEST_F(Lifecycle, ActivationFollowsTheLowWordWhateverTheHighWordSays) {
    struct Case {
        WParam word;
        bool before, after;
    };
    const Case cases[] = {
        {0, true, false},       {1, false, true},       {2, false, true},
        // Activated while still minimised: the restore from the taskbar or by
        // Alt+Tab, with no second activation to follow.
        {0x10001, false, true}, {0x10002, false, true}, {0x200001, false, true},
        {0x10000, true, false}, {0x10000, false, false},  // deactivated by minimising: frames stop
    };
    const WindowHandle window = startWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word << " from " << c.before);
        g_app.active = c.before;
        sp.sendMessage(window, WM_ACTIVATE, c.word, 0);
        EXPECT_EQ(g_app.active, c.after);
    }
    EXPECT_EQ(sp.count("showWindow"), 0u);  // windowed: deactivation never minimises
}

bool activeWhenMinimised = false;
LResult recordingProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_SIZE && lParam == 0) activeWhenMinimised = g_app.active;
    return windowProc(window, message, wParam, lParam);
}

TEST_F(Lifecycle, DeactivationWhileFullScreenMinimisesFirst) {
    const WindowHandle window = startWindow(recordingProc);
    sp.showWindow(window, SW_SHOWNORMAL);
    ASSERT_TRUE(g_app.active);
    g_app.fullScreen = true;
    activeWhenMinimised = false;

    sp.activateOtherApplication();

    EXPECT_TRUE(sp.window(window)->minimized);
    EXPECT_TRUE(activeWhenMinimised);  // the flag was cleared only after the minimise
    EXPECT_FALSE(g_app.active);
    EXPECT_TRUE(g_app.fullScreen);
    EXPECT_EQ(g_app.clientWidth, 0);
    EXPECT_EQ(g_app.clientHeight, 0);
}

TEST_F(Lifecycle, SizeMessageSetsTheClientSizeAsUnsignedWords) {
    const WindowHandle window = startWindow();
    struct Case {
        LParam lParam;
        std::int32_t width, height;
    };
    const Case cases[] = {{0, 0, 0}, {LParam((540 << 16) | 960), 960, 540}, {LParam(0xFFFF8000u), 0x8000, 0xFFFF}};
    for (const Case& c : cases) {
        sp.sendMessage(window, WM_SIZE, 0, c.lParam);
        EXPECT_EQ(g_app.clientWidth, c.width);
        EXPECT_EQ(g_app.clientHeight, c.height);
    }
}

// A window manager may resize the fixed-size window; the picture keeps its
// proportions. A minimised window's empty size keeps the projection it had.
TEST_F(Lifecycle, SizeMessageRebuildsTheProjectionForANonEmptySize) {
    const WindowHandle window = startWindow();
    // Elements 0 and 5 at 600 x 700, worked from the camera's rule for 80
    // degrees: aspect / tan 40 degrees, and that times the aspect.
    const auto expectPortrait = [] {
        EXPECT_NEAR(g_camera.projectionMatrix.m[0], 1.021503f, 2e-6f);
        EXPECT_NEAR(g_camera.projectionMatrix.m[5], 0.875574f, 2e-6f);
    };
    sp.sendMessage(window, WM_SIZE, 0, LParam((700 << 16) | 600));
    expectPortrait();
    sp.sendMessage(window, WM_SIZE, 1 /* SIZE_MINIMIZED */, 0);
    expectPortrait();
}

// A move to a monitor of another scale: the overlay's font is made again at
// the new resolution and the window takes the rectangle suggested for it.
// A font that cannot be made at that size (an atlas too large for any
// texture at 20000 dots per inch) leaves the one in use, and the program
// runs on, drawing its text with it. Full screen keeps covering the screen.
TEST_F(Lifecycle, ResolutionChangeRebuildsTheFontAndTakesTheSuggestedRectangle) {
    struct Case {
        const char* name;
        int dotsPerInch;
        bool fullScreen;
        std::int32_t expectedDotsPerInch;  // the font's afterwards
        bool expectRebuilt, expectSuggestedRect;  // rebuilt: a font made anew
    };
    const Case cases[] = {
        {"a larger scale", 144, false, 144, true, true},
        {"a smaller scale", 72, false, 72, true, true},
        {"the same scale", 96, false, 96, false, true},
        {"no font at the new size", 20000, false, 96, false, true},
        {"full screen", 144, true, 144, true, false},
    };
    const std::int32_t savedPixels = BitmapFont::logPixelsY;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPlatform world;
        startRunningOn(world);
        BitmapFont::logPixelsY = 96;
        ASSERT_TRUE(g_font.create("Arial", 10));
        const FontRasterizer* before = g_font.font.get();
        const std::int32_t lineHeightBefore = g_font.charHeight;
        if (c.fullScreen) toggleFullScreen();
        Rect beforeRect;
        world.getWindowRect(g_app.window, beforeRect);

        const Rect suggested{300, 200, 300 + 1446, 200 + 852};
        world.sendMessage(g_app.window, WM_DPICHANGED, WParam(c.dotsPerInch) << 16 | WParam(c.dotsPerInch),
                          reinterpret_cast<LParam>(&suggested));

        EXPECT_EQ(BitmapFont::logPixelsY, c.expectedDotsPerInch);
        EXPECT_EQ(g_font.logFont.lfHeight, -((10 * c.expectedDotsPerInch + 36) / 72));
        if (!c.expectRebuilt) {
            EXPECT_EQ(g_font.font.get(), before) << "the font in use is kept";
        }
        ASSERT_NE(g_font.font, nullptr) << "a font in use";
        ASSERT_NE(g_font.vertexWritePos, nullptr);
        // The line height follows the resolution the font has.
        const int grew = (g_font.charHeight > lineHeightBefore) - (g_font.charHeight < lineHeightBefore);
        const int scaled = (c.expectedDotsPerInch > 96) - (c.expectedDotsPerInch < 96);
        EXPECT_EQ(grew, scaled) << "line height " << lineHeightBefore << " -> " << g_font.charHeight;
        const Rect& now = world.window(g_app.window)->rect;
        const Rect& expected = c.expectSuggestedRect ? suggested : beforeRect;
        EXPECT_EQ(now.left, expected.left);
        EXPECT_EQ(now.top, expected.top);
        EXPECT_EQ(now.right, expected.right);
        EXPECT_EQ(now.bottom, expected.bottom);

        // Frames go on, with the text, until the close.
        world.onSwap = [](ScriptedPlatform& s, int swaps) {
            if (swaps == 3) s.queueMessage(g_app.window, WM_CLOSE);
        };
        world.setFrameLimit(50);
        EXPECT_EQ(runMessageLoop(drawOverlay), 0);
        EXPECT_EQ(world.swapCount(), 3);
        shutdownApplication();
        if (c.fullScreen) g_app.fullScreen = false;
    }
    g_font.destroy();
    BitmapFont::logPixelsY = savedPixels;
    install(&sp);
}

TEST_F(Lifecycle, QuitAmongQueuedMessagesEndsTheLoopAtOnce) {
    startRunning();
    sp.onSwap = [](ScriptedPlatform& s, int swaps) {
        if (swaps != 1) return;
        s.queueMessage(g_app.window, WM_PAINT);
        s.queueQuit(7);
        s.queueMessage(g_app.window, WM_CLOSE);
        s.queueMessage(g_app.window, WM_PAINT);
    };

    EXPECT_EQ(runMessageLoop(drawNothing), 7);

    EXPECT_EQ(sp.swapCount(), 1);
    EXPECT_EQ(sp.deliveredCount(WM_PAINT), 1u);
    EXPECT_EQ(sp.queue().size(), 2u);  // the close and the paint behind the quit
    EXPECT_TRUE(sp.windowExists(g_app.window));
}

TEST_F(Lifecycle, FramesOnlyWhileActiveThenABlockingWait) {
    startRunning();
    int framesAfterDeactivation = 0;
    bool deactivated = false;
    sp.onSwap = [&](ScriptedPlatform& s, int swaps) {
        if (deactivated) ++framesAfterDeactivation;
        if (swaps == 3) {
            s.activateOtherApplication();
            deactivated = true;
        }
    };
    sp.onIdle = [](ScriptedPlatform& s) { s.queueMessage(g_app.window, WM_CLOSE); };

    EXPECT_EQ(runMessageLoop(drawNothing), 0);
    EXPECT_EQ(sp.swapCount(), 3);
    EXPECT_EQ(framesAfterDeactivation, 0);
    EXPECT_EQ(sp.count("waitMessage"), 1u);
    EXPECT_EQ(sp.starvedCount(), 0);
}

// A window shown without the focus draws the scene once, and once more for
// each new size, without a step of the frame (no key snapshot, no timer
// sample); anything else leaves it asleep until it is activated.
TEST_F(Lifecycle, InactiveWindowDrawsOnceWhenShownAndWhenResized) {
    startRunning();
    sp.activateOtherApplication();
    ASSERT_FALSE(g_app.active);
    static int drawn;
    drawn = 0;
    sp.clearCalls();
    int idle = 0;
    std::vector<int> drawnAtIdle;
    sp.onIdle = [&](ScriptedPlatform& s) {
        drawnAtIdle.push_back(drawn);
        switch (++idle) {
        case 1:
            s.moveWindow(g_app.window, 10, 10, 700, 500, true);  // a new size
            s.queueMessage(g_app.window, WM_PAINT);             // which wakes the wait
            break;
        case 2:
            s.moveWindow(g_app.window, 40, 40, 700, 500, true);  // moved, same size
            s.queueMessage(g_app.window, WM_PAINT);
            break;
        case 3:
            s.queueMessage(g_app.window, WM_PAINT);
            break;
        case 4:
            EXPECT_EQ(s.count("getKeyboardState"), 0u);
            EXPECT_EQ(s.count("queryPerformanceCounter"), 0u);
            s.activateFromOutside(g_app.window);
            s.queueMessage(g_app.window, WM_PAINT);
            break;
        default:
            s.queueMessage(g_app.window, WM_CLOSE);
            break;
        }
    };
    sp.onSwap = [](ScriptedPlatform& s, int swaps) {
        if (swaps == 4) s.activateOtherApplication();
    };

    EXPECT_EQ(runMessageLoop([] { ++drawn; }), 0);
    EXPECT_EQ(drawnAtIdle, (std::vector<int>{1, 2, 2, 2, 4}));
    EXPECT_EQ(sp.swapCount(), drawn);
    EXPECT_GT(sp.count("getKeyboardState"), 0u);  // the active frames step
    EXPECT_EQ(sp.starvedCount(), 0);
}

// Ctrl+C or a termination request while nobody sees the window: the loop is
// blocked in the wait, which returns with nothing queued; the close must
// still go through the window's own path.
TEST_F(Lifecycle, InterruptDuringTheWaitClosesTheWindow) {
    struct Case {
        const char* name;
        void (*leave)(ScriptedPlatform&);
    };
    const Case cases[] = {
        {"another application active", [](ScriptedPlatform& s) { s.activateOtherApplication(); }},
        {"minimised", [](ScriptedPlatform& s) { s.showWindow(g_app.window, SW_MINIMIZE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPlatform world;
        startRunningOn(world);
        const WindowHandle window = g_app.window;
        world.setInterruptHandler(requestClose);
        world.onSwap = [&](ScriptedPlatform& s, int swaps) {
            if (swaps == 2) c.leave(s);
        };
        int idle = 0;
        world.onIdle = [&](ScriptedPlatform& s) {
            if (++idle == 1) s.interrupt();
        };

        EXPECT_EQ(runMessageLoop(drawNothing), 0);
        EXPECT_FALSE(g_app.active);
        EXPECT_EQ(world.swapCount(), 2);
        EXPECT_EQ(idle, 1);
        EXPECT_EQ(world.starvedCount(), 0);
        int closes = 0;
        for (const Message& m : world.delivered()) closes += m.window == window && m.message == WM_CLOSE;
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(world.windowExists(window));
        shutdownApplication();
    }
    install(&sp);
}

// Escape, the close request of the window manager, Alt+F4 and a signal all
// end the run through close, destroy and quit, with status 0.
TEST_F(Lifecycle, EveryCloseEndsTheRunWithStatusZero) {
    struct Case {
        const char* name;
        void (*script)(ScriptedPlatform&);
    };
    const Case cases[] = {
        {"close message", [](ScriptedPlatform& s) { s.queueMessage(g_app.window, WM_CLOSE); }},
        {"escape", [](ScriptedPlatform& s) { s.queueKey(g_app.window, VK_ESCAPE, true); }},
        {"alt+f4",
         [](ScriptedPlatform& s) {
             s.queueKey(g_app.window, VK_LMENU, true);
             s.queueKey(g_app.window, VK_F4, true);
         }},
        {"close request", [](ScriptedPlatform&) { requestClose(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPlatform world;
        startRunningOn(world);
        const WindowHandle window = g_app.window;
        const DeviceContext dc = g_app.deviceContext;
        const RenderContext rc = g_app.renderContext;
        world.onSwap = [&](ScriptedPlatform& s, int swaps) {
            if (swaps == 2) c.script(s);
        };
        world.setFrameLimit(50);

        EXPECT_EQ(runMessageLoop(drawNothing), 0);
        EXPECT_FALSE(world.windowExists(window));
        EXPECT_EQ(world.starvedCount(), 0);
        EXPECT_LT(world.swapCount(), 50);
        // The scene is released next, and needs the context.
        EXPECT_EQ(world.currentContext(), rc) << "the window's destruction made no context current";

        shutdownApplication();
        EXPECT_EQ(world.timesReleased(rc), 1);
        EXPECT_EQ(world.timesReleased(dc), 1);
    }
    install(&sp);
}

TEST_F(Lifecycle, ShutDownReleasesInOrderAndOnlyOnce) {
    startRunning();
    const DeviceContext dc = g_app.deviceContext;
    const RenderContext rc = g_app.renderContext;
    sp.clearCalls();

    shutdownApplication();
    shutdownApplication();

    std::vector<std::string> releases;
    for (const auto& call : sp.calls())
        if (call.name == "makeCurrent" || call.name == "deleteContext" || call.name == "releaseDC")
            releases.push_back(call.name + ":" + call.args.substr(0, call.args.find(',')));
    EXPECT_EQ(releases, (std::vector<std::string>{"makeCurrent:none", "deleteContext:GLWindowClass",
                                                  "releaseDC:GLWindowClass"}));
    EXPECT_EQ(sp.timesReleased(dc), 1);
    EXPECT_EQ(sp.timesReleased(rc), 1);
    EXPECT_EQ(sp.currentContext(), 0u);
    EXPECT_EQ(g_app.deviceContext, 0u);
    EXPECT_EQ(g_app.renderContext, 0u);
}

// Each failure reaches the box and standard error with its own text; what was
// acquired before it is released exactly once, and the status says failure.
TEST_F(Lifecycle, StartUpFailuresAreReportedAndReleased) {
    struct Case {
        const char* failKey;  // null: the multitexture extension is missing
        const char* message;
        bool dcAcquired, contextCreated;
    };
    const Case cases[] = {
        {"getDC:GLWindowClass", "GetDC() failed.", false, false},
        {"getVersion", "GetVersionEx() failed.", true, false},
        {"setPixelFormat:GLWindowClass", "SetPixelFormat() failed.", true, false},
        {"choosePixelFormat:GLWindowClass", "SetPixelFormat() failed.", true, false},
        {"createContext:GLWindowClass", "wglCreateContext() failed.", true, false},
        {"makeCurrent:GLWindowClass", "wglMakeCurrent() failed.", true, true},
        {nullptr, "Required extension not supported: GL_ARB_multitexture.", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ScriptedPlatform world;
        install(&world);
        g_app = AppState{};
        resetExtensionCaches();
        resetMultisampleProbe();
        world.setChooserScript({});  // no multisample format: the plain one is chosen
        if (c.failKey != nullptr)
            world.failCall(c.failKey);
        else
            world.setGlExtensions(std::string("GL_ARB_multisample GL_ARB_multitexture_extra"));

        testing::internal::CaptureStderr();
        const int status = runApplication(SW_SHOWNORMAL);
        const std::string errors = testing::internal::GetCapturedStderr();

        const std::string text = std::string("Application initialization failed!\n\n") + c.message;
        EXPECT_NE(status, 0);
        ASSERT_EQ(world.messageBoxes().size(), 1u);
        EXPECT_EQ(world.messageBoxes()[0].text, text);
        EXPECT_EQ(world.messageBoxes()[0].caption, "Error");
        EXPECT_EQ(world.messageBoxes()[0].type, MB_OK | MB_ICONERROR);
        EXPECT_EQ(world.messageBoxes()[0].owner, 0u);
        EXPECT_EQ(errors, text + "\n");

        const ScriptedPlatform::Window* main = world.findWindow(MAIN_WINDOW_CLASS);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(world.count("showWindow:GLWindowClass"), 0u);  // never shown
        EXPECT_EQ(world.timesReleased(main->dc), c.dcAcquired ? 1 : 0);
        EXPECT_EQ(world.count("deleteContext:GLWindowClass"), c.contextCreated ? 1u : 0u);
        EXPECT_EQ(world.liveContextCount(), 0u);
        EXPECT_EQ(world.currentContext(), 0u);
        EXPECT_FALSE(world.classRegistered(MAIN_WINDOW_CLASS));
        EXPECT_FALSE(world.classRegistered("DummyGLWindowClass"));

        shutdownApplication();  // a second shut-down finds nothing left
        EXPECT_EQ(world.timesReleased(main->dc), c.dcAcquired ? 1 : 0);
        EXPECT_EQ(world.count("deleteContext:GLWindowClass"), c.contextCreated ? 1u : 0u);
    }
    install(&sp);
}

// Memory running out in any start-up step, the platform's own calls among
// them, ends as any start-up failure does: the box, standard error, status
// 1, and nothing left behind.
TEST_F(Lifecycle, OutOfMemoryAtStartUpIsAStartUpFailure) {
    const char* const steps[] = {"registerClass:GLWindowClass", "createWindow:GLWindowClass",
                                 "moveWindow:GLWindowClass",    "getDC:GLWindowClass",
                                 "createContext:GLWindowClass", "getProcAddress"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        ScriptedPlatform world;
        install(&world);
        g_app = AppState{};
        resetExtensionCaches();
        resetMultisampleProbe();
        world.setChooserScript({});
        world.throwOutOfMemoryFrom(step);

        testing::internal::CaptureStderr();
        const int status = runApplication(SW_SHOWNORMAL);
        const std::string errors = testing::internal::GetCapturedStderr();

        const std::string text = "Application initialization failed!\n\nOut of memory.";
        EXPECT_EQ(status, 1);
        ASSERT_EQ(world.messageBoxes().size(), 1u);
        EXPECT_EQ(world.messageBoxes()[0].text, text);
        EXPECT_EQ(world.messageBoxes()[0].caption, "Error");
        EXPECT_EQ(errors, text + "\n");
        EXPECT_EQ(world.count("showWindow:GLWindowClass"), 0u);
        EXPECT_EQ(world.liveContextCount(), 0u);
        EXPECT_FALSE(world.classRegistered(MAIN_WINDOW_CLASS));
        if (const ScriptedPlatform::Window* main = world.findWindow(MAIN_WINDOW_CLASS)) {
            EXPECT_FALSE(world.windowExists(main->handle));
        }
    }
    install(&sp);
}

TEST_F(Lifecycle, NoClassOrNoWindowFailsWithoutABox) {
    for (const char* failKey : {"registerClass:GLWindowClass", "createWindow:GLWindowClass"}) {
        SCOPED_TRACE(failKey);
        ScriptedPlatform world;
        install(&world);
        g_app = AppState{};
        world.failCall(failKey);

        testing::internal::CaptureStderr();
        const int status = runApplication(SW_SHOWNORMAL);
        const std::string errors = testing::internal::GetCapturedStderr();

        EXPECT_NE(status, 0);
        EXPECT_TRUE(world.messageBoxes().empty());
        EXPECT_NE(errors.find("Tarnwick: "), std::string::npos);
        EXPECT_EQ(world.count("getDC"), 0u);
    }
    install(&sp);
}

}  // namespace
