#pragma once
// Per-frame snapshots of the key table, indexed by Windows virtual-key code,
// bit 7 set for a held key. The current and the previous snapshot let a key be
// tested for being held or for having just gone down.

#include <cstdint>

class KeyboardState {
public:
    // The single object, created (both snapshots clear) on first use.
    static KeyboardState& instance();

    // Exchanges the snapshots and takes a new one into the older buffer.
    // Called once per frame, after all pending messages are dispatched.
    void update();

    // Held in the current snapshot.
    bool keyDown(int vk) const;
    // Held in the current snapshot and not in the previous one.
    bool keyPressed(int vk) const;

    KeyboardState(const KeyboardState&) = delete;
    KeyboardState& operator=(const KeyboardState&) = delete;

private:
    KeyboardState() = default;

    std::uint8_t bufferA[256] = {};
    std::uint8_t bufferB[256] = {};
    std::uint8_t* current = bufferA;
    std::uint8_t* previous = bufferB;
};
