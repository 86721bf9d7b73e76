// Real Windows' message order, as Windows documents and sends it, replayed
// word for word through the model into the window procedure, with the
// program's state checked after every message: active, full screen, the
// client size, and whether the loop draws frames or sleeps.
//
// Where a step is something the program or the model does by itself in
// answer to the one before (DefWindowProc's SC_MINIMIZE minimises the
// window, a deactivation in full screen minimises it), the step is not
// replayed: the fixture checks that the model sent exactly that word, in
// that place, inside the call.
//
// Where Windows' order between WM_SIZE and WM_ACTIVATE is not certain, the
// row is written in both orders, and both must end right.

#include <gtest/gtest.h>

#include <cstdint>
#include <cctype>
#include <cstdio>
#include <deque>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/Application.h"
#include "app/FrameTimer.h"
#include "app/KeyboardState.h"
#include "gl/ContextSetup.h"
#include "gl/Extensions.h"
#include "gl/WGL_ARB_multisample.h"
#include "platform/scripted/scripted_platform.h"

using namespace platform;

namespace {

void drawNothing() {}

constexpr LParam size(int width, int height) { return LParam(std::uint32_t(height) << 16 | std::uint32_t(width)); }

// The screen is 1920 x 1080: the window's client area is 960 x 540.
constexpr int W = 960, H = 540, SW = 1920, SH = 1080;

enum class Loop { Draws, Sleeps };

struct State {
    bool active;
    bool fullScreen;
    int width, height;
    Loop loop;
};

struct Step {
    const char* what;
    std::uint32_t message;
    WParam wParam;
    LParam lParam;
    State after;
};

struct Row {
    const char* name;
    bool startFullScreen;
    std::vector<Step> steps;
};

constexpr State SHOWN{true, false, W, H, Loop::Draws};
constexpr State AWAY{false, false, W, H, Loop::Sleeps};
constexpr State MINIMISED{false, false, 0, 0, Loop::Sleeps};
// Activated, but still minimised: nothing to draw on until the size comes.
constexpr State ACTIVE_MINIMISED{true, false, 0, 0, Loop::Sleeps};
constexpr State ACTIVE_NOT_SHOWN_YET{true, false, W, H, Loop::Draws};

// DefWindowProc's SC_MINIMIZE minimises the window: the deactivation and the
// size come inside that call, so the state after each is the state after all.
const std::vector<Step> MINIMISE_BY_THE_BUTTON = {
    {"SC_MINIMIZE", WM_SYSCOMMAND, SC_MINIMIZE, 0, MINIMISED},
    {"deactivated, minimised", WM_ACTIVATE, 0x00010000, 0, MINIMISED},
    {"SIZE_MINIMIZED", WM_SIZE, SIZE_MINIMIZED, 0, MINIMISED},
};

std::vector<Step> then(std::vector<Step> first, const std::vector<Step>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<Step> restoreActivatingFirst(WParam word, int width = W, int height = H, bool fullScreen = false) {
    return {
        {"activated while minimised", WM_ACTIVATE, word, 0, {true, fullScreen, 0, 0, Loop::Sleeps}},
        {"SIZE_RESTORED", WM_SIZE, SIZE_RESTORED, size(width, height), {true, fullScreen, width, height, Loop::Draws}},
    };
}

std::vector<Step> restoreSizingFirst(WParam word, int width = W, int height = H, bool fullScreen = false) {
    return {
        {"SIZE_RESTORED", WM_SIZE, SIZE_RESTORED, size(width, height), {false, fullScreen, width, height, Loop::Sleeps}},
        {"activated", WM_ACTIVATE, word, 0, {true, fullScreen, width, height, Loop::Draws}},
    };
}

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"minimise by the button", false, MINIMISE_BY_THE_BUTTON},
        {"restore from the taskbar (0x00010001)", false, then(MINIMISE_BY_THE_BUTTON, restoreActivatingFirst(0x00010001))},
        {"restore by a click on the taskbar button (0x00010002)", false,
         then(MINIMISE_BY_THE_BUTTON, restoreActivatingFirst(0x00010002))},
        {"restore by Alt+Tab, as logged (0x00200001)", false,
         then(MINIMISE_BY_THE_BUTTON, restoreActivatingFirst(0x00200001))},
        {"restore, the size before the activation", false,
         then(MINIMISE_BY_THE_BUTTON, restoreSizingFirst(WA_ACTIVE))},
        {"Alt+Tab away and back",
         false,
         {
             {"frame inactive", WM_NCACTIVATE, 0, 0, SHOWN},
             {"deactivated", WM_ACTIVATE, WA_INACTIVE, 0, AWAY},
             {"application inactive", WM_ACTIVATEAPP, 0, 0, AWAY},
             {"application active", WM_ACTIVATEAPP, 1, 0, AWAY},
             {"frame active", WM_NCACTIVATE, 1, 0, AWAY},
             {"activated", WM_ACTIVATE, WA_ACTIVE, 0, SHOWN},
         }},
        {"a click on another window and back",
         false,
         {
             {"frame inactive", WM_NCACTIVATE, 0, 0, SHOWN},
             {"deactivated", WM_ACTIVATE, WA_INACTIVE, 0, AWAY},
             {"application inactive", WM_ACTIVATEAPP, 0, 0, AWAY},
             {"application active", WM_ACTIVATEAPP, 1, 0, AWAY},
             {"frame active", WM_NCACTIVATE, 1, 0, AWAY},
             {"clicked", WM_ACTIVATE, WA_CLICKACTIVE, 0, SHOWN},
         }},
        {"Win+D and back",
         false,
         {
             {"deactivated, no size", WM_ACTIVATE, WA_INACTIVE, 0, AWAY},
             {"activated", WM_ACTIVATE, WA_ACTIVE, 0, SHOWN},
         }},
        {"locking the screen and back",
         false,
         {
             {"deactivated", WM_ACTIVATE, WA_INACTIVE, 0, AWAY},
             {"activated", WM_ACTIVATE, WA_ACTIVE, 0, SHOWN},
         }},
        {"locking the screen, back only by a click",
         false,
         {
             {"deactivated", WM_ACTIVATE, WA_INACTIVE, 0, AWAY},
             {"clicked", WM_ACTIVATE, WA_CLICKACTIVE, 0, SHOWN},
         }},
        {"deactivation in full screen, restored by Alt+Tab",
         true,
         then(
             {
                 {"deactivated", WM_ACTIVATE, WA_INACTIVE, 0, {false, true, 0, 0, Loop::Sleeps}},
                 // The program minimises itself; the size comes inside that call.
                 {"SIZE_MINIMIZED", WM_SIZE, SIZE_MINIMIZED, 0, {false, true, 0, 0, Loop::Sleeps}},
             },
             restoreActivatingFirst(0x00200001, SW, SH, true))},
        {"deactivation in full screen, the size before the activation",
         true,
         then(
             {
                 {"deactivated", WM_ACTIVATE, WA_INACTIVE, 0, {false, true, 0, 0, Loop::Sleeps}},
                 {"SIZE_MINIMIZED", WM_SIZE, SIZE_MINIMIZED, 0, {false, true, 0, 0, Loop::Sleeps}},
             },
             restoreSizingFirst(WA_ACTIVE, SW, SH, true))},
    };
    return table;
}

