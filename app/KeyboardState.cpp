#include "app/KeyboardState.h"

#include <utility>

#include "platform/Platform.h"

namespace {
constexpr std::uint8_t KEY_DOWN_BIT = 0x80;

// The keys held at any key-down since the last snapshot. Kept outside the
// object, which the first frame creates; a key can only go down once the
// window is shown, before that frame.
std::uint8_t heldAtPresses[256] = {};
// Keys released since the last snapshot (or up, though the last snapshot
// shows them down), and keys pressed again after such a release.
bool releasedSinceSnapshot[256] = {};
bool pressedAgainSinceSnapshot[256] = {};

// The key table as the outermost of the modal loops in progress found it
// (a menu loop runs inside the command that opened the menu).
std::uint8_t tableAtLoopStart[256] = {};
int loopDepth = 0;

// Shift, Ctrl and Alt come under their generic code; the table also keeps
// each side. Gives the sides of a generic code (none for any other key).
int sidesOf(int vk, int sides[2]) {
    switch (vk) {
    case platform::VK_SHIFT: sides[0] = platform::VK_LSHIFT, sides[1] = platform::VK_RSHIFT; return 2;
    case platform::VK_CONTROL: sides[0] = platform::VK_LCONTROL, sides[1] = platform::VK_RCONTROL; return 2;
    case platform::VK_MENU: sides[0] = platform::VK_LMENU, sides[1] = platform::VK_RMENU; return 2;
    default: return 0;
    }
}
}  // namespace

void KeyboardState::keyWentDown(int vk, bool wasDown) {
    std::uint8_t table[256] = {};
    platform::current().getKeyboardState(table);
    for (int k = 0; k < 256; ++k) heldAtPresses[k] |= table[k] & KEY_DOWN_BIT;
    vk &= 0xFF;
    heldAtPresses[vk] |= KEY_DOWN_BIT;
    if (wasDown) return;
    if (releasedSinceSnapshot[vk]) pressedAgainSinceSnapshot[vk] = true;
    // The side that went down is one the table shows down.
    int sides[2];
    for (int i = 0, n = sidesOf(vk, sides); i < n; ++i) {
        if ((table[sides[i]] & KEY_DOWN_BIT) != 0 && releasedSinceSnapshot[sides[i]])
            pressedAgainSinceSnapshot[sides[i]] = true;
    }
}

void KeyboardState::keyWentUp(int vk) {
    vk &= 0xFF;
    releasedSinceSnapshot[vk] = true;
    // The side that went up is one the table shows up.
    std::uint8_t table[256] = {};
    platform::current().getKeyboardState(table);
    int sides[2];
    for (int i = 0, n = sidesOf(vk, sides); i < n; ++i) {
        if ((table[sides[i]] & KEY_DOWN_BIT) == 0) releasedSinceSnapshot[sides[i]] = true;
    }
}

void KeyboardState::systemLoopBegins() {
    std::uint8_t table[256] = {};
    platform::current().getKeyboardState(table);
    if (loopDepth++ > 0) return;
    for (int k = 0; k < 256; ++k) tableAtLoopStart[k] = table[k] & KEY_DOWN_BIT;
}

void KeyboardState::systemLoopEnded() {
    std::uint8_t table[256] = {};
    platform::current().getKeyboardState(table);
    // An end without a beginning forgets, whatever the table.
    const bool begun = loopDepth > 0;
    if (begun && --loopDepth > 0) return;
    bool unchanged = begun;
    for (int k = 0; unchanged && k < 256; ++k) unchanged = (table[k] & KEY_DOWN_BIT) == tableAtLoopStart[k];
    // No key went down or up inside the loop: it took none.
    if (!unchanged) forgetPresses();
}

void KeyboardState::forgetPresses() {
    KeyboardState& state = instance();
    // The next snapshot swaps this buffer in as the previous one.
    platform::current().getKeyboardState(state.current);
    for (int k = 0; k < 256; ++k) {
        state.current[k] &= KEY_DOWN_BIT;
        state.pressedAgain[k] = false;
        heldAtPresses[k] = 0;
        releasedSinceSnapshot[k] = false;
        pressedAgainSinceSnapshot[k] = false;
    }
}

void KeyboardState::releaseKeysUpOnTheKeyboard() {
    platform::Platform& system = platform::current();
    std::uint8_t table[256] = {};
    if (!system.getKeyboardState(table)) return;
    bool changed = false;
    for (int k = 1; k < 256; ++k) {
        if ((table[k] & KEY_DOWN_BIT) == 0 || system.keyPhysicallyDown(k)) continue;
        table[k] &= std::uint8_t(~KEY_DOWN_BIT);
        // Up now: if it goes down again before the next snapshot, that is
        // a fresh press, though the last snapshot shows it held.
        releasedSinceSnapshot[k] = true;
        changed = true;
    }
    if (changed) system.setKeyboardState(table);
}

KeyboardState& KeyboardState::instance() {
    static KeyboardState state;
    return state;
}

void KeyboardState::update() {
    // The buffers are never copied; the older one takes the new snapshot.
    std::swap(current, previous);
    platform::current().getKeyboardState(current);
    for (int k = 0; k < 256; ++k) {
        const bool heldNow = (current[k] & KEY_DOWN_BIT) != 0;
        current[k] |= heldAtPresses[k];
        pressedAgain[k] = pressedAgainSinceSnapshot[k];
        pressedAgainSinceSnapshot[k] = false;
        // A key this snapshot shows down only because it went down (or was
        // held) at a key-down since the last one is up already: its next
        // fresh press is a press, though this snapshot shows it down.
        releasedSinceSnapshot[k] = !heldNow && (heldAtPresses[k] & KEY_DOWN_BIT) != 0;
        heldAtPresses[k] = 0;
    }
}

bool KeyboardState::keyDown(int vk) const {
    return (current[vk & 0xFF] & KEY_DOWN_BIT) != 0;
}

bool KeyboardState::keyPressed(int vk) const {
    return (current[vk & 0xFF] & KEY_DOWN_BIT) != 0 &&
           ((previous[vk & 0xFF] & KEY_DOWN_BIT) == 0 || pressedAgain[vk & 0xFF]);
}
