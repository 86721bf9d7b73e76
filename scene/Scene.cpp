#include "scene/Scene.h"

#include <GL/gl.h>

void initScene() {}

void renderFrame() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

void releaseScene() {}
