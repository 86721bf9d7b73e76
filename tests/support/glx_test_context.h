#pragma once
// A GL context for tests that need the real driver but no window of the
// program: an off-screen GLX pbuffer (or, where the server offers none, an
// unmapped window) on the display named by $DISPLAY, made current on the
// calling thread.
//
// Only tests use this. It lives in platform/ because it is the one place that
// may speak to X11 and GLX directly.

// Creates the drawable and a compatibility-profile context and makes them
// current. Returns false (and holds nothing) when no display or no usable
// visual is reachable. Calling it while a test context exists replaces it.
bool createOffscreenTestContext(int width = 256, int height = 256);

// Makes no context current and releases the context and the drawable. The
// display connection stays open for the rest of the process (closing it
// would unload the GL driver, hiding the driver's own allocations from leak
// checkers' suppressions). Harmless when nothing is held.
void destroyOffscreenTestContext();
