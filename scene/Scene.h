#pragma once
// The scene: its OpenGL objects, each frame's drawing, and their release.

// Builds the scene's objects; throws std::runtime_error on failure.
void initScene();
// Draws one frame into the current context.
void renderFrame();
// Releases what initScene made; safe after a partial set-up and twice.
void releaseScene();
