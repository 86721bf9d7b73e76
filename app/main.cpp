// Process entry: connects the real platform and runs the program.

#include <cstdio>
#include <new>

// The process's inheritance is settled here, before the platform exists:
// the standard descriptors must be open before the first file or connection
// is, and the children's signal before the first child. (Broken pipes are
// the Linux backend's own business: it ignores SIGPIPE when it starts.)
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/Application.h"
#include "platform/Platform.h"

namespace {

// What the starter may have left the process: closed standard streams, and
// signal dispositions that are inherited through exec.
void settleProcess() {
    // A closed descriptor 0, 1 or 2 would go to the next file opened, the X
    // connection among them, and an error line meant for the terminal would
    // then be written into the X protocol stream.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
    // Ignored, SIGCHLD makes the system reap children itself, and waiting for
    // the message box's process would fail as if the box had.
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &action, nullptr);
}

}  // namespace

int main() {
    settleProcess();
#ifdef __GLIBC__
    // Large blocks (a software renderer's window buffers, many megabytes at
    // full screen) always come straight from the system and go back to it
    // when freed. By default glibc raises this threshold to the size of the
    // first such block freed, and later ones stay in the heap: a window back
    // from full screen would keep the full-screen buffers' memory for good.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    platform::Platform* backend = nullptr;
    const char* reason = nullptr;
    try {
        backend = platform::createSdlPlatform();
        platform::install(backend);
        if (!backend->initialize(&reason)) {
            // No window system for the program: the terminal has the reason first.
            std::fprintf(stderr, "Tarnwick: %s\n", reason != nullptr ? reason : "no window system is reachable.");
            std::fflush(stderr);
            // Where a box can still be shown (the backend knows), it says the same.
            char text[1024];
            std::snprintf(text, sizeof text, "Application initialization failed!\n\n%s",
                          reason != nullptr ? reason : "No window system is reachable.");
            backend->messageBox(0, text, "Error", platform::MB_OK | platform::MB_ICONERROR);
            return 1;
        }
    } catch (const std::bad_alloc&) {
        // Before the window system is reached no box can be shown.
        std::fprintf(stderr, "Tarnwick: Out of memory.\n");
        return 1;
    }

    // Ctrl+C in the terminal and a termination request close the window
    // like any other close, so the run ends through the normal shut-down.
    backend->setInterruptHandler(requestClose);

    const int exitCode = runApplication(platform::SW_SHOWNORMAL);

    backend->shutdown();
    return exitCode;
}
