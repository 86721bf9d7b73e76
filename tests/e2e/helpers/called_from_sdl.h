/* For the preloaded helpers: whether the function that called the caller
 * (the helper's own replacement of a library function) was called from SDL.
 * A sanitizer's runtime may stand between. */
#pragma once
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <string.h>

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
