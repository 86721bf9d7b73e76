/* Preloaded into the program by the end-to-end tests (LD_PRELOAD): the
 * process that SDL forks to show a message box stops itself at once, before
 * it has done anything, as one does that waits for events of a box it never
 * put on the screen. Other forks (D-Bus starting its session bus) go on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

pid_t fork(void) {
    pid_t (*real)(void) = (pid_t(*)(void))dlsym(RTLD_NEXT, "fork");
    Dl_info caller;
    const int fromSdl = dladdr(__builtin_return_address(0), &caller) != 0 && caller.dli_fname != NULL &&
                        strstr(caller.dli_fname, "libSDL2") != NULL;
    const pid_t pid = real();
    if (pid == 0 && fromSdl) raise(SIGSTOP);
    return pid;
}
