#include "app/KeyboardState.h"

#include <utility>

#include "platform/Platform.h"

namespace {
constexpr std::uint8_t KEY_DOWN_BIT = 0x80;

// The keys held at any key-down since the last snapshot. Kept outside the
// object, which the first frame creates; a key can only go down once the
// window is shown, before that frame.
std::uint8_t heldAtPresses[256] = {};
// Keys released since the last snapshot, and keys pressed again after such a
// release.
bool releasedSinceSnapshot[256] = {};
bool pressedAgainSinceSnapshot[256] = {};
}  // namespace

void KeyboardState::keyWentDown(int vk, bool wasDown) {
    std::uint8_t table[256] = {};
    platform::current().getKeyboardState(table);
    for (int k = 0; k < 256; ++k) heldAtPresses[k] |= table[k] & KEY_DOWN_BIT;
    heldAtPresses[vk & 0xFF] |= KEY_DOWN_BIT;
    if (releasedSinceSnapshot[vk & 0xFF] && !wasDown) pressedAgainSinceSnapshot[vk & 0xFF] = true;
}

void KeyboardState::keyWentUp(int vk) { releasedSinceSnapshot[vk & 0xFF] = true; }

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
        pressedAgain[k] = pressedAgainSinceSnapshot[k];
        pressedAgainSinceSnapshot[k] = false;
        releasedSinceSnapshot[k] = false;
    }
}

bool KeyboardState::keyDown(int vk) const {
    return (current[vk & 0xFF] & KEY_DOWN_BIT) != 0;
}

bool KeyboardState::keyPressed(int vk) const {
    return (current[vk & 0xFF] & KEY_DOWN_BIT) != 0 &&
           ((previous[vk & 0xFF] & KEY_DOWN_BIT) == 0 || pressedAgain[vk & 0xFF]);
}
