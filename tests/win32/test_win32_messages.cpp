// The Win32 backend's messages and key table, from real windows and real
// input: sent messages arrive inside the calls that cause them, in the order
// the application relies on, and the key table follows the keyboard.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/Application.h"
#include "win32/win32_backend.h"

using namespace platform;
using win32test::backend;
using win32test::pumpUntil;

namespace {

constexpr const char* TEST_CLASS = "Win32TestWindowClass";
constexpr std::uint32_t TEST_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// The window menu's messages, which the seam has no names for.
constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
constexpr WParam SC_KEYMENU = 0xF100;

struct Seen {
    WindowHandle window;
    std::uint32_t message;
    WParam wParam;
    LParam lParam;
    std::string during;  // the seam call in progress when it arrived
};

std::vector<Seen> seen;
std::string during;

LResult recordingProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case WM_CREATE:
    case WM_SIZE:
    case WM_ACTIVATE:
    case WM_DESTROY:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCOMMAND: seen.push_back(Seen{window, message, wParam, lParam, during}); break;
    default: break;
    }
    return backend().defWindowProc(window, message, wParam, lParam);
}

class Win32Messages : public ::testing::Test {
protected:
    void SetUp() override {
        seen.clear();
        WindowClass windowClass;
        windowClass.style = CS_OWNDC;
        windowClass.windowProc = recordingProc;
        windowClass.className = TEST_CLASS;
        ASSERT_TRUE(backend().registerClass(windowClass));
    }

    void TearDown() override {
        for (WindowHandle window : windows_) backend().destroyWindow(window);
        bool quit = false;
        pumpUntil([](const Message* m) { return m == nullptr; }, &quit);
        EXPECT_TRUE(backend().unregisterClass(TEST_CLASS));
    }

    WindowHandle create(const char* title) {
        during = "createWindow";
        const WindowHandle window = backend().createWindow(0, TEST_CLASS, title, TEST_STYLE, 100, 100, 300, 200);
        during.clear();
        if (window != 0) windows_.push_back(window);
        return window;
    }

    // The messages of one kind that arrived, as "call" texts.
    static std::vector<std::string> callsFor(WindowHandle window, std::uint32_t message) {
        std::vector<std::string> calls;
        for (const Seen& s : seen)
            if (s.window == window && s.message == message) calls.push_back(s.during);
        return calls;
    }

    std::vector<WindowHandle> windows_;
};

