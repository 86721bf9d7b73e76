/* Preloaded into the program by the end-to-end tests (LD_PRELOAD): the
 * program's requests to the window manager to activate its window
 * (_NET_ACTIVE_WINDOW, which SDL sends when the window is raised) go
 * nowhere, as a window manager that prevents focus stealing refuses them.
 * With the window manager giving new windows no focus, the window is mapped
 * without it. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>

Status XSendEvent(Display* display, Window window, Bool propagate, long mask, XEvent* event) {
    Status (*real)(Display*, Window, Bool, long, XEvent*) =
        (Status(*)(Display*, Window, Bool, long, XEvent*))dlsym(RTLD_NEXT, "XSendEvent");
    if (event != NULL && event->type == ClientMessage &&
        event->xclient.message_type == XInternAtom(display, "_NET_ACTIVE_WINDOW", True))
        return 1;
    return real(display, window, propagate, mask, event);
}
