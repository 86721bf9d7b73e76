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
#include "support/main_window.h"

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

// Restored before it is active, the window is in sight again: the loop
// draws its picture once (render only), then sleeps until the activation.
std::vector<Step> restoreSizingFirst(WParam word, int width = W, int height = H, bool fullScreen = false) {
    return {
        {"SIZE_RESTORED", WM_SIZE, SIZE_RESTORED, size(width, height), {false, fullScreen, width, height, Loop::Draws}},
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
    EXPECT_EQ(sp.getWindowLong(window, GWL_STYLE), support::MAIN_WINDOW_STYLE | WS_VISIBLE);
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


// ---- The system's menu and move loops -------------------------------------------
//
// Windows' own order for its window menu and its move loop, as its
// documentation gives it:
//   - DefWindowProc makes WM_SYSCOMMAND of Alt+Space (WM_SYSCHAR ' ':
//     SC_KEYMENU with the character), of Alt with a letter (SC_KEYMENU with
//     the letter), of a click on the title bar's icon (SC_MOUSEMENU) and of
//     a press on the title bar (SC_MOVE with HTCAPTION in the low bits); a
//     right-click on the title bar is WM_CONTEXTMENU, which it answers with
//     the window menu as a pop-up (TrackPopupMenu);
//   - a menu's modal loop sends WM_ENTERMENULOOP (wParam TRUE for a pop-up
//     menu), WM_INITMENU, WM_INITMENUPOPUP (high word of lParam TRUE for the
//     window menu) and, as the menu closes, WM_MENUSELECT with 0xFFFF in
//     the high word of wParam and no menu, then WM_EXITMENULOOP; a chosen
//     item's WM_SYSCOMMAND (the menu's Move: SC_MOVE) comes after the loop;
//   - for a key that is no item's letter the menu sends WM_MENUCHAR (the
//     character, and MF_SYSMENU for the window menu) and does what the
//     answer's high word says: 0 (DefWindowProc's answer) rings the bell,
//     MNC_CLOSE closes the menu;
//   - the move loop sends WM_ENTERSIZEMOVE and, once it ends (Enter, Escape,
//     the button let go), WM_EXITSIZEMOVE;
//   - both loops take the key messages out of the queue themselves: the
//     window procedure sees none of them, and the thread's key table changes
//     as they are removed (GetKeyboardState).
// Each loop runs inside DefWindowProc's handling of the message that starts
// it (WM_SYSCHAR, then WM_SYSCOMMAND; a press on the title bar, then
// WM_SYSCOMMAND; WM_CONTEXTMENU), and the rows nest them so. A loop ends at
// a key's press; that key's release comes to the window procedure
// afterwards, frames having run in between.
//
// After each row the program still runs, windowed, draws, and Escape still
// ends it with status 0.

namespace loops {

constexpr std::uint32_t WM_CONTEXTMENU = 0x007B;
constexpr std::uint32_t WM_NCLBUTTONDOWN = 0x00A1;
constexpr std::uint32_t WM_NCRBUTTONDOWN = 0x00A4;
constexpr std::uint32_t WM_NCRBUTTONUP = 0x00A5;
constexpr std::uint32_t WM_INITMENU = 0x0116;
constexpr std::uint32_t WM_INITMENUPOPUP = 0x0117;
constexpr std::uint32_t WM_MENUSELECT = 0x011F;
constexpr std::uint32_t WM_CAPTURECHANGED = 0x0215;
constexpr WParam HTCAPTION = 2;
constexpr WParam HTSYSMENU = 3;
constexpr WParam MF_SYSMENU = 0x2000;
constexpr LParam WINDOW_MENU = 0x5A5A;  // the window menu's handle, as these messages carry it
constexpr LParam ON_THE_TITLE = size(700, 250);  // a point on the title bar (screen coordinates)
constexpr int KEY_H = 0x48;
constexpr int KEY_M = 0x4D;
constexpr int KEY_W = 0x57;

struct LoopStep {
    enum Kind {
        Key,    // a key message the program's own loop dispatches to the procedure
        Taken,  // a key message the system's loop took out of the queue
        Sent,   // a message the system sends to the procedure
        Frame,  // the program's loop draws a frame
    } kind;
    const char* what;
    std::uint32_t message = 0;  // Sent
    WParam wParam = 0;
    LParam lParam = 0;
    int vk = 0;  // Key, Taken
    bool down = false;
    // Sent: the answer's high word, where it matters; Frame: the help shown.
    int expect = -1;
    // Sent: what happens inside DefWindowProc's handling of the message
    // (the loop it runs), before it returns.
    std::vector<LoopStep> inside = {};
};

LoopStep key(const char* what, int vk, bool down) { return {LoopStep::Key, what, 0, 0, 0, vk, down}; }
LoopStep taken(const char* what, int vk, bool down) { return {LoopStep::Taken, what, 0, 0, 0, vk, down}; }
LoopStep sent(const char* what, std::uint32_t message, WParam wParam, LParam lParam,
              std::vector<LoopStep> inside = {}, int answerHigh = -1) {
    return {LoopStep::Sent, what, message, wParam, lParam, 0, false, answerHigh, std::move(inside)};
}
LoopStep frame(const char* what, bool help = false) { return {LoopStep::Frame, what, 0, 0, 0, 0, false, help}; }

std::vector<LoopStep> steps(std::initializer_list<std::vector<LoopStep>> parts) {
    std::vector<LoopStep> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The window menu's loop, inside the command that opens it (`popup`: by
// TrackPopupMenu), with what happens in it, closing as the menu closes.
std::vector<LoopStep> menuLoop(std::vector<LoopStep> within, WParam popup = 0) {
    return steps({{sent("menu loop entered", WM_ENTERMENULOOP, popup, 0),
                   sent("WM_INITMENU", WM_INITMENU, WParam(WINDOW_MENU), 0),
                   sent("WM_INITMENUPOPUP, the window menu", WM_INITMENUPOPUP, WParam(WINDOW_MENU), LParam(1) << 16)},
                  within,
                  {sent("WM_MENUSELECT: closed", WM_MENUSELECT, 0xFFFF0000u, 0),
                   sent("menu loop left", WM_EXITMENULOOP, popup, 0)}});
}
// Alt+Space: WM_SYSCHAR ' ', in whose handling SC_KEYMENU runs the menu.
std::vector<LoopStep> altSpace(std::vector<LoopStep> inMenu) {
    return {key("Alt down", VK_LMENU, true), key("Space down (WM_SYSKEYDOWN)", VK_SPACE, true),
            sent("WM_SYSCHAR ' '", WM_SYSCHAR, ' ', 0x20390001,
                 {sent("SC_KEYMENU ' '", WM_SYSCOMMAND, SC_KEYMENU, ' ',
                       menuLoop(steps({{taken("Space up", VK_SPACE, false), taken("Alt up", VK_LMENU, false)},
                                       inMenu})))})};
}
// The menu's Move, chosen by M: the menu closes, then SC_MOVE comes, in
// whose handling the move loop runs until a key's press ends it.
std::vector<LoopStep> keyboardMove(std::vector<LoopStep> inMove) {
    return steps({altSpace({taken("M down", KEY_M, true)}),
                  {sent("SC_MOVE", WM_SYSCOMMAND, SC_MOVE, 0,
                        steps({{sent("move loop entered", WM_ENTERSIZEMOVE, 0, 0), taken("M up", KEY_M, false)},
                               inMove,
                               {sent("move loop left", WM_EXITSIZEMOVE, 0, 0)}}))}});
}
std::vector<LoopStep> released(int vk, const char* what) {
    return {frame("the first frame after the loop"), key(what, vk, false), frame("a frame after the release")};
}
// Alt held, then a letter that is no item's: SC_KEYMENU with the letter,
// WM_MENUCHAR, whose answer closes the menu.
std::vector<LoopStep> altLetter(int vk, WParam letter, LParam lParam) {
    return {key("Alt down", VK_LMENU, true), frame("Alt held"), key("the letter down (WM_SYSKEYDOWN)", vk, true),
            sent("WM_SYSCHAR", WM_SYSCHAR, letter, lParam,
                 {sent("SC_KEYMENU with the letter", WM_SYSCOMMAND, SC_KEYMENU, LParam(letter),
                       {sent("menu loop entered", WM_ENTERMENULOOP, 0, 0),
                        sent("WM_INITMENU", WM_INITMENU, WParam(WINDOW_MENU), 0),
                        sent("WM_MENUCHAR: MNC_CLOSE, no bell", WM_MENUCHAR, MF_SYSMENU << 16 | letter, WINDOW_MENU,
                             {}, int(MNC_CLOSE)),
                        sent("WM_MENUSELECT: closed", WM_MENUSELECT, 0xFFFF0000u, 0),
                        sent("menu loop left", WM_EXITMENULOOP, 0, 0)})})};
}

struct LoopRow {
    const char* name;
    std::vector<LoopStep> steps;
};

const std::vector<LoopRow>& loopRows() {
    static const std::vector<LoopRow> table = {
        {"Alt+Space, Escape, Escape",
         steps({altSpace({taken("Escape down: the pop-up closes", VK_ESCAPE, true), taken("Escape up", VK_ESCAPE, false),
                          taken("Escape down: the menu ends", VK_ESCAPE, true)}),
                released(VK_ESCAPE, "Escape up")})},
        {"Alt+Space, Escape, Alt",
         steps({altSpace({taken("Escape down", VK_ESCAPE, true), taken("Escape up", VK_ESCAPE, false),
                          taken("Alt down: the menu ends", VK_LMENU, true)}),
                released(VK_LMENU, "Alt up")})},
        {"Alt+Space, M, Left x3, Enter",
         steps({keyboardMove({taken("Left down", VK_LEFT, true), taken("Left up", VK_LEFT, false),
                              taken("Left down", VK_LEFT, true), taken("Left up", VK_LEFT, false),
                              taken("Left down", VK_LEFT, true), taken("Left up", VK_LEFT, false),
                              taken("Enter down: the move ends", VK_RETURN, true)}),
                released(VK_RETURN, "Enter up")})},
        {"Alt+Space, M, Escape",
         steps({keyboardMove({taken("Escape down: the move is cancelled", VK_ESCAPE, true)}),
                released(VK_ESCAPE, "Escape up")})},
        // Wine 8 waits for the first key of a keyboard move before it enters
        // the loop, and ends an Escape there with no loop messages at all.
        {"Alt+Space, M, Escape, as Wine orders it",
         steps({altSpace({taken("M down", KEY_M, true)}),
                {sent("SC_MOVE", WM_SYSCOMMAND, SC_MOVE, 0,
                      {taken("M up", KEY_M, false), taken("Escape down: no move after all", VK_ESCAPE, true)})},
                released(VK_ESCAPE, "Escape up")})},
        {"a title-bar drag cancelled with Escape",
         steps({{sent("pressed on the title bar", WM_NCLBUTTONDOWN, HTCAPTION, ON_THE_TITLE,
                      {sent("SC_MOVE | HTCAPTION", WM_SYSCOMMAND, SC_MOVE | HTCAPTION, ON_THE_TITLE,
                            {sent("move loop entered", WM_ENTERSIZEMOVE, 0, 0),
                             taken("Escape down: the drag is cancelled", VK_ESCAPE, true),
                             sent("the capture goes", WM_CAPTURECHANGED, 0, 0),
                             sent("move loop left", WM_EXITSIZEMOVE, 0, 0)})})},
                released(VK_ESCAPE, "Escape up")})},
        {"right-click on the title bar, Escape",
         steps({{sent("right button down on the title bar", WM_NCRBUTTONDOWN, HTCAPTION, ON_THE_TITLE),
                 sent("right button up", WM_NCRBUTTONUP, HTCAPTION, ON_THE_TITLE),
                 sent("WM_CONTEXTMENU", WM_CONTEXTMENU, 0, ON_THE_TITLE,
                      menuLoop({taken("Escape down: the menu ends", VK_ESCAPE, true)}, 1))},
                released(VK_ESCAPE, "Escape up")})},
        {"the icon clicked, Escape, Escape",
         steps({{sent("pressed on the icon", WM_NCLBUTTONDOWN, HTSYSMENU, ON_THE_TITLE,
                      {sent("SC_MOUSEMENU | HTSYSMENU", WM_SYSCOMMAND, SC_MOUSEMENU | HTSYSMENU, ON_THE_TITLE,
                            menuLoop({taken("Escape down: the pop-up closes", VK_ESCAPE, true),
                                      taken("Escape up", VK_ESCAPE, false),
                                      taken("Escape down: the menu ends", VK_ESCAPE, true)}))})},
                released(VK_ESCAPE, "Escape up")})},
        // Alt held (after Alt+Enter, say), then a letter: no bell, and the
        // letter is the program's (the loop took no key): H shows the help.
        {"Alt held, then H",
         steps({altLetter(KEY_H, 'h', 0x20230001),
                {frame("the help shown", true), key("H up", KEY_H, false), key("Alt up", VK_LMENU, false),
                 frame("the help still shown", true)}})},
        {"Alt held, then W",
         steps({altLetter(KEY_W, 'w', 0x20110001),
                {frame("W held"), key("W up", KEY_W, false), key("Alt up", VK_LMENU, false), frame("let go")}})},
    };
    return table;
}

void PrintTo(const LoopRow& row, std::ostream* out) { *out << row.name; }

}  // namespace loops

class WindowsModalLoops : public MessageOrderBase, public ::testing::WithParamInterface<loops::LoopRow> {
protected:
    void TearDown() override {
        sp.insideDefWindowProc = nullptr;
        MessageOrderBase::TearDown();
    }

    void run(const std::vector<loops::LoopStep>& steps) {
        using loops::LoopStep;
        for (const LoopStep& step : steps) {
            SCOPED_TRACE(step.what);
            switch (step.kind) {
            case LoopStep::Key: {
                // The program's own loop takes it from the queue and dispatches it.
                sp.queueKey(g_app.window, step.vk, step.down);
                Message message;
                ASSERT_TRUE(sp.peekMessage(message));
                sp.dispatchMessage(message);
                break;
            }
            case LoopStep::Taken: sp.setKeyState(step.vk, step.down); break;
            case LoopStep::Sent: send(step); break;
            case LoopStep::Frame:
                ASSERT_TRUE(sp.windowExists(g_app.window)) << "the program has ended";
                EXPECT_EQ(loop(), Loop::Draws);
                EXPECT_FALSE(g_app.fullScreen);
                EXPECT_EQ(g_app.helpVisible, step.expect == 1);
                for (const Message& m : sp.queue()) EXPECT_NE(m.message, WM_CLOSE) << "the frame asked for the close";
                break;
            }
        }
    }

    // The message to the procedure; what happens inside DefWindowProc's
    // handling of it happens when the procedure hands it there.
    void send(const loops::LoopStep& step) {
        Pending pending{&step, step.inside.empty()};
        pending_.push_back(&pending);
        const LResult answer = sp.replay(g_app.window, step.message, step.wParam, step.lParam);
        pending_.pop_back();
        EXPECT_TRUE(pending.ran) << "the procedure did not hand the message to DefWindowProc";
        if (step.expect >= 0) {
            EXPECT_EQ(int((std::uint64_t(answer) >> 16) & 0xFFFFu), step.expect) << "the answer's high word";
        }
    }

    // Installed once: the innermost message being sent, when it reaches
    // DefWindowProc, runs its steps there.
    void runInsideDefWindowProc() {
        sp.insideDefWindowProc = [this](ScriptedPlatform&, const Message& m) {
            if (pending_.empty()) return;
            Pending& top = *pending_.back();
            if (top.ran || m.message != top.step->message || m.wParam != top.step->wParam ||
                m.lParam != top.step->lParam)
                return;
            top.ran = true;
            run(top.step->inside);
        };
    }

    struct Pending {
        const loops::LoopStep* step;
        bool ran;
    };
    std::vector<Pending*> pending_;
};

TEST_P(WindowsModalLoops, TheSystemsKeysAreNotTheProgramsAndTheProgramRunsOn) {
    runInsideDefWindowProc();
    run(GetParam().steps);
    // The program runs on, windowed, and draws; Escape still ends it with 0.
    ASSERT_TRUE(sp.windowExists(g_app.window)) << "the program has ended";
    EXPECT_EQ(loop(), Loop::Draws);
    ASSERT_TRUE(sp.windowExists(g_app.window)) << "the program has ended";
    EXPECT_FALSE(g_app.fullScreen);
    sp.queueKey(g_app.window, VK_ESCAPE, true);
    sp.queueKey(g_app.window, VK_ESCAPE, false);
    EXPECT_EQ(runMessageLoop(drawNothing), 0);
    EXPECT_FALSE(sp.windowExists(g_app.window));
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowsModalLoops, ::testing::ValuesIn(loops::loopRows()),
                         [](const ::testing::TestParamInfo<loops::LoopRow>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
