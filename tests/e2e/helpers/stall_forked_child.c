/* Preloaded into the program by the end-to-end tests (LD_PRELOAD): the
 * process that SDL forks to show a message box stops itself at once, before
 * it has done anything, as one does that waits for events of a box it never
 * put on the screen. Other forks (D-Bus starting its session bus) go on.
 * The fork is SDL's when SDL called it. */
#define _GNU_SOURCE
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include "called_from_sdl.h"

pid_t fork(void) {
    pid_t (*real)(void) = (pid_t(*)(void))dlsym(RTLD_NEXT, "fork");
    const int fromSdl = calledFromSdl();
    const pid_t pid = real();
    if (pid == 0 && fromSdl) raise(SIGSTOP);
    return pid;
}
