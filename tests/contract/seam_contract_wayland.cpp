// The seam's contract (seam_contract.h) on the Linux backend's Wayland side:
// SDL2 and EGL on the headless sway that tests/e2e/test_seam_contract_wayland.sh
// starts. Keys are real key events from a virtual keyboard of this process's
// own (the compositor passes them on as a real keyboard's), and sway focuses
// and closes the windows as it does a user's.
//
// A Wayland client is never told that it is minimised (and sway has no
// minimise), and the compositor places its windows: rows that need either
// are skipped.

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "contract/seam_contract.h"
#include "contract/seam_contract_linux.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

using namespace platform;

namespace contract {

namespace {

[[noreturn]] void giveUp(const char* what) {
    std::fprintf(stderr, "the contract's virtual keyboard: %s\n", what);
    std::exit(1);
}

// The Linux input code of each key the rows press.
int inputCode(int vk) {
    switch (vk) {
    case 'W': return 17;
    case 'S': return 31;
    case 'A': return 30;
    case 'D': return 32;
    case 'H': return 35;
    case 'V': return 47;
    case VK_UP: return 103;
    case VK_DOWN: return 108;
    case VK_LEFT: return 105;
    case VK_RIGHT: return 106;
    case VK_RETURN: return 28;
    case VK_ESCAPE: return 1;
    case VK_F4: return 62;
    case VK_LSHIFT: return 42;
    case VK_RSHIFT: return 54;
    case VK_LCONTROL: return 29;
    case VK_RCONTROL: return 97;
    case VK_LMENU: return 56;
    case VK_RMENU: return 100;
    default: giveUp("a key the rows do not press");
    }
}

// One keyboard for the whole run, on a connection of its own, made before
// the backend starts: SDL takes the seat's keyboard as it finds it then.
// Its key map is the default one (evdev, us); the modifier state follows the
// keys through xkbcommon and goes with each key, as a real keyboard's does.
class VirtualKeyboard {
public:
    VirtualKeyboard() {
        display_ = wl_display_connect(nullptr);
        if (display_ == nullptr) giveUp("no Wayland display");
        wl_registry* registry = wl_display_get_registry(display_);
        static const wl_registry_listener listener = {
            [](void* data, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t) {
                auto* self = static_cast<VirtualKeyboard*>(data);
                if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr)
                    self->seat_ = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
                if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
                    self->manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
                        wl_registry_bind(r, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
            },
            [](void*, wl_registry*, std::uint32_t) {},
        };
        wl_registry_add_listener(registry, &listener, this);
        wl_display_roundtrip(display_);
        if (seat_ == nullptr || manager_ == nullptr) giveUp("the compositor offers no seat or no virtual keyboards");
        keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, seat_);

        context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
        keymap_ = context_ != nullptr ? xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
        if (keymap_ == nullptr) giveUp("no key map");
        state_ = xkb_state_new(keymap_);
        char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
        const std::size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("contract-keymap", MFD_CLOEXEC);
        if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) giveUp("the key map cannot be shared");
        std::free(text);
        zwp_virtual_keyboard_v1_keymap(keyboard_, XKB_KEYMAP_FORMAT_TEXT_V1, fd, std::uint32_t(size));
        close(fd);
        if (wl_display_roundtrip(display_) < 0) giveUp("the compositor refused the keyboard");
    }

    void key(int vk, bool down) {
        const int code = inputCode(vk);
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        const auto time = std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        zwp_virtual_keyboard_v1_key(keyboard_, time, std::uint32_t(code),
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state_update_key(state_, xkb_keycode_t(code + 8), down ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                                          xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
        if (wl_display_roundtrip(display_) < 0) giveUp("the connection to the compositor broke");
    }

private:
    wl_display* display_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

VirtualKeyboard& keyboard() {
    static VirtualKeyboard made;
    return made;
}

class WaylandDesktop : public Desktop {
public:
    WaylandDesktop() {
        keyboard();
        linuxBackend();
    }

    Platform& platform() override { return linuxBackend(); }
    bool pumpUntil(const std::function<bool()>& done) override { return pumpLinuxUntil(done); }

    // A Wayland window is mapped, and can get the focus, once it has shown a
    // frame: each window draws one through a context of its own, as the
    // program does. The contexts stay for the run, and the last one made
    // stays current, as the program's does while it runs.
    void bringToFront(WindowHandle window) override {
        Platform& p = linuxBackend();
        const DeviceContext dc = p.getDC(window);
        PixelFormatDescriptor pfd;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.cColorBits = 24;
        const int format = p.choosePixelFormat(dc, pfd);
        const RenderContext context = format != 0 && p.setPixelFormat(dc, format, pfd) ? p.createContext(dc) : 0;
        if (context == 0 || !p.makeCurrent(dc, context) || !p.swapBuffers(dc))
            std::fprintf(stderr, "window %llu did not show its first frame\n", static_cast<unsigned long long>(window));
        p.releaseDC(window, dc);
    }

    void key(int vk, bool down) override { keyboard().key(vk, down); }
    // The client repeats a held key itself, at the rate the compositor
    // gives, where the key map says the key repeats.
    const char* cannotRepeat(int vk) override {
        const bool modifier = vk == VK_LSHIFT || vk == VK_RSHIFT || vk == VK_LCONTROL || vk == VK_RCONTROL ||
                              vk == VK_LMENU || vk == VK_RMENU;
        return modifier ? "SDL repeats on Wayland only the keys that the key map says repeat, and no key map says "
                          "so of a modifier"
                        : nullptr;
    }
    void repeatKey(int) override {}

    const char* cannotPlace() override { return "a Wayland compositor places every window itself"; }
    const char* framesUnknown() override {
        return "a Wayland client is told nothing of the frame round its window (if the compositor draws one)";
    }
    const char* cannotMinimise() override {
        return "a Wayland client is never told that it is minimised (and sway has no minimise)";
    }
    void minimiseFromOutside(WindowHandle) override {}
    void restoreFromOutside(WindowHandle) override {}
    // Another workspace, empty: the keyboard's focus leaves the window.
    void focusElsewhere(WindowHandle) override { sway("workspace contract-elsewhere"); }
    void focusBack(WindowHandle window) override { sway(criteria(window) + " focus"); }
    void closeBox(WindowHandle window) override { sway(criteria(window) + " kill"); }

private:
    static std::string criteria(WindowHandle window) { return "'[title=\"^" + titles()[window] + "$\"]'"; }
    static void sway(const std::string& command) {
        const std::string said = run("swaymsg " + command + " 2>&1");
        if (said.find("rror") != std::string::npos) std::fprintf(stderr, "swaymsg %s: %s\n", command.c_str(), said.c_str());
    }
};

}  // namespace

std::unique_ptr<Desktop> makeDesktop() { return std::make_unique<WaylandDesktop>(); }

}  // namespace contract
