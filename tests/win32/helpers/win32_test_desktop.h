#pragma once
// What the Win32 backend's tests ask of the desktop directly, past the seam:
// real input, the foreground window, and whether a class or window exists.
// The tests include this header, not <windows.h>, whose macros would
// replace the seam's constants.

#include <cstdint>
#include <vector>

namespace win32test {

// Makes the window the foreground window and waits until the desktop says
// it is and, under Wine, until the window manager has focused it once since
// it was last shown (so that no late hand-over takes the foreground back
// afterwards). False when it never became so.
bool bringToFront(std::uintptr_t window);

// One key event as the keyboard makes it (SendInput, with the key's scan
// code, and the extended-key flag where the key has one).
void sendKey(int vk, bool down);

bool classRegistered(const char* className);
bool windowOfClassExists(const char* className);

// The screen rectangle of the window's client area.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
ScreenRect clientOnScreen(std::uintptr_t window);

}  // namespace win32test

namespace win32test {

// Waits up to the given time for a message or input to arrive for the
// thread. False when none came.
bool waitForMessages(int milliseconds);

}  // namespace win32test

namespace win32test {

// Watches, through a CBT hook on this thread, the window-menu requests
// (SC_KEYMENU) that reach the system's default handling, and stops each
// there, so that no menu loop begins. The character of each request (0 for
// Alt alone) is kept until the watch ends.
void watchMenuRequests(bool on);
std::vector<std::intptr_t> menuRequests();

}  // namespace win32test
