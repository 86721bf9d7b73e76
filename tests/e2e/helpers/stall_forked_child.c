/* Preloaded into the program by the end-to-end tests (LD_PRELOAD): the
 * process that SDL forks to show a message box stops itself at once, before
 * it has done anything, as one does that waits for events of a box it never
 * put on the screen. Other forks (D-Bus starting its session bus) go on.
 * The fork is SDL's when SDL called it (a sanitizer's own fork may stand
 * between). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static int calledFromSdl(void) {
    void* frames[16];
    const int count = backtrace(frames, 16);
    Dl_info self;
    if (dladdr((void*)calledFromSdl, &self) == 0) return 0;
    for (int i = 1; i < count; ++i) {
        Dl_info caller;
        if (dladdr(frames[i], &caller) == 0 || caller.dli_fname == NULL) return 0;
        if (caller.dli_fbase == self.dli_fbase || strstr(caller.dli_fname, "libasan") != NULL) continue;
        return strstr(caller.dli_fname, "libSDL2") != NULL;
    }
    return 0;
}

pid_t fork(void) {
    pid_t (*real)(void) = (pid_t(*)(void))dlsym(RTLD_NEXT, "fork");
    const int fromSdl = calledFromSdl();
    const pid_t pid = real();
    if (pid == 0 && fromSdl) raise(SIGSTOP);
    return pid;
}
