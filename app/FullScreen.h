#pragma once

// Switches the main window between its centred window and a borderless,
// topmost, screen-sized window (the display mode is never changed), and
// rebuilds the camera's projection for the new client area.
void toggleFullScreen();

// The camera's projection for the present client area; an empty one (a
// minimised window) keeps the projection it has.
void fitProjectionToClientArea();

// After the screen's resolution has changed: full screen covers the new
// screen, and a window now partly off it, or the one kept for leaving full
// screen, is given its centred place on the new screen.
void followDisplayChange();
