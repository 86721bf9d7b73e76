/* Keys and the pointer on KWin through its fake input protocol (offered to
 * any client when KWin runs with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1).
 * Reads commands from standard input, one a line, and answers each with
 * "ok" once KWin has had it (a round trip), or "error TEXT":
 *   key CODE          a press and a release (evdev code, decimal)
 *   down CODE / up CODE
 *   motion X Y        the pointer to X,Y (logical)
 *   button CODE       a press and a release (evdev code, decimal)
 * Prints "ready" once bound. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static struct org_kde_kwin_fake_input* fake;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void globalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data; (void)registry; (void)name;
}

static const struct wl_registry_listener registryListener = {global, globalRemove};

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kwin_fake_input: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, NULL);
    wl_display_roundtrip(display);
    if (!fake) {
        fprintf(stderr, "kwin_fake_input: the compositor offers no org_kde_kwin_fake_input version 4\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake, "tarnwick tests", "the end-to-end tests' keys");
    wl_display_roundtrip(display);
    printf("ready\n");
    fflush(stdout);

    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        char verb[32] = "";
        unsigned code = 0;
        double x = 0, y = 0;
        if (sscanf(line, "%31s", verb) != 1) continue;
        if (strcmp(verb, "key") == 0 && sscanf(line, "%*s %u", &code) == 1) {
            org_kde_kwin_fake_input_keyboard_key(fake, code, 1);
            org_kde_kwin_fake_input_keyboard_key(fake, code, 0);
        } else if (strcmp(verb, "down") == 0 && sscanf(line, "%*s %u", &code) == 1) {
            org_kde_kwin_fake_input_keyboard_key(fake, code, 1);
        } else if (strcmp(verb, "up") == 0 && sscanf(line, "%*s %u", &code) == 1) {
            org_kde_kwin_fake_input_keyboard_key(fake, code, 0);
        } else if (strcmp(verb, "motion") == 0 && sscanf(line, "%*s %lf %lf", &x, &y) == 2) {
            org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_double(x), wl_fixed_from_double(y));
        } else if (strcmp(verb, "button") == 0 && sscanf(line, "%*s %u", &code) == 1) {
            org_kde_kwin_fake_input_button(fake, code, 1);
            org_kde_kwin_fake_input_button(fake, code, 0);
        } else {
            printf("error unknown command: %s", line);
            fflush(stdout);
            continue;
        }
        printf(wl_display_roundtrip(display) >= 0 ? "ok\n" : "error the connection failed\n");
        fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