TEST_F(Win32Messages, SentMessagesArriveInsideTheCallsThatCauseThem) {
    const WindowHandle first = create("first");
    ASSERT_NE(first, 0u);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().during, "createWindow");
    EXPECT_EQ(callsFor(first, WM_CREATE), std::vector<std::string>{"createWindow"});

    // A new size: WM_SIZE inside the move, carrying the client size.
    seen.clear();
    during = "moveWindow";
    ASSERT_TRUE(backend().moveWindow(first, 120, 110, 420, 330, true));
    during.clear();
    Rect client;
    ASSERT_TRUE(backend().getClientRect(first, client));
    ASSERT_FALSE(callsFor(first, WM_SIZE).empty());
    const Seen& size = seen.back();
    EXPECT_EQ(size.during, "moveWindow");
    EXPECT_EQ(size.lParam & 0xFFFF, client.right - client.left);
    EXPECT_EQ((size.lParam >> 16) & 0xFFFF, client.bottom - client.top);

    // Shown: activated inside the call. Another shown: the first loses the
    // activation, inside that call too, before the second gains it.
    seen.clear();
    during = "show first";
    backend().showWindow(first, SW_SHOWNORMAL);
    during.clear();
    ASSERT_TRUE(win32test::bringToFront(first));
    const Seen* activation = nullptr;
    for (const Seen& s : seen)
        if (activation == nullptr && s.window == first && s.message == WM_ACTIVATE) activation = &s;
    ASSERT_NE(activation, nullptr);
    EXPECT_EQ(activation->during, "show first");
    EXPECT_NE(activation->wParam & 0xFFFF, WA_INACTIVE);

    const WindowHandle second = create("second");
    ASSERT_NE(second, 0u);
    seen.clear();
    during = "show second";
    backend().showWindow(second, SW_SHOWNORMAL);
    during.clear();
    ASSERT_TRUE(win32test::bringToFront(second));
    std::vector<std::string> order;
    for (const Seen& s : seen)
        if (s.message == WM_ACTIVATE)
            order.push_back((s.window == first ? "first " : "second ") +
                            std::string((s.wParam & 0xFFFF) == WA_INACTIVE ? "inactive" : "active") + " in " +
                            s.during);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "first inactive in show second");
    EXPECT_EQ(order[1], "second active in show second");

    // Minimised: the deactivation says so in its high word, which the
    // application reads as "nobody sees the frames".
    seen.clear();
    during = "minimise second";
    backend().showWindow(second, SW_MINIMIZE);
    during.clear();
    const auto minimisedDeactivation = [&](const Message*) {
        for (const Seen& s : seen)
            if (s.window == second && s.message == WM_ACTIVATE && (s.wParam & 0xFFFF) == WA_INACTIVE &&
                (s.wParam >> 16) != 0)
                return true;
        return false;
    };
    EXPECT_TRUE(pumpUntil(minimisedDeactivation));

    seen.clear();
    during = "destroyWindow";
    ASSERT_TRUE(backend().destroyWindow(second));
    during.clear();
    windows_.pop_back();
    EXPECT_EQ(callsFor(second, WM_DESTROY), std::vector<std::string>{"destroyWindow"});
}

TEST_F(Win32Messages, MainWindowHasHalfTheScreenCentred) {
    WindowClass windowClass;
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    windowClass.windowProc = windowProc;
    windowClass.className = MAIN_WINDOW_CLASS;
    ASSERT_TRUE(backend().registerClass(windowClass));
    g_app = AppState{};
    const WindowHandle window = createMainWindow(windowClass);
    ASSERT_NE(window, 0u);

    const int width = backend().screenWidth() / 2;
    const int height = backend().screenHeight() / 2;
    EXPECT_EQ(g_app.clientWidth, width);  // set by the size message inside the move
    EXPECT_EQ(g_app.clientHeight, height);
    const win32test::ScreenRect client = win32test::clientOnScreen(window);
    EXPECT_EQ(client.width, width);
    EXPECT_EQ(client.height, height);
    EXPECT_EQ(client.left, (backend().screenWidth() - width) / 2);
    EXPECT_EQ(client.top, (backend().screenHeight() - height) / 2);

    // Its destroy message asks the loop to end.
    ASSERT_TRUE(backend().destroyWindow(window));
    bool quit = false;
    pumpUntil([&](const Message*) { return quit; }, &quit);
    EXPECT_TRUE(quit);
    EXPECT_TRUE(backend().unregisterClass(MAIN_WINDOW_CLASS));
    g_app = AppState{};
}

struct KeyCase {
    const char* name;
    std::vector<int> keys;          // pressed in this order, released in reverse
    std::uint32_t lastDownMessage;  // the message of the last key's press...
    int lastDownCode;               // ...and its key code (Shift and Alt have one for both sides)
    int firstUpCode;                // the key code of the first key's release
    std::vector<int> down;          // held in the table while they are down
    std::vector<int> up;            // not held meanwhile
};

