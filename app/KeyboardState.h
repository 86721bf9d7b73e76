#pragma once
// Per-frame snapshots of the key table, indexed by Windows virtual-key code,
// bit 7 set for a held key. The current and the previous snapshot let a key be
// tested for being held or for having just gone down.
//
// A key pressed and released again between two snapshots (a quick tap, a key
// sent by a remote desktop or a test tool, or any key at a low frame rate)
// still counts: the snapshot after it shows it down, so it is pressed once in
// that frame, and it is up in the next. The keys held when it went down
// (Alt, for Alt+Enter) are shown with it. Likewise a key released and
// pressed again between two snapshots is pressed in the second, and so is a
// key tapped in each of two frames in a row (the first snapshot shows it down
// though it is up by then), unless the
// press says the key was already down (a key held through a loss of the
// focus, reported released when it went and held when it came back).
//
// Keys the system took are not the program's: a menu loop or a move or size
// loop of DefWindowProc takes the key messages out of the queue itself, and
// the key table follows them (the Escape that closes the window menu, the
// Enter that ends a keyboard move); a minimised window draws no frames,
// while an active one still gets the keys typed. At the end of such a
// stretch the table as it stands becomes the previous snapshot and the
// presses from before it are forgotten, so nothing from the stretch is a
// press in the next frame; keys that reach the window procedure after it
// count as ever. A loop that took no key (Alt with a letter, which the
// system closes again at once) leaves the snapshots as they are.

#include <cstdint>

class KeyboardState {
public:
    // The single object, created (both snapshots clear) on first use.
    static KeyboardState& instance();

    // Exchanges the snapshots and takes a new one into the older buffer:
    // the key table, with the keys held at each key-down since the last
    // snapshot added. Called once per frame, after all pending messages are
    // dispatched.
    void update();

    // Called by the window procedure for each key-down message it receives
    // (the key table already shows that key down), with the message's
    // previous-state bit. Keeps what is held at that moment for the next
    // snapshot.
    static void keyWentDown(int vk, bool wasDown);
    // Called by the window procedure for each key-up message.
    static void keyWentUp(int vk);

    // The system's modal loop begins (WM_ENTERMENULOOP, WM_ENTERSIZEMOVE,
    // or DefWindowProc is handed a command that runs one) and ends
    // (WM_EXITMENULOOP, WM_EXITSIZEMOVE, DefWindowProc's return). Loops
    // nest (the menu's loop inside its command); at the end of the
    // outermost, unless the key table is as it was at its beginning,
    // forgetPresses().
    static void systemLoopBegins();
    static void systemLoopEnded();
    // The key table as it stands becomes the previous snapshot, and what
    // went down or up before now is forgotten (at the restore from
    // minimised, and at the end of a modal loop).
    static void forgetPresses();
    // At activation: a key the table shows held that is not down on the
    // keyboard (released while another window had the focus, its release
    // sent there) is cleared from the table.
    static void releaseKeysUpOnTheKeyboard();

    // Held in the current snapshot.
    bool keyDown(int vk) const;
    // Held in the current snapshot and not in the previous one, or pressed
    // again since it.
    bool keyPressed(int vk) const;

    KeyboardState(const KeyboardState&) = delete;
    KeyboardState& operator=(const KeyboardState&) = delete;

private:
    KeyboardState() = default;

    std::uint8_t bufferA[256] = {};
    std::uint8_t bufferB[256] = {};
    std::uint8_t* current = bufferA;
    std::uint8_t* previous = bufferB;
    bool pressedAgain[256] = {};  // released and pressed again before the current snapshot
};
