// Key snapshots as event scripts: key messages are queued, the queue is
// drained as the frame loop drains it, and each frame takes one snapshot.
//
// The snapshot object is created once per process and outlives each test,
// so every test first clears both snapshots (the state of a new object) and
// holds in any order, under --gtest_shuffle and --gtest_repeat.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/Application.h"
#include "app/KeyboardState.h"
#include "platform/scripted/scripted_platform.h"

namespace {

using platform::ScriptedPlatform;

constexpr int KEY_W = 0x57;

class KeyboardStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_app.minimized = false;
        platform::install(&backend());
        platform::WindowClass windowClass;
        // The program's own procedure, which sees every key message.
        windowClass.windowProc = &windowProc;
        windowClass.className = "KeyTestWindowClass";
        backend().registerClass(windowClass);
        window = backend().createWindow(0, "KeyTestWindowClass", "keys", platform::WS_VISIBLE, 0, 0, 100, 100);
        ASSERT_NE(window, 0u);
    }
    void TearDown() override {
        g_app.minimized = false;
        g_app.active = false;
        platform::install(nullptr);
    }

    virtual ScriptedPlatform& backend() { return scripted; }

    // What the frame loop does before each frame.
    void drainAndSnapshot() {
        drain();
        KeyboardState::instance().update();
    }
    // What the loop does while it draws no frame (minimised, inactive).
    void drain() {
        platform::Message message;
        while (backend().peekMessage(message)) backend().dispatchMessage(message);
    }
    // Clears both snapshots, whatever earlier tests in this process left.
    void startWithNoKeysHeld() {
        for (int vk = 0; vk < 256; ++vk) backend().setKeyState(vk, false);
        drainAndSnapshot();
        drainAndSnapshot();
    }

    ScriptedPlatform scripted;
    platform::WindowHandle window = 0;
};

// The first frame after start-up sees a key the user is still holding (the
// one that started the program, say) as pressed: nothing was held before it.
TEST_F(KeyboardStateTest, KeyHeldAtTheFirstFrameCountsAsPressed) {
    startWithNoKeysHeld();
    backend().setKeyState(KEY_W, true);
    drainAndSnapshot();
    const KeyboardState& keys = KeyboardState::instance();
    EXPECT_TRUE(keys.keyDown(KEY_W));
    EXPECT_TRUE(keys.keyPressed(KEY_W));
    EXPECT_FALSE(keys.keyDown(platform::VK_ESCAPE));

    drainAndSnapshot();
    EXPECT_TRUE(keys.keyDown(KEY_W));
    EXPECT_FALSE(keys.keyPressed(KEY_W));
}

// One step of a script: a key event, or a frame with what it must see.
struct Expect {
    int vk;
    bool down;
    bool pressed;
};
struct Step {
    enum Kind {
        Press,
        Release,
        Repeat,
        Frame,
        // Sent by the system, after the queue so far is dispatched: a
        // message to the window procedure.
        Send,
        // A key message a modal loop of the system took out of the queue:
        // the key table follows it, the window procedure does not see it.
        TakenDown,
        TakenUp,
        // The focus goes to another program, and comes back (a plain
        // activation, not minimised); a key let go while it was away.
        Away,
        Back,
        ReleasedElsewhere,
    } kind;
    int vk = 0;
    std::vector<Expect> expect;
    std::uint32_t message = 0;
    platform::WParam wParam = 0;
    platform::LParam lParam = 0;
};
Step press(int vk) { return {Step::Press, vk, {}}; }
Step release(int vk) { return {Step::Release, vk, {}}; }
Step repeat(int vk) { return {Step::Repeat, vk, {}}; }
Step frame(std::vector<Expect> expect) { return {Step::Frame, 0, std::move(expect)}; }
Step send(std::uint32_t message, platform::WParam wParam = 0, platform::LParam lParam = 0) {
    return {Step::Send, 0, {}, message, wParam, lParam};
}
Step takenDown(int vk) { return {Step::TakenDown, vk, {}}; }
Step takenUp(int vk) { return {Step::TakenUp, vk, {}}; }
Step away() { return {Step::Away, 0, {}}; }
Step back() { return {Step::Back, 0, {}}; }
Step releasedElsewhere(int vk) { return {Step::ReleasedElsewhere, vk, {}}; }
const Step MENU_LOOP_BEGINS = send(platform::WM_ENTERMENULOOP);
const Step MENU_LOOP_ENDS = send(platform::WM_EXITMENULOOP);
const Step MOVE_LOOP_BEGINS = send(platform::WM_ENTERSIZEMOVE);
const Step MOVE_LOOP_ENDS = send(platform::WM_EXITSIZEMOVE);
const Step MINIMISED = send(platform::WM_SIZE, platform::SIZE_MINIMIZED, 0);
const Step RESTORED = send(platform::WM_SIZE, platform::SIZE_RESTORED, 100 << 16 | 100);

