/* Prints the X server's screen saver state as its MIT-SCREEN-SAVER
 * extension reports it: "off", "on" or "disabled" (a client has suspended
 * it, as XScreenSaverSuspend does), then the idle time in milliseconds. */
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <stdio.h>

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "saver_state: cannot open display\n");
        return 1;
    }
    int event, error;
    if (!XScreenSaverQueryExtension(display, &event, &error)) {
        fprintf(stderr, "saver_state: no MIT-SCREEN-SAVER extension\n");
        return 1;
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info || !XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) {
        fprintf(stderr, "saver_state: the query failed\n");
        return 1;
    }
    const char* state = info->state == ScreenSaverOn ? "on" : info->state == ScreenSaverOff ? "off" : "disabled";
    printf("%s %lu\n", state, info->idle);
    XFree(info);
    XCloseDisplay(display);
    return 0;
}
