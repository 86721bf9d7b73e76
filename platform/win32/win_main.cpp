// Process entry on Windows: connects the Win32 backend and runs the program
// with the show command the program was started with.

#include <cstdio>
#include <new>

#include "app/Application.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_api.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
    (void)instance;
    (void)previousInstance;
    (void)commandLine;  // the program takes no command line

    platform::Platform* backend = nullptr;
    const char* reason = nullptr;
    try {
        backend = platform::createWin32Platform();
        platform::install(backend);
        if (!backend->initialize(&reason)) {
            MessageBoxA(nullptr, reason != nullptr ? reason : "No desktop is reachable.", "Error",
                        MB_OK | MB_ICONERROR);
            return 1;
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Tarnwick: Out of memory.\n");
        MessageBoxA(nullptr, "Out of memory.", "Error", MB_OK | MB_ICONERROR);
        return 1;
    }
    backend->setInterruptHandler(requestClose);

    const int exitCode = runApplication(showCommand);

    // The backend stays for the global objects' destructors, as on Linux.
    backend->shutdown();
    return exitCode;
}