struct Script {
    const char* name;
    std::vector<Step> steps;
};
void PrintTo(const Script& c, std::ostream* os) { *os << c.name; }

class KeyScripts : public KeyboardStateTest, public ::testing::WithParamInterface<Script> {};

TEST_P(KeyScripts, SnapshotsFollowTheDispatchedEvents) {
    startWithNoKeysHeld();
    const KeyboardState& keys = KeyboardState::instance();
    int frameNumber = 0;
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
        case Step::Press: backend().queueKey(window, step.vk, true); break;
        case Step::Release: backend().queueKey(window, step.vk, false); break;
        case Step::Repeat: backend().queueKey(window, step.vk, true, true); break;
        case Step::Send:
            drain();
            backend().replay(window, step.message, step.wParam, step.lParam);
            break;
        case Step::TakenDown:
        case Step::TakenUp:
            drain();
            backend().setKeyState(step.vk, step.kind == Step::TakenDown);
            break;
        case Step::Away:
            drain();
            backend().activateOtherApplication();
            break;
        case Step::Back:
            drain();
            backend().activateFromOutside(window);
            break;
        case Step::ReleasedElsewhere: backend().releaseElsewhere(step.vk); break;
        case Step::Frame:
            drainAndSnapshot();
            ++frameNumber;
            for (const Expect& e : step.expect) {
                EXPECT_EQ(keys.keyDown(e.vk), e.down) << "frame " << frameNumber << ", key 0x" << std::hex << e.vk;
                EXPECT_EQ(keys.keyPressed(e.vk), e.pressed)
                    << "frame " << frameNumber << ", key 0x" << std::hex << e.vk;
            }
            break;
        }
    }
}

