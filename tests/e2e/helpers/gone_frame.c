/* Preloaded into the program by the end-to-end tests (LD_PRELOAD): the first
 * time SDL asks for its window's parent (XQueryTree, as it does for every
 * ConfigureNotify to learn where the window manager's frame has put the
 * window), the parent it is told of is a window of another client that has
 * just been destroyed. So it goes when the window manager drops its frame
 * between SDL's question and SDL's next request on that frame, as it does
 * when the program's window goes at the close. */
#define _GNU_SOURCE
#include <X11/Xlib.h>

#include "called_from_sdl.h"

static int told;

Status XQueryTree(Display* display, Window window, Window* root, Window* parent, Window** children,
                  unsigned int* count) {
    Status (*real)(Display*, Window, Window*, Window*, Window**, unsigned int*) =
        (Status(*)(Display*, Window, Window*, Window*, Window**, unsigned int*))dlsym(RTLD_NEXT, "XQueryTree");
    const int fromSdl = calledFromSdl();
    const Status status = real(display, window, root, parent, children, count);
    if (status == 0 || told || !fromSdl) return status;
    told = 1;
    Display* other = XOpenDisplay(DisplayString(display));
    if (other == NULL) return status;
    const Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(other, gone);
    XSync(other, False);
    XCloseDisplay(other);
    *parent = gone;
    return status;
}
