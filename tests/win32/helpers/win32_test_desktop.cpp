#include "win32/helpers/win32_test_desktop.h"

#include <windows.h>

#include <set>
#include <vector>

namespace win32test {

namespace {
HWND hwnd(std::uintptr_t window) { return reinterpret_cast<HWND>(window); }

// Wine's SetForegroundWindow changes only its own foreground window. The X
// input focus follows the window manager, which focuses a window some time
// after it is mapped by sending it WM_TAKE_FOCUS; Wine answers that with a
// WM_MOUSEACTIVATE to the window, then makes it the foreground window and
// gives it the X input focus. A hand-over that comes after a test has moved
// on takes the foreground from whichever window has it then, so a window
// shown since is not in front until its hand-over has come. The watch is a
// hook on this thread's sent messages, set before any test shows a window.
// Windows itself sends no such message; there the foreground is the state.
struct FocusWatch {
    HHOOK hook = nullptr;
    std::set<HWND> awaiting;  // shown, and not yet focused by the window manager
};
FocusWatch g_focusWatch;

LRESULT CALLBACK onSentMessage(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const CWPSTRUCT& sent = *reinterpret_cast<const CWPSTRUCT*>(lParam);
        const bool topLevel = (GetWindowLongA(sent.hwnd, GWL_STYLE) & WS_CHILD) == 0;
        if (sent.message == WM_WINDOWPOSCHANGED && topLevel &&
            (reinterpret_cast<const WINDOWPOS*>(sent.lParam)->flags & SWP_SHOWWINDOW) != 0)
            g_focusWatch.awaiting.insert(sent.hwnd);
        else if (sent.message == WM_MOUSEACTIVATE || sent.message == WM_NCDESTROY)
            g_focusWatch.awaiting.erase(sent.hwnd);
    }
    return CallNextHookEx(g_focusWatch.hook, code, wParam, lParam);
}

const bool g_focusWatchSet = [] {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr)
        g_focusWatch.hook = SetWindowsHookExA(WH_CALLWNDPROC, onSentMessage, nullptr, GetCurrentThreadId());
    return g_focusWatch.hook != nullptr;
}();
}  // namespace

bool bringToFront(std::uintptr_t window) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        const bool front = GetForegroundWindow() == hwnd(window);
        if (front && g_focusWatch.awaiting.count(hwnd(window)) == 0) return true;
        if (!front) SetForegroundWindow(hwnd(window));
        // The answers come back as messages: take them, then look again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 25, QS_ALLINPUT);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    return false;
}

void sendKey(int vk, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(vk);
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(static_cast<UINT>(vk), MAPVK_VK_TO_VSC));
    // Right Alt and right Ctrl share their scan codes with the left keys, and the arrows with the
    // numeric keypad; the extended flag tells them apart.
    switch (vk) {
    case VK_RMENU:
    case VK_RCONTROL:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY; break;
    default: break;
    }
    if (!down) input.ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

bool classRegistered(const char* className) {
    WNDCLASSEXA description{};
    description.cbSize = sizeof description;
    return GetClassInfoExA(GetModuleHandleA(nullptr), className, &description) != 0;
}

bool windowOfClassExists(const char* className) { return FindWindowA(className, nullptr) != nullptr; }

ScreenRect clientOnScreen(std::uintptr_t window) {
    RECT client{};
    GetClientRect(hwnd(window), &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd(window), &origin);
    return ScreenRect{origin.x, origin.y, client.right - client.left, client.bottom - client.top};
}

}  // namespace win32test

namespace win32test {

bool waitForMessages(int milliseconds) {
    // With no handles to wait for, WAIT_OBJECT_0 itself means input arrived; the message stays
    // queued for the caller.
    return MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(milliseconds), QS_ALLINPUT) ==
           WAIT_OBJECT_0;
}

}  // namespace win32test

namespace win32test {

namespace {
HHOOK g_menuHook = nullptr;
std::vector<std::intptr_t> g_menuRequests;

LRESULT CALLBACK onCbt(int code, WPARAM wParam, LPARAM lParam) {
    // The system uses the low four bits itself, so 0xF105 still counts as SC_KEYMENU (0xF100).
    if (code == HCBT_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU) {
        g_menuRequests.push_back(static_cast<std::intptr_t>(lParam));
        return 1;  // the command is not carried out
    }
    return CallNextHookEx(g_menuHook, code, wParam, lParam);
}
}  // namespace

void watchMenuRequests(bool on) {
    // Either call empties the list, so read the requests before ending the watch.
    g_menuRequests.clear();
    if (on && g_menuHook == nullptr) {
        g_menuHook = SetWindowsHookExA(WH_CBT, onCbt, nullptr, GetCurrentThreadId());
    } else if (!on && g_menuHook != nullptr) {
        UnhookWindowsHookEx(g_menuHook);
        g_menuHook = nullptr;
    }
}

std::vector<std::intptr_t> menuRequests() { return g_menuRequests; }

}  // namespace win32test
