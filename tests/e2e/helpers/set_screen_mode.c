/* Changes the resolution of a virtual X server: set_screen_mode WIDTH HEIGHT.
 *
 * Adds a mode of that size to the first output, shows it on the output's
 * CRTC and sizes the screen to it, in one connection: a mode made with
 * `xrandr --newmode` belongs to that xrandr process and is gone when it
 * exits, before a second one could add it to the output. Exits 0 once the
 * server reports the new size. */
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const int width = atoi(argv[1]);
    const int height = atoi(argv[2]);
    Display* display = XOpenDisplay(NULL);
    if (display == NULL || width <= 0 || height <= 0) {
        fprintf(stderr, "set_screen_mode: no display or a bad size\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XSetCloseDownMode(display, RetainPermanent);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    if (resources == NULL || resources->noutput < 1 || resources->ncrtc < 1) {
        fprintf(stderr, "set_screen_mode: the server has no output to change\n");
        return 1;
    }
    const RROutput output = resources->outputs[0];
    XRROutputInfo* outputInfo = XRRGetOutputInfo(display, resources, output);
    const RRCrtc crtc = outputInfo->crtc != 0 ? outputInfo->crtc : resources->crtcs[0];

    char name[32];
    snprintf(name, sizeof name, "%dx%d", width, height);
    RRMode mode = 0;
    for (int i = 0; i < resources->nmode; ++i) {
        if (strcmp(resources->modes[i].name, name) == 0) mode = resources->modes[i].id;
    }
    if (mode == 0) {
        XRRModeInfo info;
        memset(&info, 0, sizeof info);
        info.width = (unsigned)width;
        info.height = (unsigned)height;
        info.hTotal = (unsigned)width + 160;
        info.vTotal = (unsigned)height + 30;
        info.dotClock = (unsigned long)info.hTotal * info.vTotal * 60;
        info.name = name;
        info.nameLength = (unsigned)strlen(name);
        mode = XRRCreateMode(display, root, &info);
        XRRAddOutputMode(display, output, mode);
    }

    /* The CRTC must fit the screen at every step: a larger screen first when
     * growing, the smaller mode first when shrinking. */
    const int oldWidth = DisplayWidth(display, DefaultScreen(display));
    const int oldHeight = DisplayHeight(display, DefaultScreen(display));
    const int mmWidth = DisplayWidthMM(display, DefaultScreen(display)) * width / (oldWidth > 0 ? oldWidth : 1);
    const int mmHeight = DisplayHeightMM(display, DefaultScreen(display)) * height / (oldHeight > 0 ? oldHeight : 1);
    if (width > oldWidth || height > oldHeight) {
        XRRSetScreenSize(display, root, width > oldWidth ? width : oldWidth, height > oldHeight ? height : oldHeight,
                         mmWidth, mmHeight);
    }
    RROutput outputs[1] = {output};
    if (XRRSetCrtcConfig(display, resources, crtc, CurrentTime, 0, 0, mode, RR_Rotate_0, outputs, 1) != RRSetConfigSuccess) {
        fprintf(stderr, "set_screen_mode: the server refused the mode %s\n", name);
        return 1;
    }
    XRRSetScreenSize(display, root, width, height, mmWidth > 0 ? mmWidth : 1, mmHeight > 0 ? mmHeight : 1);
    XSync(display, False);

    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XRRFreeOutputInfo(outputInfo);
    XRRFreeScreenResources(resources);
    XCloseDisplay(display);
    if (attributes.width != width || attributes.height != height) {
        fprintf(stderr, "set_screen_mode: the screen is %dx%d, not %s\n", attributes.width, attributes.height, name);
        return 1;
    }
    return 0;
}
