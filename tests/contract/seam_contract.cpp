// The rows of the seam's contract (see seam_contract.h), the same for every
// backend: each a behaviour that the program relies on, checked from what
// its window procedure receives and what the seam answers.

#include "contract/seam_contract.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace platform;

namespace contract {

// The title each window of the contract was created with, for desktops
// that find their windows by it.
std::map<WindowHandle, std::string>& titles() {
    // A local static is built on the first call, so the map is ready whichever source file asks
    // for it first.
    static std::map<WindowHandle, std::string> byHandle;
    return byHandle;
}

namespace {

constexpr const char* CLASS_NAME = "SeamContractWindow";
constexpr std::uint32_t STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr int CLIENT_WIDTH = 400, CLIENT_HEIGHT = 300;
// Values from WM_USER up are left to the window class, so a probe in the log is one that a row
// posted itself.
constexpr std::uint32_t WM_CONTRACT_PROBE = 0x0401;  // WM_USER + 1

struct Logged {
    Message message;
    int call;  // the seam call in progress when it arrived (0: none)
};

// Filled by recordingProc and emptied by each Row. Within a row it only grows, so an index stays
// good, but a reference into it can dangle once another message is logged.
std::vector<Logged> g_log;
int g_call = 0;  // numbered seam calls made by the rows

LResult recordingProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    // Logged before the default handling runs: messages which that handling sends in turn, such as
    // the WM_DESTROY that follows a WM_CLOSE, then stand after their cause in the log.
    g_log.push_back({{window, message, wParam, lParam}, g_call});
    return current().defWindowProc(window, message, wParam, lParam);
}

// Runs one seam call and returns the number its messages were logged with.
int inside(const std::function<void()>& call) {
    // Counted from 1 over the whole run, because 0 marks a message that arrived outside any
    // numbered call. Calls must not be nested: the inner one would set g_call back to 0 while the
    // outer is still running.
    static int next = 0;
    const int number = ++next;
    g_call = number;
    call();
    g_call = 0;
    return number;
}

std::string describe(const Message& m) {
    char text[96];
    std::snprintf(text, sizeof text, "msg 0x%04x wParam 0x%llx lParam 0x%llx", unsigned(m.message),
                  static_cast<unsigned long long>(m.wParam), static_cast<unsigned long long>(m.lParam));
    return text;
}

std::string logText(std::size_t from = 0) {
    std::string text;
    for (std::size_t i = from; i < g_log.size(); ++i) text += "\n  " + describe(g_log[i].message);
    return text;
}

// The index of the first message from `from` on that matches, or -1.
int find(std::size_t from, const std::function<bool(const Message&)>& match) {
    // A start at the end of the log is allowed and gives -1, which is what a row sees when nothing
    // has arrived since it noted g_log.size(). Check for -1 before using the result as an index.
    for (std::size_t i = from; i < g_log.size(); ++i)
        if (match(g_log[i].message)) return int(i);
    return -1;
}

// The low word of wParam holds the activation state and the high word tells whether the window is
// minimised. Without the mask, a deactivation of a minimised window would be taken for an
// activation, since its whole wParam is not 0.
bool isActivation(const Message& m) { return m.message == WM_ACTIVATE && (m.wParam & 0xFFFF) != WA_INACTIVE; }
bool isDeactivation(const Message& m) { return m.message == WM_ACTIVATE && (m.wParam & 0xFFFF) == WA_INACTIVE; }

// The layout of WM_SIZE's lParam: height in the high word, width in the low one. For 400 x 300
// that is 0x012C0190. Both must fit in 16 bits, or the width would spill into the height.
LParam sizeWord(int width, int height) { return LParam(std::uint32_t(height) << 16 | std::uint32_t(width)); }

bool operator==(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string text(const Rect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

Rect adjusted(Platform& p, Rect rect, std::uint32_t style) {
    EXPECT_TRUE(p.adjustWindowRect(rect, style, 0));
    return rect;
}

Rect outerOf(Platform& p, WindowHandle window) {
    Rect rect;
    EXPECT_TRUE(p.getWindowRect(window, rect));
    return rect;
}

Rect clientOf(Platform& p, WindowHandle window) {
    Rect rect{-1, -1, -1, -1};
    EXPECT_TRUE(p.getClientRect(window, rect));
    return rect;
}

class Row {
public:
    explicit Row(Desktop& desktop) : d(desktop), p(desktop.platform()) {
        // Emptied before anything is created, so that a search from index 0 covers this row's
        // messages and none of an earlier row's.
        g_log.clear();
        WindowClass windowClass;
        windowClass.windowProc = recordingProc;
        windowClass.className = CLASS_NAME;
        windowClass.style = CS_OWNDC;
        registered = p.registerClass(windowClass);
    }
    ~Row() {
        // Windows go before their class, as Windows refuses to unregister a class that still has
        // windows. The pump in between is given a condition that already holds, so it has nothing
        // to wait for.
        for (WindowHandle window : made) p.destroyWindow(window);
        d.pumpUntil([] { return true; });
        if (registered) p.unregisterClass(CLASS_NAME);
    }

    // Hidden, with a client area of CLIENT_WIDTH x CLIENT_HEIGHT at (120, 140).
    // Made there at once: under Wine a window made elsewhere and moved before
    // it is first shown can be put back at its first place and size by the
    // window manager's late answer to its creation.
    WindowHandle create(const char* title) {
        Rect rect{120, 140, 120 + CLIENT_WIDTH, 140 + CLIENT_HEIGHT};
        p.adjustWindowRect(rect, STYLE, 0);
        const WindowHandle window = p.createWindow(0, CLASS_NAME, title, STYLE, rect.left, rect.top,
                                                   rect.right - rect.left, rect.bottom - rect.top);
        if (window == 0) return 0;
        made.push_back(window);
        titles()[window] = title;
        return window;
    }

    // Shown, active, with the focus.
    WindowHandle shown(const char* title) {
        const WindowHandle window = create(title);
        if (window == 0) return 0;
        p.showWindow(window, SW_SHOWNORMAL);
        d.bringToFront(window);
        // Activation may arrive some time after the show, so it is awaited. On a timeout the
        // result is 0 and the caller's ASSERT_NE ends the row; an ASSERT cannot be used here,
        // since it needs a function returning void.
        const bool active = d.pumpUntil([&] { return activeNow(window); });
        EXPECT_TRUE(active) << "the shown window was never activated:" << logText();
        return active ? window : 0;
    }

    // The last activation word the window got says it is active.
    bool activeNow(WindowHandle window) const {
        // Searched from the newest entry back, so the first WM_ACTIVATE found for this window
        // settles the answer. The state is judged by what the window was told, not by asking the
        // platform; with no such message it is false.
        for (auto it = g_log.rbegin(); it != g_log.rend(); ++it)
            if (it->message.window == window && it->message.message == WM_ACTIVATE) return isActivation(it->message);
        return false;
    }

    // For a window that is already destroyed: the destructor must not destroy the handle a second
    // time. A handle that is not in the list is ignored.
    void forget(WindowHandle window) {
        for (auto it = made.begin(); it != made.end(); ++it)
            if (*it == window) {
                // The erase invalidates the iterator, so the loop has to stop here.
                made.erase(it);
                break;
            }
    }

    // References only: the desktop has to outlive the row.
    Desktop& d;
    Platform& p;
    bool registered = false;
    std::vector<WindowHandle> made;
};

// ---- Rows ---------------------------------------------------------------------------

// Created hidden, then shown, then activated, in that order: WM_CREATE inside
// the creation, no activation while hidden, and on show the rest in the
// order Windows documents, as far as the seam passes each on.
void createShowActivate(Desktop& d) {
    Row row(d);
    ASSERT_TRUE(row.registered);
    WindowHandle window = 0;
    // The number covers the whole of create(), its closing move included, so the check below
    // accepts WM_CREATE from anywhere within that.
    const int creation = inside([&] { window = row.create("contract create show activate"); });
    ASSERT_NE(window, 0u);
    const int created = find(0, [](const Message& m) { return m.message == WM_CREATE; });
    ASSERT_GE(created, 0) << logText();
    EXPECT_EQ(g_log[std::size_t(created)].call, creation) << "WM_CREATE came outside createWindow";
    const int nccreate = find(0, [](const Message& m) { return m.message == 0x0081; });  // WM_NCCREATE
    // Checked only if it was logged: a backend may leave this message out, but if it passes it on,
    // it must come before WM_CREATE.
    if (nccreate >= 0) {
        EXPECT_LT(nccreate, created);
    }
    EXPECT_EQ(row.p.getWindowLong(window, GWL_STYLE) & WS_VISIBLE, 0u) << "created visible";
    // Lets anything still queued arrive before the log is searched, so that an activation
    // delivered late would be caught as well.
    EXPECT_TRUE(d.pumpUntil([] { return true; }));
    EXPECT_EQ(find(0, isActivation), -1) << "activated while hidden:" << logText();

    // Only messages from here on count for the order below; the creation and the move may already
    // have logged some of the same kinds.
    const std::size_t showFrom = g_log.size();
    row.p.showWindow(window, SW_SHOWNORMAL);
    d.bringToFront(window);
    ASSERT_TRUE(d.pumpUntil([&] { return row.activeNow(window); })) << "never activated:" << logText(showFrom);
    EXPECT_NE(row.p.getWindowLong(window, GWL_STYLE) & WS_VISIBLE, 0u);

    // The first of each documented message after the show, in Windows' order.
    const std::uint32_t order[] = {0x0018 /* WM_SHOWWINDOW */, 0x0046 /* WM_WINDOWPOSCHANGING */, WM_ACTIVATEAPP,
                                   WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_SIZE, WM_MOVE};
    // Holds the index of the last message found, starting below any valid one. A message that
    // never came is skipped and leaves it alone. For example, WM_ACTIVATE at 7 and WM_SETFOCUS at
    // 9 pass, a missing WM_SIZE is passed over, and WM_MOVE at 8 then fails, because 8 is not
    // greater than 9.
    int last = -1;
    std::uint32_t lastMessage = 0;
    for (std::uint32_t message : order) {
        const int at = find(showFrom, [&](const Message& m) { return m.window == window && m.message == message; });
        if (at < 0) continue;
        EXPECT_GT(at, last) << "0x" << std::hex << message << " came before 0x" << lastMessage << ":"
                            << logText(showFrom);
        last = at;
        lastMessage = message;
    }
}

// Minimised from outside (the minimise button) and restored (the taskbar):
// SIZE_MINIMIZED with lParam 0; then SIZE_RESTORED with the client size and
// the window active; the style's WS_MINIMIZE follows.
void minimiseAndRestore(Desktop& d) {
    if (const char* reason = d.cannotMinimise()) GTEST_SKIP() << reason;
    Row row(d);
    const WindowHandle window = row.shown("contract minimise restore");
    ASSERT_NE(window, 0u);
    auto minimizedAt = [](std::size_t from) {
        return find(from, [](const Message& m) { return m.message == WM_SIZE && m.wParam == SIZE_MINIMIZED; });
    };

    std::size_t from = g_log.size();
    d.minimiseFromOutside(window);
    ASSERT_TRUE(d.pumpUntil([&] { return minimizedAt(from) >= 0; })) << "no minimise reported:" << logText(from);
    EXPECT_EQ(g_log[std::size_t(minimizedAt(from))].message.lParam, 0) << "a minimised client area is empty";
    EXPECT_NE(row.p.getWindowLong(window, GWL_STYLE) & WS_MINIMIZE, 0u);
    Rect client{1, 1, 1, 1};
    EXPECT_TRUE(row.p.getClientRect(window, client));
    EXPECT_TRUE(client == Rect{}) << "a minimised client area is empty: " << text(client);

    from = g_log.size();
    d.restoreFromOutside(window);
    ASSERT_TRUE(d.pumpUntil([&] {
        return find(from, [](const Message& m) { return m.message == WM_SIZE && m.wParam == SIZE_RESTORED; }) >= 0 &&
               row.activeNow(window);
    })) << "no restore reported:" << logText(from);
    const int restored = find(from, [](const Message& m) { return m.message == WM_SIZE && m.wParam == SIZE_RESTORED; });
    EXPECT_EQ(g_log[std::size_t(restored)].message.lParam, sizeWord(CLIENT_WIDTH, CLIENT_HEIGHT));
    EXPECT_EQ(row.p.getWindowLong(window, GWL_STYLE) & WS_MINIMIZE, 0u);
}

// A window minimised from outside is deactivated, with the high word set:
// another window becomes the active one.
void minimiseDeactivates(Desktop& d) {
    if (const char* reason = d.cannotMinimise()) GTEST_SKIP() << reason;
    if (const char* reason = d.keepsMinimisedWindowActive()) GTEST_SKIP() << reason;
    Row row(d);
    const WindowHandle window = row.shown("contract minimise deactivates");
    ASSERT_NE(window, 0u);
    const std::size_t from = g_log.size();
    d.minimiseFromOutside(window);
    // activeNow was true when shown() returned, so it can turn false only through a deactivation
    // logged since `from`. The search below therefore finds one and its index is not -1.
    ASSERT_TRUE(d.pumpUntil([&] { return !row.activeNow(window); })) << "still active:" << logText(from);
    // The reference is good only because nothing is pumped after it is taken.
    const Message& away = g_log[std::size_t(find(from, isDeactivation))].message;
    EXPECT_NE(away.wParam >> 16, 0u) << "deactivated as if still shown";
}

// The focus goes to another program's window and comes back: a deactivation
// (high word 0: not minimised), the key table empties, then an activation.
void focusAwayAndBack(Desktop& d) {
    Row row(d);
    const WindowHandle window = row.shown("contract focus");
    ASSERT_NE(window, 0u);
    // W is held while the focus is still here, and its key-down is awaited. Otherwise the check at
    // the end, that the key is up, would prove nothing.
    d.key('W', true);
    ASSERT_TRUE(d.pumpUntil([&] { return find(0, [](const Message& m) { return m.message == WM_KEYDOWN; }) >= 0; }));

    std::size_t from = g_log.size();
    d.focusElsewhere(window);
    ASSERT_TRUE(d.pumpUntil([&] { return !row.activeNow(window); })) << "never deactivated:" << logText(from);
    const int away = find(from, isDeactivation);
    EXPECT_EQ(g_log[std::size_t(away)].message.wParam >> 16, 0u) << "deactivated as if minimised";
    d.key('W', false);  // released while the other window has the keyboard

    from = g_log.size();
    d.focusBack(window);
    ASSERT_TRUE(d.pumpUntil([&] { return row.activeNow(window); })) << "never activated again:" << logText(from);
    // The table is polled within the pump because it may catch up later than the activation. Bit
    // 0x80 of an entry means that the key is down.
    ASSERT_TRUE(d.pumpUntil([&] {
        std::uint8_t table[256] = {};
        return row.p.getKeyboardState(table) && (table['W'] & 0x80) == 0;
    })) << "a key released elsewhere stays held";
}

// Alt+F4 and the close box close the window: WM_CLOSE, then WM_DESTROY, and
// the window is gone.
void closes(Desktop& d, bool byKeys) {
    Row row(d);
    const WindowHandle window = row.shown(byKeys ? "contract alt f4" : "contract close box");
    ASSERT_NE(window, 0u);
    if (byKeys)
        d.altF4(window);
    else
        d.closeBox(window);
    // The row never calls destroyWindow itself: recordingProc hands WM_CLOSE to the default
    // handling, and the destruction has to follow from that.
    ASSERT_TRUE(d.pumpUntil([&] { return find(0, [](const Message& m) { return m.message == WM_DESTROY; }) >= 0; }))
        << "not closed:" << logText();
    // The window is already gone, so it is taken off the list before an ASSERT below can end the
    // row.
    row.forget(window);
    const int close = find(0, [](const Message& m) { return m.message == WM_CLOSE; });
    const int destroy = find(0, [](const Message& m) { return m.message == WM_DESTROY; });
    ASSERT_GE(close, 0) << "destroyed without WM_CLOSE:" << logText();
    EXPECT_LT(close, destroy);
    EXPECT_FALSE(row.p.postMessage(window, WM_CONTRACT_PROBE, 0, 0)) << "the window still takes messages";
}

void altF4Closes(Desktop& d) { closes(d, true); }
void closeBoxCloses(Desktop& d) { closes(d, false); }

// One key and what its messages must carry. A modifier is pressed by its sided code but reported
// by the generic one: left Shift goes in as VK_LSHIFT and arrives with VK_SHIFT in wParam. For
// other keys the two codes are equal.
struct Key {
    const char* name;
    int vk;      // as pressed (sided)
    int wParam;  // as the message carries it
    int scanCode;
    bool extended;
};

// The arrows need the extended flag, since they share their scan codes with the numeric keypad:
// 0x48 is Up when extended and keypad 8 when not. Enter without the flag is the one on the main
// block.
const std::vector<Key> BOUND_KEYS = {
    {"W", 'W', 'W', 0x11, false},
    {"S", 'S', 'S', 0x1F, false},
    {"A", 'A', 'A', 0x1E, false},
    {"D", 'D', 'D', 0x20, false},
    {"H", 'H', 'H', 0x23, false},
    {"V", 'V', 'V', 0x2F, false},
    {"Up", VK_UP, VK_UP, 0x48, true},
    {"Down", VK_DOWN, VK_DOWN, 0x50, true},
    {"Left", VK_LEFT, VK_LEFT, 0x4B, true},
    {"Right", VK_RIGHT, VK_RIGHT, 0x4D, true},
    {"Enter", VK_RETURN, VK_RETURN, 0x1C, false},
    {"Escape", VK_ESCAPE, VK_ESCAPE, 0x01, false},
};

const std::vector<Key> MODIFIER_KEYS = {
    {"left Shift", VK_LSHIFT, VK_SHIFT, 0x2A, false},
    {"right Shift", VK_RSHIFT, VK_SHIFT, 0x36, false},  // told by its scan code, not extended
    {"left Ctrl", VK_LCONTROL, VK_CONTROL, 0x1D, false},
    {"right Ctrl", VK_RCONTROL, VK_CONTROL, 0x1D, true},
    {"left Alt", VK_LMENU, VK_MENU, 0x38, false},
    {"right Alt", VK_RMENU, VK_MENU, 0x38, true},
};

// Down, an auto-repeat (with `repeat`) and up for each key, with Windows'
// wParam and lParam, and the key table (the sided entry and the generic
// one) as each is dispatched.
int otherSide(int vk) {
    // The result 0 means that the key has no twin, and the caller then leaves out the check of the
    // other side.
    switch (vk) {
    case VK_LSHIFT: return VK_RSHIFT;
    case VK_RSHIFT: return VK_LSHIFT;
    case VK_LCONTROL: return VK_RCONTROL;
    case VK_RCONTROL: return VK_LCONTROL;
    case VK_LMENU: return VK_RMENU;
    case VK_RMENU: return VK_LMENU;
    default: return 0;
    }
}

// `sides`: the key table's sided entries are checked too (VK_LSHIFT...).
void keys(Desktop& d, const std::vector<Key>& keys, bool repeat, bool sides) {
    // One key that the desktop cannot repeat skips the whole row, before any window is made. The
    // sides are treated the same way just below.
    if (repeat)
        for (const Key& k : keys)
            if (const char* reason = d.cannotRepeat(k.vk)) GTEST_SKIP() << "auto-repeat of " << k.name << ": " << reason;
    if (sides)
        for (const Key& k : keys)
            if (const char* reason = d.cannotTellSide(k.vk)) GTEST_SKIP() << "the side of " << k.name << ": " << reason;
    Row row(d);
    const WindowHandle window = row.shown("contract keys");
    ASSERT_NE(window, 0u);
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        // Alt is the exception among these keys: its press arrives as WM_SYSKEYDOWN with the
        // context code set, while the others use WM_KEYDOWN.
        const bool alt = k.wParam == VK_MENU;
        const std::uint32_t downMessage = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
        // Finds a press, a repeat or a release of this key. Bit 30 of lParam tells the first two
        // apart: it is 0 if the key was up before and 1 if it was already down. For a release
        // `repeat` is ignored, and either kind of key-up is accepted.
        auto keyMessage = [&](std::size_t from, bool down, bool repeat) {
            return find(from, [&](const Message& m) {
                const bool isDown = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
                const bool isUp = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
                return m.window == window && int(m.wParam) == k.wParam && (down ? isDown : isUp) &&
                       (!down || ((m.lParam >> 30) & 1) == (repeat ? 1 : 0));
            });
        };
        // With left Shift held, the entries for VK_SHIFT and VK_LSHIFT must be down and the one
        // for VK_RSHIFT up. For a letter the generic and the sided entry are the same. A failed
        // ASSERT leaves only this lambda, and the row goes on.
        auto expectTable = [&](bool held) {
            std::uint8_t table[256] = {};
            ASSERT_TRUE(row.p.getKeyboardState(table));
            EXPECT_EQ((table[k.wParam] & 0x80) != 0, held) << "the generic entry";
            if (!sides) return;
            EXPECT_EQ((table[k.vk] & 0x80) != 0, held) << "the sided entry";
            if (const int other = otherSide(k.vk)) {
                EXPECT_EQ(table[other] & 0x80, 0) << "the other side's entry";
            }
        };

        std::size_t from = g_log.size();
        d.key(k.vk, true);
        ASSERT_TRUE(d.pumpUntil([&] { return keyMessage(from, true, false) >= 0; })) << "no key-down:" << logText(from);
        // A copy, not a reference, as the log grows again when the repeat and the release are
        // pumped.
        const Message down = g_log[std::size_t(keyMessage(from, true, false))].message;
        EXPECT_EQ(down.message, downMessage);
        // The fields all lie in the low 32 bits: repeat count in 0 to 15, scan code in 16 to 23,
        // then single flags. W pressed gives 0x00110001; right Alt gives 0x21380001, which is scan
        // code 0x38 with the extended bit 24 and the context bit 29.
        const std::uint32_t l = std::uint32_t(down.lParam);
        EXPECT_EQ(l & 0xFFFF, 1u) << "repeat count";
        EXPECT_EQ(int((l >> 16) & 0xFF), k.scanCode) << "scan code";
        EXPECT_EQ(((l >> 24) & 1) != 0, k.extended) << "extended key";
        EXPECT_EQ(((l >> 29) & 1) != 0, alt) << "context code";
        EXPECT_EQ((l >> 31) & 1, 0u) << "transition";
        expectTable(true);

        if (repeat) {
            // The key is still down from the press above, so the new message must have bit 30 set
            // and the table must not change.
            from = g_log.size();
            d.repeatKey(k.vk);
            ASSERT_TRUE(d.pumpUntil([&] { return keyMessage(from, true, true) >= 0; }))
                << "no auto-repeat:" << logText(from);
            EXPECT_EQ(g_log[std::size_t(keyMessage(from, true, true))].message.message, downMessage);
            expectTable(true);
        }

        from = g_log.size();
        d.key(k.vk, false);
        ASSERT_TRUE(d.pumpUntil([&] { return keyMessage(from, false, false) >= 0; })) << "no key-up:" << logText(from);
        const std::uint32_t u = std::uint32_t(g_log[std::size_t(keyMessage(from, false, false))].message.lParam);
        EXPECT_EQ(int((u >> 16) & 0xFF), k.scanCode) << "scan code";
        EXPECT_EQ(((u >> 24) & 1) != 0, k.extended) << "extended key";
        // A release has both top bits set: bit 30 as the key was down before, bit 31 as it is now
        // going up. Shifted down by 30 they read 3.
        EXPECT_EQ((u >> 30) & 3, 3u) << "previous state and transition";
        expectTable(false);
    }
}

void boundKeys(Desktop& d) { keys(d, BOUND_KEYS, true, true); }
// The modifiers are split over three rows, so a desktop that cannot repeat them or tell their
// sides skips just that row and still has the plain press and release checked.
void modifierKeys(Desktop& d) { keys(d, MODIFIER_KEYS, false, false); }
void modifierRepeat(Desktop& d) { keys(d, MODIFIER_KEYS, true, false); }
void modifierSides(Desktop& d) { keys(d, MODIFIER_KEYS, false, true); }

// Size reports: a move that resizes reports SIZE_RESTORED with the new
// client size inside the call; the program's own minimise reports
// SIZE_MINIMIZED with lParam 0 inside its call, and the restore the size.
void sizeReports(Desktop& d) {
    Row row(d);
    const WindowHandle window = row.shown("contract sizes");
    ASSERT_NE(window, 0u);
    Rect outer;
    ASSERT_TRUE(row.p.getWindowRect(window, outer));
    Rect rect{0, 0, 320, 200};
    // Turns the wanted client area into an outer size. The move below keeps the window's present
    // corner, so only the size changes.
    row.p.adjustWindowRect(rect, STYLE, 0);
    const int resize = inside([&] {
        row.p.moveWindow(window, outer.left, outer.top, rect.right - rect.left, rect.bottom - rect.top, true);
    });
    // 320 x 200 differs from the size that create() asked for, so a search from the start cannot
    // mistake an earlier report for this one.
    const int sized = find(0, [&](const Message& m) { return m.message == WM_SIZE && m.lParam == sizeWord(320, 200); });
    ASSERT_GE(sized, 0) << logText();
    EXPECT_EQ(g_log[std::size_t(sized)].call, resize) << "WM_SIZE came outside the call";
    EXPECT_EQ(g_log[std::size_t(sized)].message.wParam, SIZE_RESTORED);
    Rect client;
    ASSERT_TRUE(row.p.getClientRect(window, client));
    EXPECT_EQ(client.right - client.left, 320);
    EXPECT_EQ(client.bottom - client.top, 200);

    // Skips only what is left: a failure recorded above still fails the test.
    if (const char* reason = d.cannotMinimise()) GTEST_SKIP() << "the minimised size: " << reason;
    std::size_t from = g_log.size();
    const int minimise = inside([&] { row.p.showWindow(window, SW_MINIMIZE); });
    const int minimized = find(from, [](const Message& m) { return m.message == WM_SIZE && m.wParam == SIZE_MINIMIZED; });
    ASSERT_GE(minimized, 0) << logText(from);
    EXPECT_EQ(g_log[std::size_t(minimized)].call, minimise);
    EXPECT_EQ(g_log[std::size_t(minimized)].message.lParam, 0);
    from = g_log.size();
    row.p.showWindow(window, SW_RESTORE);
    // Unlike the minimise, the restore is not tied to its call: the report may arrive later,
    // during the pump.
    ASSERT_TRUE(d.pumpUntil([&] {
        return find(from, [](const Message& m) { return m.message == WM_SIZE && m.wParam == SIZE_RESTORED; }) >= 0;
    })) << logText(from);
    const int restored = find(from, [](const Message& m) { return m.message == WM_SIZE && m.wParam == SIZE_RESTORED; });
    EXPECT_EQ(g_log[std::size_t(restored)].message.lParam, sizeWord(320, 200));
}

// Destruction: the active window is deactivated, then WM_DESTROY arrives
// inside destroyWindow; nothing reaches the window after it, not even what
// was posted to it before, and the seam no longer knows it.
void destructionOrder(Desktop& d) {
    Row row(d);
    const WindowHandle window = row.shown("contract destruction");
    ASSERT_NE(window, 0u);
    // Posted but deliberately not pumped, so that the probe is still waiting when the window is
    // destroyed.
    ASSERT_TRUE(row.p.postMessage(window, WM_CONTRACT_PROBE, 0, 0));
    const std::size_t from = g_log.size();
    const int destruction = inside([&] { EXPECT_TRUE(row.p.destroyWindow(window)); });
    // Taken off the list right away, since the ASSERTs below may end the row.
    row.forget(window);
    const int destroyed = find(from, [](const Message& m) { return m.message == WM_DESTROY; });
    ASSERT_GE(destroyed, 0) << logText(from);
    EXPECT_EQ(g_log[std::size_t(destroyed)].call, destruction) << "WM_DESTROY came outside destroyWindow";
    const int deactivated = find(from, isDeactivation);
    ASSERT_GE(deactivated, 0) << "the active window was destroyed without a deactivation:" << logText(from);
    EXPECT_LT(deactivated, destroyed);
    const std::size_t after = g_log.size();
    // Gives stray messages a chance to arrive; whatever is logged from `after` on must belong to
    // some other window.
    d.pumpUntil([] { return true; });
    for (std::size_t i = after; i < g_log.size(); ++i)
        EXPECT_NE(g_log[i].message.window, window) << "after WM_DESTROY: " << describe(g_log[i].message);
    // Searched from the start of the log, so a probe delivered during destroyWindow is caught as
    // well as one delivered after it.
    EXPECT_EQ(find(0, [](const Message& m) { return m.message == WM_CONTRACT_PROBE; }), -1)
        << "a message posted before the destruction was delivered";
    EXPECT_FALSE(row.p.postMessage(window, WM_CONTRACT_PROBE, 0, 0));
    Rect rect;
    EXPECT_FALSE(row.p.getWindowRect(window, rect));
}

// showWindow answers whether the window was visible before the call, as
// ShowWindow does, not whether the call succeeded; SWP_HIDEWINDOW hides.
void showWindowSaysWhetherItWasVisible(Desktop& d) {
    Row row(d);
    const WindowHandle window = row.create("contract show result");
    ASSERT_NE(window, 0u);
    EXPECT_FALSE(row.p.showWindow(window, SW_SHOWNORMAL)) << "hidden before the show";
    d.bringToFront(window);
    ASSERT_TRUE(d.pumpUntil([&] { return row.activeNow(window); })) << logText();
    EXPECT_TRUE(row.p.showWindow(window, SW_SHOWNORMAL)) << "shown before the second show";
    EXPECT_TRUE(row.p.showWindow(window, SW_HIDE)) << "shown before the hide";
    EXPECT_EQ(row.p.getWindowLong(window, GWL_STYLE) & WS_VISIBLE, 0u);
    EXPECT_FALSE(row.p.showWindow(window, SW_HIDE)) << "hidden before the second hide";

    EXPECT_TRUE(row.p.setWindowPos(window, ZOrder::Unchanged, 0, 0, 0, 0,
                                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW));
    EXPECT_NE(row.p.getWindowLong(window, GWL_STYLE) & WS_VISIBLE, 0u) << "SWP_SHOWWINDOW did not show";
    EXPECT_TRUE(row.p.setWindowPos(window, ZOrder::Unchanged, 0, 0, 0, 0,
                                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW));
    EXPECT_EQ(row.p.getWindowLong(window, GWL_STYLE) & WS_VISIBLE, 0u) << "SWP_HIDEWINDOW did not hide";
    EXPECT_FALSE(row.p.showWindow(window, SW_SHOWNORMAL)) << "hidden by SWP_HIDEWINDOW";
}

// SWP_SHOWWINDOW without SWP_NOACTIVATE shows the window and activates it;
// with SWP_NOACTIVATE (and SW_SHOWNA) the active window stays the active one.
void setWindowPosShowsAndActivates(Desktop& d) {
    Row row(d);
    const WindowHandle first = row.create("contract show by position");
    ASSERT_NE(first, 0u);
    const std::size_t from = g_log.size();
    EXPECT_TRUE(row.p.setWindowPos(first, ZOrder::Unchanged, 0, 0, 0, 0,
                                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW));
    d.bringToFront(first);
    ASSERT_TRUE(d.pumpUntil([&] { return row.activeNow(first); })) << "never activated:" << logText(from);

    if (const char* reason = d.activatesEveryShownWindow()) GTEST_SKIP() << "showing without activation: " << reason;
    const WindowHandle second = row.create("contract shown inactive");
    ASSERT_NE(second, 0u);
    EXPECT_TRUE(row.p.setWindowPos(second, ZOrder::Unchanged, 0, 0, 0, 0,
                                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOACTIVATE));
    EXPECT_NE(row.p.getWindowLong(second, GWL_STYLE) & WS_VISIBLE, 0u);
    const WindowHandle third = row.create("contract shown inactive too");
    ASSERT_NE(third, 0u);
    row.p.showWindow(third, SW_SHOWNA);
    EXPECT_NE(row.p.getWindowLong(third, GWL_STYLE) & WS_VISIBLE, 0u);
    d.pumpUntil([] { return true; });
    EXPECT_TRUE(row.activeNow(first)) << "a window shown without activation took it:" << logText(from);
    EXPECT_EQ(find(from, [&](const Message& m) { return m.window != first && isActivation(m); }), -1) << logText(from);
}

// The frame follows the style: a caption or any border has one, a popup
// without them none, and a style set with setWindowLong takes its frame with
// SWP_FRAMECHANGED, not before, both ways (the caption comes back). The
// outer rectangle is the client's grown by the frame, whichever call placed it.
void frameFollowsTheStyle(Desktop& d) {
    if (const char* reason = d.framesUnknown()) GTEST_SKIP() << "the frame: " << reason;
    Row row(d);
    const WindowHandle window = row.shown("contract frame");
    ASSERT_NE(window, 0u);
    const Rect client{120, 140, 120 + CLIENT_WIDTH, 140 + CLIENT_HEIGHT};
    // A window manager tells the frame once it has drawn one.
    ASSERT_TRUE(d.pumpUntil([&] { return !(adjusted(row.p, client, STYLE) == client); }))
        << "no frame for a caption: " << text(adjusted(row.p, client, STYLE));
    const Rect framed = adjusted(row.p, client, STYLE);
    // Sizes only: a window manager may still move the window as it likes,
    // and under Wine a late report of an earlier place and size can put the
    // window back there.
    const int frameWidth = framed.right - framed.left - CLIENT_WIDTH;
    const int frameHeight = framed.bottom - framed.top - CLIENT_HEIGHT;
    auto framedBy = [&](int width, int height) {
        const Rect outer = outerOf(row.p, window), inner = clientOf(row.p, window);
        return outer.right - outer.left - inner.right == width && outer.bottom - outer.top - inner.bottom == height;
    };
    auto clientSize = [&](int width, int height) {
        const Rect inner = clientOf(row.p, window);
        return inner.right == width && inner.bottom == height;
    };
    auto sizes = [&] { return text(outerOf(row.p, window)) + " round " + text(clientOf(row.p, window)); };
    EXPECT_TRUE(d.pumpUntil([&] { return framedBy(frameWidth, frameHeight); }))
        << "the outer rectangle is not the client's grown by the frame " << text(framed) << ": " << sizes();
    const std::uint32_t popup = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    EXPECT_TRUE(adjusted(row.p, client, popup) == client) << "a popup has a frame";
    EXPECT_TRUE(adjusted(row.p, client, WS_CLIPSIBLINGS | WS_CLIPCHILDREN) == client)
        << "an overlapped style without a caption or a border has a frame";
    for (std::uint32_t border : {WS_BORDER, WS_DLGFRAME, WS_THICKFRAME})
        EXPECT_FALSE(adjusted(row.p, client, popup | border) == client) << "no frame for border 0x" << std::hex << border;

    // Placed by its outer rectangle (moveWindow, setWindowPos sizing or
    // moving), the client area is what is left inside the frame.
    const Rect moved = adjusted(row.p, Rect{200, 220, 500, 420}, STYLE);
    row.p.moveWindow(window, moved.left, moved.top, moved.right - moved.left, moved.bottom - moved.top, true);
    EXPECT_TRUE(clientSize(300, 200) && framedBy(frameWidth, frameHeight)) << "moved: " << sizes();
    row.p.setWindowPos(window, ZOrder::Unchanged, 0, 0, CLIENT_WIDTH + frameWidth, CLIENT_HEIGHT + frameHeight,
                       SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(clientSize(CLIENT_WIDTH, CLIENT_HEIGHT) && framedBy(frameWidth, frameHeight)) << "sized: " << sizes();
    row.p.setWindowPos(window, ZOrder::Unchanged, moved.left + 30, moved.top + 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(clientSize(CLIENT_WIDTH, CLIENT_HEIGHT) && framedBy(frameWidth, frameHeight))
        << "moved without sizing: " << sizes();

    // The full-screen switch's steps: the popup style, then back.
    // (Asked at once: a window manager that moves or sizes the window
    // meanwhile may make the desktop apply the new style's frame on its own.)
    row.p.setWindowLong(window, GWL_STYLE, popup);
    EXPECT_TRUE(framedBy(frameWidth, frameHeight)) << "the frame went before SWP_FRAMECHANGED: " << sizes();
    row.p.setWindowPos(window, ZOrder::Unchanged, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    EXPECT_TRUE(d.pumpUntil([&] { return framedBy(0, 0); })) << "the popup kept its frame: " << sizes();
    row.p.setWindowLong(window, GWL_STYLE, STYLE);
    row.p.setWindowPos(window, ZOrder::Unchanged, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    EXPECT_TRUE(d.pumpUntil([&] { return framedBy(frameWidth, frameHeight); }))
        << "the caption did not come back: " << sizes();
}

// GetMessage: 1 for each message before the quit, 0 for WM_QUIT with its
// exit code.
void getMessageEndsAtQuit(Desktop& d) {
    Row row(d);
    const WindowHandle window = row.create("contract get message");
    ASSERT_NE(window, 0u);
    d.pumpUntil([] { return true; });
    ASSERT_TRUE(row.p.postMessage(window, WM_CONTRACT_PROBE, 0, 0));
    row.p.postQuitMessage(7);
    bool probeSeen = false;
    for (int taken = 0; taken < 1000; ++taken) {
        Message message;
        const int result = row.p.getMessage(message);
        if (message.message == WM_QUIT) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(message.wParam, 7u);
            EXPECT_TRUE(probeSeen) << "the quit came before the message posted ahead of it";
            return;
        }
        EXPECT_EQ(result, 1) << describe(message);
        if (message.message == WM_CONTRACT_PROBE) probeSeen = true;
        row.p.dispatchMessage(message);
    }
    ADD_FAILURE() << "no WM_QUIT:" << logText();
}

struct ContractRow {
    const char* name;
    void (*run)(Desktop&);
};

const ContractRow ROWS[] = {
    {"CreateHiddenThenShowThenActivate", createShowActivate},
    {"MinimiseAndRestore", minimiseAndRestore},
    {"MinimiseDeactivates", minimiseDeactivates},
    {"FocusAwayAndBack", focusAwayAndBack},
    {"AltF4Closes", altF4Closes},
    {"CloseBoxCloses", closeBoxCloses},
    {"BoundKeysDownRepeatUp", boundKeys},
    {"ShiftsCtrlsAltsDownUp", modifierKeys},
    {"ShiftsCtrlsAltsAutoRepeat", modifierRepeat},
    {"KeyTableTellsTheSides", modifierSides},
    {"SizeReports", sizeReports},
    {"DestructionOrder", destructionOrder},
    {"ShowWindowSaysWhetherItWasVisible", showWindowSaysWhetherItWasVisible},
    {"SetWindowPosShowsAndActivates", setWindowPosShowsAndActivates},
    {"FrameFollowsTheStyle", frameFollowsTheStyle},
    {"GetMessageEndsAtQuit", getMessageEndsAtQuit},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ContractRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const ContractRow& row, std::ostream* out) { *out << row.name; }

class SeamContract : public ::testing::TestWithParam<ContractRow> {};

TEST_P(SeamContract, Holds) {
    // Each row gets a desktop of its own. The Row inside run() is destroyed before run() returns,
    // and so before the desktop that it refers to.
    std::unique_ptr<Desktop> desktop = makeDesktop();
    ASSERT_NE(desktop, nullptr);
    GetParam().run(*desktop);
}

// The lambda replaces the default numbering, so a test is called
// Rows/SeamContract.Holds/SizeReports and not by its index, and can be picked out with a filter.
INSTANTIATE_TEST_SUITE_P(Rows, SeamContract, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<ContractRow>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace contract