TEST_F(Win32Messages, KeyTableFollowsRealKeyMessages) {
    const WindowHandle window = create("keys");
    ASSERT_NE(window, 0u);
    backend().showWindow(window, SW_SHOWNORMAL);
    ASSERT_TRUE(win32test::bringToFront(window));

    const KeyCase cases[] = {
        {"W", {'W'}, WM_KEYDOWN, 'W', 'W', {'W'}, {'S', VK_MENU}},
        {"left Alt + Enter", {VK_LMENU, VK_RETURN}, WM_SYSKEYDOWN, VK_RETURN, VK_MENU, {VK_MENU, VK_LMENU, VK_RETURN},
         {VK_RMENU}},
        {"right Alt + Enter", {VK_RMENU, VK_RETURN}, WM_SYSKEYDOWN, VK_RETURN, VK_MENU, {VK_MENU, VK_RMENU, VK_RETURN},
         {VK_LMENU}},
        {"arrow", {VK_LEFT}, WM_KEYDOWN, VK_LEFT, VK_LEFT, {VK_LEFT}, {VK_RIGHT}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        for (int vk : c.keys) win32test::sendKey(vk, true);
        ASSERT_TRUE(pumpUntil([&](const Message* m) {
            return m != nullptr && m->message == c.lastDownMessage && int(m->wParam) == c.lastDownCode;
        })) << "no key message for the last key";

        std::uint8_t table[256] = {};
        ASSERT_TRUE(backend().getKeyboardState(table));
        for (int vk : c.down) EXPECT_NE(table[vk] & 0x80, 0) << "key " << vk << " should be down";
        for (int vk : c.up) EXPECT_EQ(table[vk] & 0x80, 0) << "key " << vk << " should be up";

        for (auto it = c.keys.rbegin(); it != c.keys.rend(); ++it) win32test::sendKey(*it, false);
        ASSERT_TRUE(pumpUntil([&](const Message* m) {
            return m != nullptr && (m->message == WM_KEYUP || m->message == WM_SYSKEYUP) &&
                   int(m->wParam) == c.firstUpCode;
        })) << "no release message for the first key";
        ASSERT_TRUE(backend().getKeyboardState(table));
        for (int vk : c.down) EXPECT_EQ(table[vk] & 0x80, 0) << "key " << vk << " should be up again";
    }
}

// Alt pressed and released alone asks for the window menu's keyboard mode,
// a modal loop in which no frame is drawn; the backend keeps that request
// from the system's default handling. Alt+Space still opens the menu.
struct MenuKeyCase {
    const char* name;
    std::vector<int> keys;  // pressed in this order, released in reverse
    std::intptr_t character;  // the request's character: 0 for Alt alone
    bool reachesSystem;
};

TEST_F(Win32Messages, OnlyAltWithAKeyReachesTheWindowMenu) {
    const WindowHandle window = create("menu keys");
    ASSERT_NE(window, 0u);
    backend().showWindow(window, SW_SHOWNORMAL);
    ASSERT_TRUE(win32test::bringToFront(window));

    const MenuKeyCase cases[] = {
        {"Alt alone", {VK_MENU}, 0, false},
        {"Alt + Space", {VK_MENU, VK_SPACE}, ' ', true},
    };
    for (const MenuKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        win32test::watchMenuRequests(true);
        for (int vk : c.keys) win32test::sendKey(vk, true);
        for (auto it = c.keys.rbegin(); it != c.keys.rend(); ++it) win32test::sendKey(*it, false);
        const bool released = pumpUntil([](const Message* m) {
            // After another key, Alt's release is a plain key message.
            return m != nullptr && (m->message == WM_SYSKEYUP || m->message == WM_KEYUP) &&
                   int(m->wParam) == VK_MENU;
        });
        const std::vector<std::intptr_t> asked = win32test::menuRequests();
        win32test::watchMenuRequests(false);
        ASSERT_TRUE(released) << "no release message for Alt";

        // The window was asked, once, with the key's character.
        std::vector<std::intptr_t> received;
        for (const Seen& s : seen)
            if (s.window == window && s.message == WM_SYSCOMMAND && (s.wParam & 0xFFF0) == SC_KEYMENU)
                received.push_back(static_cast<std::intptr_t>(s.lParam));
        EXPECT_EQ(received, std::vector<std::intptr_t>{c.character});
        EXPECT_EQ(asked, c.reachesSystem ? std::vector<std::intptr_t>{c.character} : std::vector<std::intptr_t>{});
    }
}

}  // namespace
