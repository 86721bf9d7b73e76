// Process entry: connects the real platform and runs the program.

#include <cstdio>

#include "app/Application.h"
#include "platform/Platform.h"

int main() {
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
