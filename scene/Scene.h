#pragma once
// The scene's OpenGL objects, their per-frame drawing and their release.

// Light 0's position, handed to glLightfv every frame. x, y and z follow the
// camera's z axis; w is never written and stays 0, which makes the light
// directional.
extern float lightPosition[4];

// Creates the font, the three textures, the floor's display list and the
// sphere quadric, and gives the ball and the camera their starting poses.
// Each name is stored in g_app before it is tested, so releaseScene finds
// everything that exists after a failure. Throws std::runtime_error with a
// message for the user. Needs the main context current.
void initScene();

// Rebuilds the overlay's font at a new resolution (dots per inch), after the
// window has moved to a screen of another scale. False when it cannot be
// made; the font in use and its resolution then stay as they were. Needs the
// main context current.
bool rebuildOverlayFont(int dotsPerInch);

// Draws one frame: the floor, the lit ball and the text overlay, without
// depth testing. Leaves texturing and lighting disabled and texture unit 0
// active.
void renderFrame();

// Called by renderFrame only.
void drawBall();
void drawFloor();

// Deletes what initScene created and resets each name; safe after a partial
// initScene and when called again. Needs the main context current.
void releaseScene();
