// Process entry: connects the real platform and runs the program.

#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/Application.h"
#include "platform/Platform.h"

int main() {
#ifdef __GLIBC__
    // Large blocks (a software renderer's window buffers, many megabytes at
    // full screen) always come straight from the system and go back to it
    // when freed. By default glibc raises this threshold to the size of the
    // first such block freed, and later ones stay in the heap: a window back
    // from full screen would keep the full-screen buffers' memory for good.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    platform::Platform* backend = platform::createSdlPlatform();
    platform::install(backend);

    const char* reason = nullptr;
    if (!backend->initialize(&reason)) {
        // No window system, so no box: the terminal is the only place left.
        std::fprintf(stderr, "Tarnwick: %s\n", reason != nullptr ? reason : "no window system is reachable.");
        return 1;
    }

    // Ctrl+C in the terminal and a termination request close the window
    // like any other close, so the run ends through the normal shut-down.
    backend->setInterruptHandler(requestClose);

    const int exitCode = runApplication(platform::SW_SHOWNORMAL);

    backend->shutdown();
    return exitCode;
}
