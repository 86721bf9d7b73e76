/* Counts the X bells rung on the display (XkbBellNotify events), as Wine
 * rings one for a message beep: count_bells FILE writes "ready" to FILE once
 * it listens, then a line "bell" for each bell, until it is ended;
 * count_bells --ring rings one bell itself and exits (a check that the
 * listener hears). Built by the test that runs it: cc count_bells.c -lX11 */
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: count_bells FILE | --ring\n");
        return 2;
    }
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    Display* display = XkbOpenDisplay(NULL, &event, &error, &major, &minor, NULL);
    if (display == NULL || !XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) {
        fprintf(stderr, "count_bells: no display with the keyboard extension\n");
        return 1;
    }
    if (strcmp(argv[1], "--ring") == 0) {
        XkbBell(display, None, 0, None);
        XSync(display, False);
        XCloseDisplay(display);
        return 0;
    }
    FILE* out = fopen(argv[1], "w");
    if (out == NULL) return 1;
    XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(display, False);
    fprintf(out, "ready\n");
    fflush(out);
    for (;;) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == event && ((XkbAnyEvent*)&e)->xkb_type == XkbBellNotify) {
            fprintf(out, "bell\n");
            fflush(out);
        }
    }
}