class MessageOrderBase : public ::testing::Test {
protected:
    ScriptedPlatform sp;

    void SetUp() override {
        g_app = AppState{};
        g_frameTimer = FrameTimer{};
        resetExtensionCaches();
        resetMultisampleProbe();
        install(&sp);
        sp.setCounterStep(10000);
        WindowClass windowClass{CS_VREDRAW | CS_HREDRAW | CS_OWNDC, windowProc, MAIN_WINDOW_CLASS};
        ASSERT_TRUE(sp.registerClass(windowClass));
        g_app.window = createMainWindow(windowClass);
        ASSERT_NE(g_app.window, 0u);
        initOpenGL();
        sp.showWindow(g_app.window, SW_SHOWNORMAL);
        ASSERT_TRUE(g_app.active);
        ASSERT_EQ(loop(), Loop::Draws);
    }
    void TearDown() override {
        shutdownApplication();
        install(nullptr);
    }

    // Runs the loop until it has either drawn one frame or gone to sleep on
    // an empty queue; the state is left as the loop leaves it.
    Loop loop() {
        const int swaps = sp.swapCount();
        const int starved = sp.starvedCount();
        sp.setFrameLimit(swaps + 1);
        const int status = runMessageLoop(drawNothing);
        EXPECT_TRUE(status == ScriptedPlatform::FRAME_LIMIT_EXIT_CODE || status == ScriptedPlatform::STARVED_EXIT_CODE)
            << "the loop ended by " << status;
        if (sp.swapCount() > swaps) {
            EXPECT_EQ(sp.starvedCount(), starved) << "a frame, then a sleep";
            return Loop::Draws;
        }
        return Loop::Sleeps;
    }

    void expectState(const State& s) {
        EXPECT_EQ(g_app.active, s.active);
        EXPECT_EQ(g_app.fullScreen, s.fullScreen);
        EXPECT_EQ(g_app.clientWidth, s.width);
        EXPECT_EQ(g_app.clientHeight, s.height);
        EXPECT_EQ(loop(), s.loop) << (s.loop == Loop::Draws ? "the loop sleeps in a visible, active window"
                                                            : "the loop draws where nobody sees it");
    }

    // The messages of `kinds` the procedure got, in order, from `from` on.
    std::vector<std::uint32_t> deliveredOf(std::initializer_list<std::uint32_t> kinds, std::size_t from = 0) const {
        std::vector<std::uint32_t> found;
        for (std::size_t i = from; i < sp.delivered().size(); ++i)
            for (std::uint32_t kind : kinds)
                if (sp.delivered()[i].message == kind) found.push_back(kind);
        return found;
    }