using platform::VK_ESCAPE;
using platform::VK_LEFT;
using platform::VK_LMENU;
using platform::VK_MENU;
using platform::VK_RETURN;
using platform::VK_RMENU;
using platform::VK_SPACE;
constexpr int KEY_H = 0x48;
constexpr int KEY_M = 0x4D;

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyScripts,
    ::testing::Values(
        Script{"HeldAcrossFrames",
               {press(KEY_W), frame({{KEY_W, true, true}}), frame({{KEY_W, true, false}}),
                frame({{KEY_W, true, false}}), release(KEY_W), frame({{KEY_W, false, false}})}},
        // A press and release between two snapshots: pressed once, down for
        // that frame, then up.
        Script{"TapBetweenSnapshotsIsPressedOnceThenUp",
               {frame({{KEY_W, false, false}}), press(KEY_W), release(KEY_W), frame({{KEY_W, true, true}}),
                frame({{KEY_W, false, false}})}},
        Script{"TwoTapsOfOneKeyBetweenSnapshotsArePressedOnce",
               {press(KEY_W), release(KEY_W), press(KEY_W), release(KEY_W), frame({{KEY_W, true, true}}),
                frame({{KEY_W, false, false}})}},
        // Alt+Enter sent at once (Alt down, Enter down, Enter up, Alt up):
        // Alt is down in the frame in which Enter is pressed.
        Script{"AltEnterTapBetweenSnapshots",
               {frame({}), press(VK_LMENU), press(VK_RETURN), release(VK_RETURN), release(VK_LMENU),
                frame({{VK_LMENU, true, true}, {VK_RETURN, true, true}, {VK_RMENU, false, false}}),
                frame({{VK_LMENU, false, false}, {VK_RETURN, false, false}})}},
        // Alt already seen down, then Enter tapped and Alt released before
        // the next snapshot: Alt was held when Enter went down.
        Script{"EnterTappedAsAltIsReleased",
               {press(VK_RMENU), frame({{VK_RMENU, true, true}}), press(VK_RETURN), release(VK_RETURN),
                release(VK_RMENU), frame({{VK_RMENU, true, false}, {VK_RETURN, true, true}}),
                frame({{VK_RMENU, false, false}, {VK_RETURN, false, false}})}},
        // A key released with no key going down since the last snapshot is
        // up at once, even while another key is held.
        Script{"ReleaseWithoutAPressIsSeenAtOnce",
               {press(KEY_W), press(VK_LMENU), frame({{KEY_W, true, true}}), release(KEY_W),
                frame({{KEY_W, false, false}, {VK_LMENU, true, false}})}},
        Script{"AutoRepeatIsNoRelease",
               {press(KEY_W), frame({{KEY_W, true, true}}), repeat(KEY_W), repeat(KEY_W),
                frame({{KEY_W, true, false}}), repeat(KEY_W), frame({{KEY_W, true, false}})}},
        // What a key held through a loss and regain of focus looks like: the
        // release made when focus goes and the press re-reported (as a key
        // already down) when it comes back fall between two snapshots.
        Script{"HeldThroughALossOfFocus",
               {press(KEY_W), frame({{KEY_W, true, true}}), release(KEY_W), repeat(KEY_W),
                frame({{KEY_W, true, false}})}},
        // The user lets go and presses again within one frame (a slow frame
        // right after a full-screen switch): a fresh press.
        Script{"ReleasedAndPressedAgainBetweenSnapshots",
               {press(VK_RETURN), frame({{VK_RETURN, true, true}}), release(VK_RETURN), press(VK_RETURN),
                frame({{VK_RETURN, true, true}}), frame({{VK_RETURN, true, false}})}},
        // A tap in each of two frames in a row (Alt+Enter tapped again as
        // soon as the slow first full-screen frame is up): the first tap
        // shows the key down in its snapshot although it is up by then, so
        // the second is a fresh press.
        Script{"TapsInTwoFramesInARowArePressedInEach",
               {press(KEY_W), release(KEY_W), frame({{KEY_W, true, true}}), press(KEY_W), release(KEY_W),
                frame({{KEY_W, true, true}}), frame({{KEY_W, false, false}})}},
        Script{"AltEnterTappedInTwoFramesInARow",
               {press(VK_LMENU), press(VK_RETURN), release(VK_LMENU), release(VK_RETURN),
                frame({{VK_LMENU, true, true}, {VK_RETURN, true, true}}), press(VK_LMENU), press(VK_RETURN),
                release(VK_LMENU), release(VK_RETURN), frame({{VK_LMENU, true, true}, {VK_RETURN, true, true}}),
                frame({{VK_LMENU, false, false}, {VK_RETURN, false, false}})}},
        Script{"AltSideReleasedAndPressedAgainBetweenSnapshots",
               {press(VK_RMENU), frame({{VK_RMENU, true, true}}), release(VK_RMENU), press(VK_RMENU),
                frame({{VK_RMENU, true, true}, {VK_LMENU, false, false}}), frame({{VK_RMENU, true, false}})}},
        Script{"PressedAgainAfterAReleaseSeenByAFrame",
               {press(KEY_W), frame({}), release(KEY_W), frame({{KEY_W, false, false}}), press(KEY_W),
                frame({{KEY_W, true, true}})}},
        Script{"LeftAlt",
               {press(VK_LMENU), frame({{VK_LMENU, true, true}, {VK_RMENU, false, false}, {VK_RETURN, false, false}}),
                press(VK_RETURN), frame({{VK_LMENU, true, false}, {VK_RETURN, true, true}})}},
        Script{"RightAlt",
               {press(VK_RMENU), frame({{VK_RMENU, true, true}, {VK_LMENU, false, false}}), release(VK_RMENU),
                frame({{VK_RMENU, false, false}, {VK_LMENU, false, false}})}},
        // ---- Keys the system took (issue 30) ----
        // Alt+Space, Escape, Escape: the window menu's loop takes the keys;
        // the second Escape ends it, and is still down in the next frame.
        // It is no press; the release that reaches the window is seen, and
        // a fresh press after it counts.
        Script{"EscapeThatClosesTheWindowMenuIsNoPress",
               {frame({}), press(VK_LMENU), press(VK_SPACE), MENU_LOOP_BEGINS, takenUp(VK_SPACE), takenUp(VK_LMENU),
                takenDown(VK_ESCAPE), takenUp(VK_ESCAPE), takenDown(VK_ESCAPE), MENU_LOOP_ENDS,
                frame({{VK_ESCAPE, true, false}, {VK_LMENU, false, false}, {VK_SPACE, false, false}}),
                release(VK_ESCAPE), frame({{VK_ESCAPE, false, false}}), press(VK_ESCAPE),
                frame({{VK_ESCAPE, true, true}})}},
        // Alt+Space, M, Left, Enter: the Alt from before the menu is
        // forgotten, so the Enter that ends the move is no Alt+Enter.
        Script{"EnterThatEndsAKeyboardMoveIsNoAltEnter",
               {frame({}), press(VK_LMENU), press(VK_SPACE), MENU_LOOP_BEGINS, takenUp(VK_SPACE), takenUp(VK_LMENU),
                takenDown(KEY_M), MENU_LOOP_ENDS, MOVE_LOOP_BEGINS, takenUp(KEY_M), takenDown(VK_LEFT),
                takenUp(VK_LEFT), takenDown(VK_RETURN), MOVE_LOOP_ENDS,
                frame({{VK_LMENU, false, false}, {VK_MENU, false, false}, {VK_RETURN, true, false},
                       {VK_LEFT, false, false}}),
                release(VK_RETURN), frame({{VK_RETURN, false, false}})}},
        // A title-bar drag cancelled with Escape.
        Script{"EscapeThatCancelsADragIsNoPress",
               {frame({}), MOVE_LOOP_BEGINS, takenDown(VK_ESCAPE), MOVE_LOOP_ENDS, frame({{VK_ESCAPE, true, false}}),
                release(VK_ESCAPE), frame({{VK_ESCAPE, false, false}})}},
        // Keys that reach the window after the loop count, a quick tap too.
        Script{"TapRightAfterALoopCounts",
               {frame({}), press(VK_LMENU), press(VK_SPACE), MENU_LOOP_BEGINS, takenUp(VK_SPACE), takenUp(VK_LMENU),
                takenDown(VK_ESCAPE), MENU_LOOP_ENDS, release(VK_ESCAPE), press(KEY_H), release(KEY_H),
                frame({{KEY_H, true, true}, {VK_ESCAPE, false, false}}), frame({{KEY_H, false, false}})}},
        // Alt with a letter: the menu loop closes at once (WM_MENUCHAR) and
        // takes no key, so the letter, held or tapped, is the program's.
        Script{"AltWithALetterIsStillThePrograms",
               {press(VK_LMENU), frame({{VK_LMENU, true, true}}), press(KEY_H), MENU_LOOP_BEGINS, MENU_LOOP_ENDS,
                frame({{KEY_H, true, true}, {VK_LMENU, true, false}}), release(KEY_H), press(KEY_W), MENU_LOOP_BEGINS,
                MENU_LOOP_ENDS, release(KEY_W), frame({{KEY_H, false, false}, {KEY_W, true, true}}),
                frame({{KEY_W, false, false}})}},
        // Escape, H and Alt+Enter typed to the window while it is minimised
        // (active, drawing nothing): none is acted on at the restore.
        Script{"KeysTypedWhileMinimisedAreNoPressesAtTheRestore",
               {frame({}), MINIMISED, press(VK_ESCAPE), release(VK_ESCAPE), press(KEY_H), release(KEY_H),
                press(VK_LMENU), press(VK_RETURN), release(VK_RETURN), release(VK_LMENU), RESTORED,
                frame({{VK_ESCAPE, false, false}, {KEY_H, false, false}, {VK_RETURN, false, false},
                       {VK_LMENU, false, false}}),
                press(KEY_H), frame({{KEY_H, true, true}})}},
        Script{"KeyPressedWhileMinimisedAndHeldAtTheRestoreIsHeldNotPressed",
               {frame({}), MINIMISED, press(KEY_W), RESTORED, frame({{KEY_W, true, false}})}},
        Script{"KeyHeldThroughAMinimiseIsHeld",
               {press(KEY_W), frame({{KEY_W, true, true}}), MINIMISED, RESTORED, frame({{KEY_W, true, false}})}},
        // A plain activation keeps the rule: what reached the window counts.
        Script{"PlainActivationKeepsTheRule",
               {press(KEY_W), frame({{KEY_W, true, true}}), away(), back(), frame({{KEY_W, true, false}}), press(KEY_H),
                release(KEY_H), frame({{KEY_H, true, true}, {KEY_W, true, false}})}},
        // W let go while another window had the focus: up at the return,
        // and its next press is one.
        Script{"KeyReleasedElsewhereIsUpAtTheReturn",
               {press(KEY_W), frame({{KEY_W, true, true}}), away(), releasedElsewhere(KEY_W), back(),
                frame({{KEY_W, false, false}}), press(KEY_W), frame({{KEY_W, true, true}})}},
        Script{"KeyReleasedElsewhereAndPressedAgainAtTheReturnIsPressed",
               {press(KEY_W), frame({{KEY_W, true, true}}), away(), releasedElsewhere(KEY_W), back(), press(KEY_W),
                frame({{KEY_W, true, true}})}},
        Script{"AltSideReleasedElsewhere",
               {press(VK_RMENU), frame({{VK_RMENU, true, true}}), away(), releasedElsewhere(VK_RMENU), back(),
                frame({{VK_RMENU, false, false}, {VK_MENU, false, false}})}}),
    [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

// A backend whose key table also carries toggle states, as Caps Lock's low
// bit does on the desktop.
class ToggleBitsPlatform : public ScriptedPlatform {
public:
    bool getKeyboardState(std::uint8_t table[256]) override {
        const bool result = ScriptedPlatform::getKeyboardState(table);
        for (int vk : toggled) table[vk] |= 0x01;
        return result;
    }
    std::vector<int> toggled;
};

class KeyboardToggleBits : public KeyboardStateTest {
protected:
    ScriptedPlatform& backend() override { return toggles; }
    ToggleBitsPlatform toggles;
};

TEST_F(KeyboardToggleBits, OnlyBitSevenMeansDown) {
    startWithNoKeysHeld();
    toggles.toggled = {KEY_W, 0x41};
    toggles.setKeyState(0x41, true);
    drainAndSnapshot();

    const KeyboardState& keys = KeyboardState::instance();
    EXPECT_FALSE(keys.keyDown(KEY_W)) << "0x01 is a toggle state, not a held key";
    EXPECT_FALSE(keys.keyPressed(KEY_W));
    EXPECT_TRUE(keys.keyDown(0x41)) << "0x81 is held";
    EXPECT_TRUE(keys.keyPressed(0x41));
}

}  // namespace
