#pragma once
// The scene's global objects, constructed during static initialisation in
// this order (font, camera, ball) and living for the whole process.

class BitmapFont;
class FollowCamera;
class Actor;

extern BitmapFont g_font;
extern FollowCamera g_camera;
extern Actor g_ball;
