// The seam's contract (seam_contract.h) on the Win32 backend under Wine:
// real windows, real input (SendInput), and the system's own commands for
// what the frame and the taskbar do (WM_SYSCOMMAND).
//
// Wine's message order is not Windows' own: these rows check that the
// backend passes on what the system sends; Windows' order itself is
// checked by the fixtures in tests/unit/test_windows_message_order.cpp.

#include "contract/seam_contract.h"

#include <gtest/gtest.h>

#include "win32/win32_backend.h"

using namespace platform;

namespace contract {

namespace {

constexpr const char* OTHER_CLASS = "SeamContractOtherWindow";

LResult otherProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    return current().defWindowProc(window, message, wParam, lParam);
}

class Win32Desktop : public Desktop {
public:
    ~Win32Desktop() override {
        Platform& p = win32test::backend();
        if (other_ != 0) p.destroyWindow(other_);
        if (otherClass_) p.unregisterClass(OTHER_CLASS);
    }

    Platform& platform() override { return win32test::backend(); }

    bool pumpUntil(const std::function<bool()>& done) override {
        return win32test::pumpUntil([&](const Message*) { return done(); });
    }

    void bringToFront(WindowHandle window) override {
        EXPECT_TRUE(win32test::bringToFront(window)) << "never the settled foreground window";
    }

    void key(int vk, bool down) override { win32test::sendKey(vk, down); }
    const char* cannotTellSide(int vk) override {
        return vk == VK_RSHIFT ? "Wine sets VK_LSHIFT, not VK_RSHIFT, in the key table for a Right Shift (VK_RSHIFT, "
                                 "scan code 0x36, whose message the rows above check); Windows keeps the side"
                               : nullptr;
    }
    // A keyboard repeats a held key by sending its key-down again.
    void repeatKey(int vk) override { win32test::sendKey(vk, true); }

    const char* keepsMinimisedWindowActive() override {
        return "Wine keeps a minimised window active when the program has no other window to activate "
               "(Windows activates the next window, the taskbar at the least)";
    }
    void minimiseFromOutside(WindowHandle window) override {
        win32test::backend().postMessage(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
    void restoreFromOutside(WindowHandle window) override {
        win32test::backend().postMessage(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    void focusElsewhere(WindowHandle) override {
        Platform& p = win32test::backend();
        if (!otherClass_) {
            WindowClass windowClass;
            windowClass.windowProc = otherProc;
            windowClass.className = OTHER_CLASS;
            otherClass_ = p.registerClass(windowClass);
        }
        other_ = p.createWindow(0, OTHER_CLASS, "another program", WS_CAPTION | WS_SYSMENU, 600, 500, 200, 100);
        p.showWindow(other_, SW_SHOWNORMAL);
        EXPECT_TRUE(win32test::bringToFront(other_)) << "the other window never settled in front";
    }
    void focusBack(WindowHandle window) override { bringToFront(window); }
    void closeBox(WindowHandle window) override {
        win32test::backend().postMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }

private:
    bool otherClass_ = false;
    WindowHandle other_ = 0;
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop() { return std::make_unique<Win32Desktop>(); }

}  // namespace contract
