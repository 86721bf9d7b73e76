/*
 * Gives the header's extern object its storage; a second definition would break linking.
 */
#include "app/AppState.h"

AppState g_app;
