#include "app/KeyboardState.h"

#include <utility>

#include "platform/Platform.h"

namespace {
constexpr std::uint8_t KEY_DOWN_BIT = 0x80;
}

KeyboardState& KeyboardState::instance() {
    static KeyboardState state;
    return state;
}

void KeyboardState::update() {
    // The buffers are never copied; the older one takes the new snapshot.
    std::swap(current, previous);
    platform::current().getKeyboardState(current);
}

bool KeyboardState::keyDown(int vk) const {
    return (current[vk & 0xFF] & KEY_DOWN_BIT) != 0;
}

bool KeyboardState::keyPressed(int vk) const {
    return (current[vk & 0xFF] & KEY_DOWN_BIT) != 0 && (previous[vk & 0xFF] & KEY_DOWN_BIT) == 0;
}
