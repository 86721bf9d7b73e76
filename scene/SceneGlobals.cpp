#include "scene/SceneGlobals.h"

#include "gl/gl_font.h"
#include "scene/Actor.h"
#include "scene/FollowCamera.h"

// Defined together so that static initialisation constructs them in this
// order: the font, the camera, the ball.
BitmapFont g_font;
FollowCamera g_camera;
Actor g_ball;
