#pragma once
// The seam's contract: one table of behaviours that every backend must show
// the program in Win32's own terms, run against all four of them:
//   - the scripted backend, directly (tests/unit/test_seam_contract.cpp);
//   - the Linux backend on a virtual X server with openbox, driven by real
//     key events and the window manager (tests/contract/seam_contract_x11.cpp,
//     run by tests/e2e/test_seam_contract.sh);
//   - the Linux backend on a headless sway, driven by a virtual keyboard and
//     the compositor (tests/contract/seam_contract_wayland.cpp, run by
//     tests/e2e/test_seam_contract_wayland.sh);
//   - the Win32 backend under Wine (tests/contract/seam_contract_win32.cpp).
//
// Each backend's file supplies a Desktop: the backend under test, and the
// means to act as the user and the rest of the desktop do. A row a desktop
// cannot do is skipped by name with its reason (GTEST_SKIP), never passed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/Platform.h"

namespace contract {

class Desktop {
public:
    virtual ~Desktop() = default;

    virtual platform::Platform& platform() = 0;

    // Dispatches what is queued, then, until `done` holds, waits for more
    // and dispatches it. False when it never did: the scripted desktop gives
    // up once its queue is empty, the real ones after some seconds.
    virtual bool pumpUntil(const std::function<bool()>& done) = 0;

    // Makes a shown window the one with the focus, as a user's click would,
    // where the desktop does not already give it with the show.
    virtual void bringToFront(platform::WindowHandle window) { (void)window; }

    // A real key event, `vk` sided for Shift, Ctrl and Alt (VK_RSHIFT...).
    virtual void key(int vk, bool down) = 0;
    // Makes a key that is down auto-repeat once more (the X server repeats
    // a held key by itself; elsewhere it is one more key-down, as a
    // keyboard's own repeat is). Null when it can; else why not.
    virtual const char* cannotRepeat(int vk) { (void)vk; return nullptr; }
    virtual void repeatKey(int vk) = 0;
    // Null where the key table keeps the key's side (VK_RSHIFT apart from
    // VK_LSHIFT...); else why not.
    virtual const char* cannotTellSide(int vk) { (void)vk; return nullptr; }

    // Null where a window shown without activation (SW_SHOWNA,
    // SWP_NOACTIVATE) stays inactive; else why not.
    virtual const char* activatesEveryShownWindow() { return nullptr; }
    // Null where a window goes where the program puts it (createWindow's,
    // moveWindow's and setWindowPos's position); else why not.
    virtual const char* cannotPlace() { return nullptr; }
    // Null where the desktop tells a client the frame round its window;
    // else why not.
    virtual const char* framesUnknown() { return nullptr; }

    // What a user or the window manager does from outside the program.
    virtual const char* cannotMinimise() { return nullptr; }
    // Null where a minimised window is deactivated (another window becomes
    // the active one, as on Windows); else why not.
    virtual const char* keepsMinimisedWindowActive() { return nullptr; }
    virtual void minimiseFromOutside(platform::WindowHandle window) = 0;  // the minimise button
    virtual void restoreFromOutside(platform::WindowHandle window) = 0;   // the taskbar, Alt+Tab
    virtual void focusElsewhere(platform::WindowHandle window) = 0;       // another program's window
    virtual void focusBack(platform::WindowHandle window) = 0;            // a click on the window
    virtual void closeBox(platform::WindowHandle window) = 0;             // the frame's close button
    // Alt+F4 as the user types it: to the window manager first, where there is one.
    virtual void altF4(platform::WindowHandle window) {
        (void)window;
        key(platform::VK_LMENU, true);
        key(platform::VK_F4, true);
        key(platform::VK_F4, false);
        key(platform::VK_LMENU, false);
    }
};

// Made by each backend's file, once per row.
std::unique_ptr<Desktop> makeDesktop();

// The title each window of the contract was created with, for desktops that
// find their windows by it.
std::map<platform::WindowHandle, std::string>& titles();

}  // namespace contract
