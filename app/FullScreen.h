#pragma once

#include "platform/Platform.h"

// Switches the main window between its centred window and a borderless,
// topmost, screen-sized window (the display mode is never changed), and
// rebuilds the camera's projection for the new client area.
void toggleFullScreen();

// The camera's projection for the present client area; an empty one (a
// minimised window) keeps the projection it has.
void fitProjectionToClientArea();

// The screen's size as the program knows it: read at start-up and at each
// switch, or told by a display change.
void rememberScreen(int width, int height);

// The outer rectangle the program itself gave the window: its centred place,
// which follows the screen. Any other place is the user's.
void rememberOwnPlace(const platform::Rect& outer);

// A new screen size (WM_DISPLAYCHANGE's, not asked for again). Full screen
// covers the new screen; the window, or the one kept for leaving full
// screen, takes its centred place on it unless the user placed it and it
// still lies wholly on the screen. A minimised window is fitted at its
// restore.
void followDisplayChange(int width, int height);

// At the restore from minimised: full screen covers the screen as it is now,
// and a change made while minimised is applied.
void followScreenAtRestore();

// Applies the screen as the program knows it now (see followDisplayChange).
void fitWindowToScreen();

// The full-screen window covers exactly the screen as the program knows it.
void coverScreen();