    void altEnter() {
        sp.queueKey(g_app.window, VK_LMENU, true);
        sp.queueKey(g_app.window, VK_RETURN, true);
        sp.queueKey(g_app.window, VK_RETURN, false);
        sp.queueKey(g_app.window, VK_LMENU, false);
        ASSERT_EQ(loop(), Loop::Draws);
    }
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class WindowsMessageOrder : public MessageOrderBase, public ::testing::WithParamInterface<Row> {};
using WindowsSequences = MessageOrderBase;

std::string describe(const Message& m) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%04x(0x%llx, 0x%llx)", unsigned(m.message), (unsigned long long)m.wParam,
                  (unsigned long long)m.lParam);
    return text;
}

TEST_P(WindowsMessageOrder, EveryStepLeavesTheProgramRight) {
    const Row& row = GetParam();
    if (row.startFullScreen) {
        altEnter();
        ASSERT_TRUE(g_app.fullScreen);
        ASSERT_EQ(loop(), Loop::Draws);
        ASSERT_EQ(g_app.clientWidth, SW);
    }
    // What the model or the program sent by itself in answer to the last
    // replayed message, still to be matched with the fixture's next steps.
    std::deque<Message> answered;
    for (const Step& step : row.steps) {
        SCOPED_TRACE(step.what);
        const Message wanted{g_app.window, step.message, step.wParam, step.lParam};
        if (!answered.empty()) {
            const Message& got = answered.front();
            EXPECT_EQ(describe(got), describe(wanted)) << "the model's answer is not Windows' next word";
            answered.pop_front();
        } else {
            const std::size_t before = sp.delivered().size();
            sp.replay(g_app.window, step.message, step.wParam, step.lParam);
            for (std::size_t i = before + 1; i < sp.delivered().size(); ++i) {
                const Message& m = sp.delivered()[i];
                if (m.message == WM_ACTIVATE || m.message == WM_SIZE) answered.push_back(m);
            }
        }
        expectState(step.after);
    }
    for (const Message& m : answered) ADD_FAILURE() << "the model also sent " << describe(m);
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowsMessageOrder, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Alt+Enter in and out of full screen: a popup covering the screen, on top,
// then the captioned window exactly as it was; the size reports come inside
// the switch's own calls.
TEST_F(WindowsSequences, AltEnterSwitchesStylesAndSizes) {
    constexpr std::uint32_t WINDOWED_STYLE = 0x06CA0000u;  // caption, system menu, minimise box, clipping
    constexpr std::uint32_t FULL_SCREEN_STYLE = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    const WindowHandle window = g_app.window;
    const Rect before = sp.clientRectOf(window);

    altEnter();
    EXPECT_EQ(sp.getWindowLong(window, GWL_STYLE), FULL_SCREEN_STYLE | WS_VISIBLE);
    EXPECT_EQ(sp.getWindowLong(window, GWL_EXSTYLE), WS_EX_TOPMOST);
    const Rect full = sp.clientRectOf(window);
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.top, 0);
    EXPECT_EQ(full.right, SW);
    EXPECT_EQ(full.bottom, SH);
    expectState({true, true, SW, SH, Loop::Draws});

    altEnter();
    EXPECT_EQ(sp.getWindowLong(window, GWL_STYLE), WINDOWED_STYLE | WS_VISIBLE);
    EXPECT_EQ(sp.getWindowLong(window, GWL_EXSTYLE), WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE);
    const Rect after = sp.clientRectOf(window);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    expectState(SHOWN);
}

// The close box (WM_SYSCOMMAND SC_CLOSE, sent by the frame) and Alt+F4
// (posted as SC_CLOSE by DefWindowProc's WM_SYSKEYDOWN VK_F4): SC_CLOSE,
// WM_CLOSE, WM_DESTROY, and the run ends with status 0.
TEST_F(WindowsSequences, CloseBoxAndAltF4EndTheRunWithStatusZero) {
    struct Case {
        const char* name;
        void (*close)(ScriptedPlatform&);
    };
    const Case cases[] = {
        {"close box", [](ScriptedPlatform& s) { s.replay(g_app.window, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Alt+F4",
         [](ScriptedPlatform& s) {
             s.queueKey(g_app.window, VK_LMENU, true);
             s.queueKey(g_app.window, VK_F4, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (g_app.window == 0 || !sp.windowExists(g_app.window)) {
            TearDown();
            sp.~ScriptedPlatform();
            new (&sp) ScriptedPlatform();
            SetUp();
        }
        const std::size_t from = sp.delivered().size();
        c.close(sp);
        EXPECT_EQ(runMessageLoop(drawNothing), 0);
        EXPECT_FALSE(sp.windowExists(g_app.window));
        const std::vector<std::uint32_t> order = deliveredOf({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}, from);
        EXPECT_EQ(order, (std::vector<std::uint32_t>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    }
}

}  // namespace
