// The seam's contract (seam_contract.h) on the Linux backend: SDL2 and GLX
// on the virtual X server that tests/e2e/test_seam_contract.sh starts with
// openbox. Keys are real key events (XTest, by xdotool), and the window
// manager minimises, restores, focuses and closes the windows as it does a
// user's.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <string>

#include "contract/seam_contract.h"
#include "contract/seam_contract_linux.h"

using namespace platform;

namespace contract {

namespace {

const char* keysymName(int vk) {
    switch (vk) {
    case VK_UP: return "Up";
    case VK_DOWN: return "Down";
    case VK_LEFT: return "Left";
    case VK_RIGHT: return "Right";
    case VK_RETURN: return "Return";
    case VK_ESCAPE: return "Escape";
    case VK_F4: return "F4";
    case VK_LSHIFT: return "Shift_L";
    case VK_RSHIFT: return "Shift_R";
    case VK_LCONTROL: return "Control_L";
    case VK_RCONTROL: return "Control_R";
    case VK_LMENU: return "Alt_L";
    case VK_RMENU: return "Alt_R";
    default: break;
    }
    static char letter[2] = {0, 0};
    letter[0] = char(vk >= 'A' && vk <= 'Z' ? vk - 'A' + 'a' : vk);
    return letter;
}

class X11Desktop : public Desktop {
public:
    X11Desktop() {
        linuxBackend();
        display_ = XOpenDisplay(nullptr);
        // A held key starts repeating soon, so the row is quick.
        XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, 150, 40);
        XSync(display_, False);
    }
    ~X11Desktop() override {
        if (other_ != 0) XDestroyWindow(display_, other_);
        XCloseDisplay(display_);
    }

    Platform& platform() override { return linuxBackend(); }

    bool pumpUntil(const std::function<bool()>& done) override { return pumpLinuxUntil(done); }

    // Right-hand modifiers by key code: xdotool given their names presses
    // the left one with them. (A key code of one digit would be read as
    // that digit's key: the others go by name.)
    void key(int vk, bool down) override {
        const bool rightHand = vk == VK_RSHIFT || vk == VK_RCONTROL || vk == VK_RMENU;
        const std::string name = rightHand
            ? std::to_string(XKeysymToKeycode(display_, XStringToKeysym(keysymName(vk))))
            : keysymName(vk);
        run(std::string("xdotool ") + (down ? "keydown " : "keyup ") + name);
    }
    // The X server repeats the held key by itself, except a modifier.
    const char* cannotRepeat(int vk) override {
        const bool modifier = vk == VK_LSHIFT || vk == VK_RSHIFT || vk == VK_LCONTROL || vk == VK_RCONTROL ||
                              vk == VK_LMENU || vk == VK_RMENU;
        return modifier ? "the X server does not auto-repeat modifier keys (a per-key setting does not change it)"
                        : nullptr;
    }
    void repeatKey(int) override {}

    const char* activatesEveryShownWindow() override {
        return "openbox gives the focus to each window as it is mapped (its focusNew), and the focus is the "
               "activation here";
    }
    void minimiseFromOutside(WindowHandle window) override { run("xdotool windowminimize " + xid(window)); }
    void restoreFromOutside(WindowHandle window) override { run("xdotool windowactivate " + xid(window)); }
    void focusElsewhere(WindowHandle) override {
        other_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 600, 500, 200, 100, 0, 0, 0);
        XStoreName(display_, other_, "another program");
        XMapWindow(display_, other_);
        XSync(display_, False);
        run("xdotool search --sync --onlyvisible --name '^another program$' windowactivate --sync");
    }
    void focusBack(WindowHandle window) override { run("xdotool windowactivate " + xid(window)); }
    void closeBox(WindowHandle window) override { run("wmctrl -i -c " + xid(window)); }

private:
    std::string xid(WindowHandle window) {
        return run("xdotool search --sync --name '^" + titles()[window] + "$' | head -n 1");
    }

    Display* display_ = nullptr;
    ::Window other_ = 0;
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop() { return std::make_unique<X11Desktop>(); }

}  // namespace contract
