// SDL key events to Windows virtual-key codes.
//
// Letters and digits follow the keyboard layout, as virtual-key codes do on
// Windows (the key labelled Z on a French keyboard is 'Z'). On layouts whose
// letters are not Latin the key's position stands in, which is also what
// Windows gives there. Everything else is told by its position (scan code):
// modifiers, Enter on either block, arrows, function keys.

#include "platform/linux/sdl_platform.h"

#include <X11/keysym.h>

namespace platform {

namespace {

// PC set-1 scan codes of the keys whose sides must stay apart.
constexpr std::uint32_t SCAN_LSHIFT = 0x2A;
// Shift has one scan code per side, whereas the Control, Alt and Return values below each serve
// two keys that only the extended flag separates.
constexpr std::uint32_t SCAN_RSHIFT = 0x36;
constexpr std::uint32_t SCAN_CONTROL = 0x1D;
constexpr std::uint32_t SCAN_ALT = 0x38;
constexpr std::uint32_t SCAN_RETURN = 0x1C;

}  // namespace

// Tests run from layout to position: the keycode decides first, and the scan code is consulted
// only when it is no Latin letter or digit. translateKeyEvent drops a result whose vk is 0.
VirtualKey virtualKeyFor(const SDL_Keysym& key) {
    const SDL_Keycode sym = key.sym;
    // SDL keycodes for letters are lower case, virtual-key codes upper case: SDLK_c is 2 past
    // SDLK_a and gives 'C'.
    if (sym >= SDLK_a && sym <= SDLK_z) return model::keyFor(static_cast<int>('A' + (sym - SDLK_a)));
    // SDL's digit keycodes are the ASCII characters, so they need no offset.
    if (sym >= SDLK_0 && sym <= SDLK_9) return model::keyFor(static_cast<int>(sym));

    const SDL_Scancode sc = key.scancode;
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return model::keyFor(static_cast<int>('A' + (sc - SDL_SCANCODE_A)));
    // Reached when the top row yields something other than digits, as on a French layout: the key
    // in the position of 1 gives '&' but is still reported as '1'.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return model::keyFor(static_cast<int>('1' + (sc - SDL_SCANCODE_1)));
    // SDL numbers the position of 0 after that of 9, so it falls outside the range above.
    if (sc == SDL_SCANCODE_0) return model::keyFor('0');
    // F5 is 4 past F1 and gives 0x74.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return model::keyFor(0x70 + (sc - SDL_SCANCODE_F1));
    // Decided by position, so Num Lock makes no difference: keypad 5 gives 0x61 + 4 = 0x65. Keypad
    // 0 follows 9 in SDL's numbering and has its own case below.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return {0x61 + (sc - SDL_SCANCODE_KP_1), 0, false};

    switch (sc) {
    // The values are the virtual-key code, the scan code and the extended flag, in that order.
    case SDL_SCANCODE_RETURN: return {VK_RETURN, SCAN_RETURN, false};
    case SDL_SCANCODE_KP_ENTER: return {VK_RETURN, SCAN_RETURN, true};
    case SDL_SCANCODE_ESCAPE: return {VK_ESCAPE, 0x01, false};
    case SDL_SCANCODE_BACKSPACE: return {VK_BACK, 0x0E, false};
    case SDL_SCANCODE_TAB: return {VK_TAB, 0x0F, false};
    case SDL_SCANCODE_SPACE: return {VK_SPACE, 0x39, false};
    case SDL_SCANCODE_LEFT: return {VK_LEFT, 0x4B, true};
    case SDL_SCANCODE_UP: return {VK_UP, 0x48, true};
    case SDL_SCANCODE_RIGHT: return {VK_RIGHT, 0x4D, true};
    case SDL_SCANCODE_DOWN: return {VK_DOWN, 0x50, true};
    // Windows reports modifiers with their generic code; the side is in the
    // scan code (Shift) or the extended flag (Ctrl, Alt).
    case SDL_SCANCODE_LSHIFT: return {VK_SHIFT, SCAN_LSHIFT, false};
    case SDL_SCANCODE_RSHIFT: return {VK_SHIFT, SCAN_RSHIFT, false};
    case SDL_SCANCODE_LCTRL: return {VK_CONTROL, SCAN_CONTROL, false};
    case SDL_SCANCODE_RCTRL: return {VK_CONTROL, SCAN_CONTROL, true};
    case SDL_SCANCODE_LALT: return {VK_MENU, SCAN_ALT, false};
    case SDL_SCANCODE_RALT: return {VK_MENU, SCAN_ALT, true};  // also AltGr
    case SDL_SCANCODE_LGUI: return {0x5B, 0x5B, true};
    case SDL_SCANCODE_RGUI: return {0x5C, 0x5C, true};
    case SDL_SCANCODE_APPLICATION: return {0x5D, 0x5D, true};
    case SDL_SCANCODE_CAPSLOCK: return {0x14, 0x3A, false};
    // Num Lock and Pause share scan code 0x45 here; the virtual-key code and the extended flag
    // tell them apart.
    case SDL_SCANCODE_NUMLOCKCLEAR: return {0x90, 0x45, true};
    case SDL_SCANCODE_SCROLLLOCK: return {0x91, 0x46, false};
    case SDL_SCANCODE_PAUSE: return {0x13, 0x45, false};
    case SDL_SCANCODE_PRINTSCREEN: return {0x2C, 0x37, true};
    // Insert and Delete carry the same scan codes as keypad 0 and the keypad period below, so the
    // extended flag must stay true here and false there.
    case SDL_SCANCODE_INSERT: return {0x2D, 0x52, true};
    case SDL_SCANCODE_DELETE: return {0x2E, 0x53, true};
    case SDL_SCANCODE_HOME: return {0x24, 0x47, true};
    case SDL_SCANCODE_END: return {0x23, 0x4F, true};
    case SDL_SCANCODE_PAGEUP: return {0x21, 0x49, true};
    case SDL_SCANCODE_PAGEDOWN: return {0x22, 0x51, true};
    case SDL_SCANCODE_KP_0: return {0x60, 0x52, false};
    case SDL_SCANCODE_KP_MULTIPLY: return {0x6A, 0x37, false};
    case SDL_SCANCODE_KP_PLUS: return {0x6B, 0x4E, false};
    case SDL_SCANCODE_KP_MINUS: return {0x6D, 0x4A, false};
    case SDL_SCANCODE_KP_PERIOD: return {0x6E, 0x53, false};
    case SDL_SCANCODE_KP_DIVIDE: return {0x6F, 0x35, true};
    default: return {};
    }
}

// syncKeys uses this for keys found in the server's key map or in Xlib's queue, where there is no
// SDL event to translate. A key must get the same code and side here as in virtualKeyFor:
// otherwise syncKeys would find the posted code not held, release it, and press the other one.
VirtualKey virtualKeyForKeysym(unsigned long keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return model::keyFor(static_cast<int>('A' + (keysym - XK_a)));
    // Either case of a letter names the same key: XK_c and XK_C both give 'C'.
    if (keysym >= XK_A && keysym <= XK_Z) return model::keyFor(static_cast<int>('A' + (keysym - XK_A)));
    if (keysym >= XK_0 && keysym <= XK_9) return model::keyFor(static_cast<int>('0' + (keysym - XK_0)));
    if (keysym >= XK_F1 && keysym <= XK_F12) return model::keyFor(static_cast<int>(0x70 + (keysym - XK_F1)));
    switch (keysym) {
    case XK_Return: return {VK_RETURN, SCAN_RETURN, false};
    case XK_KP_Enter: return {VK_RETURN, SCAN_RETURN, true};
    case XK_Escape: return {VK_ESCAPE, 0x01, false};
    case XK_BackSpace: return {VK_BACK, 0x0E, false};
    case XK_Tab: return {VK_TAB, 0x0F, false};
    case XK_space: return {VK_SPACE, 0x39, false};
    case XK_Left: return {VK_LEFT, 0x4B, true};
    case XK_Up: return {VK_UP, 0x48, true};
    case XK_Right: return {VK_RIGHT, 0x4D, true};
    case XK_Down: return {VK_DOWN, 0x50, true};
    case XK_Shift_L: return {VK_SHIFT, SCAN_LSHIFT, false};
    case XK_Shift_R: return {VK_SHIFT, SCAN_RSHIFT, false};
    case XK_Control_L: return {VK_CONTROL, SCAN_CONTROL, false};
    case XK_Control_R: return {VK_CONTROL, SCAN_CONTROL, true};
    case XK_Alt_L:
    case XK_Meta_L: return {VK_MENU, SCAN_ALT, false};
    case XK_Alt_R:
    case XK_Meta_R:
    // AltGr has this keysym on layouts with a third level; it must match SDL's right Alt above.
    case XK_ISO_Level3_Shift: return {VK_MENU, SCAN_ALT, true};
    case XK_Super_L: return {0x5B, 0x5B, true};
    case XK_Super_R: return {0x5C, 0x5C, true};
    case XK_Menu: return {0x5D, 0x5D, true};
    case XK_Insert: return {0x2D, 0x52, true};
    case XK_Delete: return {0x2E, 0x53, true};
    case XK_Home: return {0x24, 0x47, true};
    case XK_End: return {0x23, 0x4F, true};
    // Prior and Next are X's names for Page Up and Page Down.
    case XK_Prior: return {0x21, 0x49, true};
    case XK_Next: return {0x22, 0x51, true};
    // The empty result has vk 0, which makes syncKeys pass over the key code.
    default: return {};
    }
}

}  // namespace platform
