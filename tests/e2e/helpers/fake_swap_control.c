/* A stand-in for a driver's swap control, preloaded into the program by the
 * end-to-end tests (LD_PRELOAD), since a virtual X server offers none:
 *   TARNWICK_FAKE_SWAP_CONTROL=EXT  GLX_EXT_swap_control: any interval
 *   TARNWICK_FAKE_SWAP_CONTROL=SGI  GLX_SGI_swap_control only: 0 is refused
 *                                   (GLX_BAD_VALUE), as that extension does
 * The name is added to the window-system extension string and the entry
 * point handed out; swaps are not actually paced. Everything else goes to
 * the real library. */
#define _GNU_SOURCE
#include <GL/glx.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char* kind(void) {
    const char* value = getenv("TARNWICK_FAKE_SWAP_CONTROL");
    return value != NULL ? value : "";
}

static void fakeSwapIntervalEXT(Display* display, GLXDrawable drawable, int interval) {
    (void)display;
    (void)drawable;
    (void)interval;
}

static int fakeSwapIntervalSGI(int interval) { return interval > 0 ? 0 : GLX_BAD_VALUE; }

const char* glXQueryExtensionsString(Display* display, int screen) {
    static char extended[8192];
    const char* (*real)(Display*, int) = (const char* (*)(Display*, int))dlsym(RTLD_NEXT, "glXQueryExtensionsString");
    const char* names = real != NULL ? real(display, screen) : "";
    const char* added = strcmp(kind(), "EXT") == 0 ? "GLX_EXT_swap_control" :
                        strcmp(kind(), "SGI") == 0 ? "GLX_SGI_swap_control" : NULL;
    if (added == NULL || names == NULL) return names;
    snprintf(extended, sizeof extended, "%s %s ", names, added);
    return extended;
}

static __GLXextFuncPtr lookUp(const char* symbol, const GLubyte* name) {
    if (strcmp(kind(), "EXT") == 0 && strcmp((const char*)name, "glXSwapIntervalEXT") == 0)
        return (__GLXextFuncPtr)fakeSwapIntervalEXT;
    if (strcmp(kind(), "SGI") == 0 && strcmp((const char*)name, "glXSwapIntervalSGI") == 0)
        return (__GLXextFuncPtr)fakeSwapIntervalSGI;
    if (strncmp((const char*)name, "glXSwapInterval", 15) == 0) return NULL;
    __GLXextFuncPtr (*real)(const GLubyte*) = (__GLXextFuncPtr(*)(const GLubyte*))dlsym(RTLD_NEXT, symbol);
    return real != NULL ? real(name) : NULL;
}

__GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) { return lookUp("glXGetProcAddressARB", name); }
__GLXextFuncPtr glXGetProcAddress(const GLubyte* name) { return lookUp("glXGetProcAddress", name); }
