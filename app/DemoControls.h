#pragma once
// The key bindings: one-shot commands and driving the ball, tested once per
// frame against the keyboard snapshots.

// Esc, Alt+Enter, H and V.
void processCommandKeys();

// Sets the ball's speed, rolling and turning from the movement keys, keeps it
// on the floor, advances it and makes the camera trail it.
void driveBall(float seconds);

// The speed unchanged, or 0 when this frame's step would take the ball's
// centre to the floor's edge (492 units along x or z) or beyond.
float limitSpeedToFloor(float speed, float seconds);
