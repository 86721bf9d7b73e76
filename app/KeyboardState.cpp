#include "app/KeyboardState.h"

#include <utility>

#include "platform/Platform.h"

namespace {
constexpr std::uint8_t KEY_DOWN_BIT = 0x80;

// The keys held at any key-down since the last snapshot. Kept outside the
// object, which the first frame creates; a key can only go down once the
// window is shown, before that frame.
std::uint8_t heldAtPresses[256] = {};
}  // namespace

void KeyboardState::keyWentDown(int vk) {
    std::uint8_t table[256] = {};
    platform::current().getKeyboardState(table);
    for (int k = 0; k < 256; ++k) heldAtPresses[k] |= table[k] & KEY_DOWN_BIT;
    heldAtPresses[vk & 0xFF] |= KEY_DOWN_BIT;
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
        current[k] |= heldAtPresses[k];
        heldAtPresses[k] = 0;
    }
}

bool KeyboardState::keyDown(int vk) const {
    return (current[vk & 0xFF] & KEY_DOWN_BIT) != 0;
}

bool KeyboardState::keyPressed(int vk) const {
    return (current[vk & 0xFF] & KEY_DOWN_BIT) != 0 && (previous[vk & 0xFF] & KEY_DOWN_BIT) == 0;
}
