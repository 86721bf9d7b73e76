#include "app/FullScreen.h"

#include "app/AppState.h"

void toggleFullScreen() { g_app.fullScreen = !g_app.fullScreen; }
