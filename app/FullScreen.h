#pragma once

// Switches the main window between its centred window and a borderless,
// topmost, screen-sized window (the display mode is never changed), and
// rebuilds the camera's projection for the new client area.
void toggleFullScreen();
