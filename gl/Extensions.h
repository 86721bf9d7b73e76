#pragma once
// Extension tests and the swap interval.

#include "platform/ExtensionNames.h"

// True when the current context's GL extension names or the window system's
// extension names contain `name` as a whole blank-separated word. Both
// strings are asked for at the first test and kept; one the driver did not
// give (null) is asked for again at the next test.
bool isExtensionSupported(const char* name);

// Sets the swap interval (1: wait for the vertical blank) when the window
// system offers swap control, and records it in AppState::vsyncEnabled. The
// entry point is looked up once per process; without it nothing changes.
void setVerticalSync(bool enabled);

// The whole-word search in a list of extension names (platform/ExtensionNames.h).
using platform::extensionListContains;

// Forgets the cached strings and the swap-interval look-up, as at process
// start. For tests, which run several start-ups in one process.
void resetExtensionCaches();
