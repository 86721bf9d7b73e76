/* The compositor tests' hands on a session bus (GIO), one command a run:
 *
 *   desktop_bus screensaver LOG
 *       owns org.freedesktop.ScreenSaver (and org.gnome.ScreenSaver) and
 *       writes every method called on them to LOG, one "SENDER METHOD" a
 *       line, answering Inhibit with a cookie; prints "ready" once both
 *       names are owned.
 *   desktop_bus mutter-remote
 *       a remote-desktop session of mutter's linked to a screen cast of
 *       monitor Meta-0; prints "node N" (the cast's PipeWire node) once it
 *       runs, then reads commands from standard input, one a line, and
 *       answers each with "ok" or "error TEXT":
 *         key KEYSYM        a press and a release (X keysym, hexadecimal)
 *         down KEYSYM / up KEYSYM
 *         motion X Y        the pointer to X,Y of the monitor (logical)
 *         button CODE       a press and a release (evdev code, decimal)
 *       The session ends with standard input, or when mutter closes it (a
 *       monitor change does): then it prints "closed" and ends with 2.
 *   desktop_bus mutter-scale SCALE
 *       sets mutter's one monitor to the supported scale nearest SCALE, in
 *       the logical layout, and prints the scale set.
 *   desktop_bus kwin-shot FILE
 *       KWin's whole workspace, in real pixels, as a binary PPM in FILE.
 */
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Runs one test command against a desktop's session bus and turns its outcome into text on
   standard output, a file and an exit status. main connects the shared bus before it picks a
   command, since the helpers all send through it. Calls whose failure ends the run go through call
   and die; input events in the remote session report their errors and carry on. What arrives later
   (name ownership, signals, the screenshot's reply) comes through callbacks that set static
   variables, and these change only while the GLib main context is being run, so each wait has to
   iterate it. */
static GDBusConnection* bus;

/* Ends the process with status 1. A NULL error is for failures that carry no GError: die("pipe",
   NULL) prints "desktop_bus: pipe: failed". */
static void die(const char* what, GError* error) {
    fprintf(stderr, "desktop_bus: %s: %s\n", what, error ? error->message : "failed");
    exit(1);
}

/* Blocks for up to 20 seconds and returns a reply the caller owns. A method without results still
   replies with an empty tuple, so NULL means failure and ends the process; callers need no check.
   With a replyType, a reply of another type counts as a failure too, which is what lets callers
   unpack it directly. */
static GVariant* call(const char* dest, const char* path, const char* iface, const char* method, GVariant* args,
                      const char* replyType) {
    GError* error = NULL;
    GVariant* reply = g_dbus_connection_call_sync(bus, dest, path, iface, method, args,
                                                  replyType ? G_VARIANT_TYPE(replyType) : NULL,
                                                  G_DBUS_CALL_FLAGS_NONE, 20000, NULL, &error);
    if (!reply) die(method, error);
    return reply;
}

/* ---- a screen saver service that only listens ---- */

static FILE* saverLog;
static int namesOwned;
/* One counter serves all the registered objects, so no two Inhibit calls in a run get the same
   cookie until it wraps; the first gets 1. */
static guint32 nextCookie = 1;

/* Serves each registered object. Arguments are not looked at: an UnInhibit is logged and answered
   whatever cookie it names. */
static void saverCall(GDBusConnection* connection, const char* sender, const char* path, const char* iface,
                      const char* method, GVariant* args, GDBusMethodInvocation* invocation, gpointer data) {
    (void)connection; (void)path; (void)args; (void)data;
    fprintf(saverLog, "%s %s.%s\n", sender, iface, method);
    /* Flushed before the answer goes out, so a caller that has its reply can already find its line
       in the log. The process also has no orderly end that would flush it later. */
    fflush(saverLog);
    if (strcmp(method, "Inhibit") == 0)
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", nextCookie++));
    else if (strcmp(method, "GetActive") == 0)
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    else
        g_dbus_method_invocation_return_value(invocation, NULL);
}

/* IFACE is a placeholder that registerSaver replaces, so that one description serves both
   interface names. */
static const char saverXml[] =
    "<node><interface name='IFACE'>"
    "<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='UnInhibit'><arg type='u' direction='in'/></method>"
    "<method name='SimulateUserActivity'/>"
    "<method name='GetActive'><arg type='b' direction='out'/></method>"
    "</interface></node>";

static void registerSaver(const char* iface, const char* path) {
    static const GDBusInterfaceVTable vtable = {saverCall, NULL, NULL, {0}};
    char* xml = g_strdup(saverXml);
    char* at = strstr(xml, "IFACE");
    /* Joins the text before the placeholder, the interface name and the text after it; the 5 is
       the length of "IFACE". The node then begins <node><interface name='org.gnome.ScreenSaver'>. */
    char* full = g_strdup_printf("%.*s%s%s", (int)(at - xml), xml, iface, at + 5);
    GError* error = NULL;
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(full, &error);
    if (!info) die("interface", error);
    if (!g_dbus_connection_register_object(bus, path, info->interfaces[0], &vtable, NULL, NULL, &error))
        die("register", error);
    g_free(full);
    g_free(xml);
}

static void owned(GDBusConnection* connection, const char* name, gpointer data) {
    (void)connection; (void)name; (void)data;
    /* Called once for each name. Only the second call prints, so whoever waits for "ready" can
       count on both names whichever came first. */
    if (++namesOwned == 2) {
        printf("ready\n");
        fflush(stdout);
    }
}

/* Also called when a name already has an owner: the flags ask for no replacement, so the run ends
   here instead of listening on one name only. */
static void lost(GDBusConnection* connection, const char* name, gpointer data) {
    (void)connection; (void)data;
    fprintf(stderr, "desktop_bus: could not own %s\n", name);
    exit(1);
}

static int screensaver(const char* logPath) {
    /* Appending keeps the lines of earlier runs that used the same log. */
    saverLog = fopen(logPath, "a");
    if (!saverLog) die(logPath, NULL);
    /* The objects are registered before the names are requested, so a client that sees a name
       appear finds its object there. */
    registerSaver("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver");
    registerSaver("org.freedesktop.ScreenSaver", "/ScreenSaver");
    registerSaver("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver");
    g_bus_own_name_on_connection(bus, "org.freedesktop.ScreenSaver", G_BUS_NAME_OWNER_FLAGS_NONE, owned, lost, NULL,
                                 NULL);
    g_bus_own_name_on_connection(bus, "org.gnome.ScreenSaver", G_BUS_NAME_OWNER_FLAGS_NONE, owned, lost, NULL, NULL);
    /* The ownership callbacks and saverCall run from this loop. It goes on until the process is
       killed or lost ends it. */
    g_main_loop_run(g_main_loop_new(NULL, FALSE));
    return 0;
}

/* ---- mutter's remote desktop ---- */

static guint32 castNode;
static int remoteClosed;

static void streamAdded(GDBusConnection* c, const char* sender, const char* path, const char* iface,
                        const char* signal, GVariant* args, gpointer data) {
    (void)c; (void)sender; (void)path; (void)iface; (void)signal; (void)data;
    g_variant_get(args, "(u)", &castNode);
}

static void sessionClosed(GDBusConnection* c, const char* sender, const char* path, const char* iface,
                          const char* signal, GVariant* args, gpointer data) {
    (void)c; (void)sender; (void)path; (void)iface; (void)signal; (void)args; (void)data;
    remoteClosed = 1;
}

static int mutterRemote(void) {
    /* The order matters: the remote session must exist to give its id, the cast takes that id when
       created, and the stream must exist before its signal can be subscribed to. */
    const char* rdName = "org.gnome.Mutter.RemoteDesktop";
    const char* scName = "org.gnome.Mutter.ScreenCast";
    char* remote = NULL;
    g_variant_get(call(rdName, "/org/gnome/Mutter/RemoteDesktop", rdName, "CreateSession", NULL, "(o)"), "(o)",
                  &remote);
    GError* error = NULL;
    GVariant* idReply = call(rdName, remote, "org.freedesktop.DBus.Properties", "Get",
                             g_variant_new("(ss)", "org.gnome.Mutter.RemoteDesktop.Session", "SessionId"), "(v)");
    GVariant* idValue = NULL;
    g_variant_get(idReply, "(v)", &idValue);
    /* Borrowed from idValue, which must stay alive until the string has been copied into the
       cast's properties. */
    const char* sessionId = g_variant_get_string(idValue, NULL);

    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&props, "{sv}", "remote-desktop-session-id", g_variant_new_string(sessionId));
    char* cast = NULL;
    g_variant_get(call(scName, "/org/gnome/Mutter/ScreenCast", scName, "CreateSession",
                       g_variant_new("(a{sv})", &props), "(o)"),
                  "(o)", &cast);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "cursor-mode", g_variant_new_uint32(0));
    char* stream = NULL;
    g_variant_get(call(scName, cast, "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
                       g_variant_new("(sa{sv})", "Meta-0", &options), "(o)"),
                  "(o)", &stream);
    /* Both subscriptions come before Start, as a signal sent before its subscription would be
       missed and the wait below might not end. */
    g_dbus_connection_signal_subscribe(bus, scName, "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded",
                                       stream, NULL, G_DBUS_SIGNAL_FLAGS_NONE, streamAdded, NULL, NULL);
    g_dbus_connection_signal_subscribe(bus, rdName, "org.gnome.Mutter.RemoteDesktop.Session", "Closed", remote, NULL,
                                       G_DBUS_SIGNAL_FLAGS_NONE, sessionClosed, NULL, NULL);
    call(rdName, remote, "org.gnome.Mutter.RemoteDesktop.Session", "Start", NULL, NULL);
    while (castNode == 0 && !remoteClosed) g_main_context_iteration(NULL, TRUE);
    /* A close this early is a plain failure with status 1; status 2 is kept for a session that had
       been running. */
    if (remoteClosed) die("the session closed before its cast started", NULL);
    printf("node %u\n", castNode);
    fflush(stdout);

    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        /* fgets blocks without running the main context, so signals that came meanwhile are
           delivered only here. If one was Closed, the line just read is not carried out and gets
           "closed" as its answer. */
        while (g_main_context_iteration(NULL, FALSE)) {
        }
        if (remoteClosed) break;
        char verb[32] = "";
        double x = 0, y = 0;
        unsigned value = 0;
        GVariant* reply = NULL;
        const char* session = "org.gnome.Mutter.RemoteDesktop.Session";
        int pressAndRelease = 0;
        /* A blank line is skipped and gets no answer. */
        if (sscanf(line, "%31s", verb) != 1) continue;
        /* The number is read as hexadecimal: "key ff0d" sends 65293. A verb whose number can't be
           read falls through to the unknown command answer. */
        if ((strcmp(verb, "key") == 0 || strcmp(verb, "down") == 0 || strcmp(verb, "up") == 0) &&
            sscanf(line, "%*s %x", &value) == 1) {
            pressAndRelease = strcmp(verb, "key") == 0;
            /* Sent directly and not through call, which would end the process: a refused event is
               to be answered with "error" and the session kept. "up" skips the press. */
            if (strcmp(verb, "up") != 0)
                reply = g_dbus_connection_call_sync(bus, rdName, remote, session, "NotifyKeyboardKeysym",
                                                    g_variant_new("(ub)", value, TRUE), NULL, 0, 20000, NULL, &error);
            /* "key" releases only after a press that succeeded. Otherwise reply stays NULL and the
               second call does not start with error already set, which GLib forbids. "down" stops
               after the press. */
            if ((pressAndRelease && reply) || strcmp(verb, "up") == 0)
                reply = g_dbus_connection_call_sync(bus, rdName, remote, session, "NotifyKeyboardKeysym",
                                                    g_variant_new("(ub)", value, FALSE), NULL, 0, 20000, NULL, &error);
        } else if (strcmp(verb, "motion") == 0 && sscanf(line, "%*s %lf %lf", &x, &y) == 2) {
            /* The stream's path tells mutter which recorded monitor the coordinates belong to. */
            reply = g_dbus_connection_call_sync(bus, rdName, remote, session, "NotifyPointerMotionAbsolute",
                                                g_variant_new("(sdd)", stream, x, y), NULL, 0, 20000, NULL, &error);
        } else if (strcmp(verb, "button") == 0 && sscanf(line, "%*s %u", &value) == 1) {
            reply = g_dbus_connection_call_sync(bus, rdName, remote, session, "NotifyPointerButton",
                                                g_variant_new("(ib)", (int)value, TRUE), NULL, 0, 20000, NULL, &error);
            if (reply)
                reply = g_dbus_connection_call_sync(bus, rdName, remote, session, "NotifyPointerButton",
                                                    g_variant_new("(ib)", (int)value, FALSE), NULL, 0, 20000, NULL,
                                                    &error);
        } else {
            /* The line still holds the newline fgets kept, so the format adds none. */
            printf("error unknown command: %s", line);
            fflush(stdout);
            continue;
        }
        if (reply) {
            printf("ok\n");
        } else {
            printf("error %s\n", error ? error->message : "failed");
            /* Freed and set back to NULL, as the next command passes the same variable. */
            g_clear_error(&error);
        }
        fflush(stdout);
        /* Delivers a close that is already waiting, so it is reported after this command's answer
           without needing another line of input. */
        while (g_main_context_iteration(NULL, FALSE)) {
        }
        if (remoteClosed) break;
    }
    if (remoteClosed) {
        printf("closed\n");
        fflush(stdout);
        return 2;
    }
    return 0;
}

/* ---- mutter's monitor scale ---- */

/* Applies SCALE (the nearest the monitor's mode supports) to the one
 * monitor, laid out in logical pixels, and prints the scale applied. */
static int mutterScale(double wanted) {
    const char* name = "org.gnome.Mutter.DisplayConfig";
    const char* path = "/org/gnome/Mutter/DisplayConfig";
    GVariant* state = call(name, path, name, "GetCurrentState", NULL, NULL);
    guint32 serial = 0;
    GVariant* monitors = NULL;
    /* The serial names the state just read; it goes back with the new configuration so that mutter
       can refuse one based on an outdated state. */
    g_variant_get_child(state, 0, "u", &serial);
    monitors = g_variant_get_child_value(state, 1);
    if (g_variant_n_children(monitors) != 1) die("not one monitor", NULL);
    GVariant* monitor = g_variant_get_child_value(monitors, 0);
    const char* connector = NULL;
    /* "&s" borrows the text from the reply instead of copying it, so the variants must outlive the
       use of connector and modeId below. */
    g_variant_get_child(g_variant_get_child_value(monitor, 0), 0, "&s", &connector);
    GVariant* modes = g_variant_get_child_value(monitor, 1);
    const char* modeId = NULL;
    double best = 0;
    for (gsize i = 0; i < g_variant_n_children(modes); ++i) {
        GVariant* mode = g_variant_get_child_value(modes, i);
        GVariant* properties = g_variant_get_child_value(mode, 6);
        gboolean current = FALSE;
        /* Only the current mode counts, so the resolution is kept and just the scale changes. A
           mode without the property leaves current FALSE and is skipped. */
        if (!g_variant_lookup(properties, "is-current", "b", &current) || !current) continue;
        g_variant_get_child(mode, 0, "&s", &modeId);
        GVariant* scales = g_variant_get_child_value(mode, 5);
        for (gsize j = 0; j < g_variant_n_children(scales); ++j) {
            double scale = g_variant_get_double(g_variant_get_child_value(scales, j));
            /* Compares squared distances, with 0 meaning none chosen yet. On a tie the earlier one
               stays: for 1.5 among 1, 1.25, 1.75 and 2, 1.25 wins over 1 (0.0625 against 0.25) and
               1.75 only equals it. */
            if (best == 0 || (scale - wanted) * (scale - wanted) < (best - wanted) * (best - wanted)) best = scale;
        }
    }
    if (!modeId) die("no current mode", NULL);
    GVariantBuilder logical, members, noProperties, properties;
    g_variant_builder_init(&noProperties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_init(&members, G_VARIANT_TYPE("a(ssa{sv})"));
    /* Adding a builder to a variant uses it up, so the empty noProperties can't serve again as the
       properties below. */
    g_variant_builder_add(&members, "(ssa{sv})", connector, modeId, &noProperties);
    g_variant_builder_init(&logical, G_VARIANT_TYPE("a(iiduba(ssa{sv}))"));
    /* These are variadic arguments and are not converted: each must have the type its format
       letter names, hence 0u for "u" and a double for "d". */
    g_variant_builder_add(&logical, "(iiduba(ssa{sv}))", 0, 0, best, 0u, TRUE, &members);
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "layout-mode", g_variant_new_uint32(1));
    call(name, path, name, "ApplyMonitorsConfig",
         g_variant_new("(uua(iiduba(ssa{sv}))a{sv})", serial, 1u, &logical, &properties), NULL);
    /* Reached only if mutter accepted the configuration, since call ends the process otherwise. */
    printf("%.6f\n", best);
    return 0;
}

/* ---- KWin's screenshot ---- */

static GVariant* shotReply;
static GError* shotError;

/* A failure ends the process here, so the loop in kwinShot needs to wait for shotReply alone. */
static void shotDone(GObject* source, GAsyncResult* result, gpointer data) {
    (void)data;
    shotReply = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(source), NULL, result, &shotError);
    if (!shotReply) die("CaptureWorkspace", shotError);
}

/* A key that is missing or not an unsigned 32-bit number ends the run, with the key's name in the
   message. */
static guint32 resultNumber(GVariant* results, const char* key) {
    guint32 value = 0;
    if (!g_variant_lookup(results, key, "u", &value)) die(key, NULL);
    return value;
}

/* KWin answers with the image's shape, then writes its pixels (a QImage's
 * bytes, stride by height) into the pipe. */
static int kwinShot(const char* path) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) die("pipe", NULL);
    GUnixFDList* fds = g_unix_fd_list_new();
    GError* error = NULL;
    if (g_unix_fd_list_append(fds, pipeFds[1], &error) < 0) die("fd list", error);
    /* The list holds its own duplicate of the write end. This one must be closed, or read would
       never see the end of the pipe if KWin stopped early, and would block. */
    close(pipeFds[1]);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "include-cursor", g_variant_new_boolean(FALSE));
    g_variant_builder_add(&options, "{sv}", "native-resolution", g_variant_new_boolean(TRUE));
    g_dbus_connection_call_with_unix_fd_list(bus, "org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                             "org.kde.KWin.ScreenShot2", "CaptureWorkspace",
                                             g_variant_new("(a{sv}h)", &options, 0), G_VARIANT_TYPE("(a{sv})"),
                                             G_DBUS_CALL_FLAGS_NONE, 20000, fds, NULL, shotDone, NULL);
    g_object_unref(fds);
    while (!shotReply) g_main_context_iteration(NULL, TRUE);
    GVariant* results = g_variant_get_child_value(shotReply, 0);
    const guint32 width = resultNumber(results, "width"), height = resultNumber(results, "height");
    const guint32 stride = resultNumber(results, "stride"), format = resultNumber(results, "format");
    /* Widened before multiplying so that the product can't wrap at 32 bits. A stride of 15360 and
       2160 rows make 33177600 bytes. */
    const size_t size = (size_t)stride * height;
    guint8* pixels = g_malloc(size);
    size_t have = 0;
    while (have < size) {
        /* A pipe hands over a large image in pieces, so each read continues where the last one
           stopped. An end or error before size bytes ends the run. */
        ssize_t got = read(pipeFds[0], pixels + have, size - have);
        if (got <= 0) die("the image ended early", NULL);
        have += (size_t)got;
    }
    /* QImage's 32-bit formats: RGB32, ARGB32 and its premultiplied form are
     * B, G, R, A bytes on this machine; RGBX8888, RGBA8888 and its
     * premultiplied form R, G, B, A. */
    int red, blue;
    if (format >= 4 && format <= 6) {
        /* red and blue are byte offsets within a pixel; green is at 1 in both layouts. Bytes 10,
           20, 30, 255 in this one are written as 30, 20, 10. */
        red = 2, blue = 0;
    } else if (format >= 16 && format <= 18) {
        red = 0, blue = 2;
    } else {
        fprintf(stderr, "desktop_bus: image format %u is not handled\n", format);
        return 1;
    }
    FILE* out = fopen(path, "wb");
    if (!out) die(path, NULL);
    fprintf(out, "P6\n%u %u\n255\n", width, height);
    for (guint32 row = 0; row < height; ++row) {
        for (guint32 column = 0; column < width; ++column) {
            /* Rows are found by stride, not by width times 4, as they may be padded at the end.
               With a stride of 15360, column 2 of row 1 starts at byte 15368. */
            const guint8* p = pixels + (size_t)row * stride + (size_t)column * 4;
            const guint8 rgb[3] = {p[red], p[1], p[blue]};
            fwrite(rgb, 1, 3, out);
        }
    }
    g_free(pixels);
    /* fclose writes out what is still buffered, so its failure means an incomplete file and gives
       status 1. */
    return fclose(out) == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: desktop_bus screensaver LOG | mutter-remote | mutter-scale SCALE | kwin-shot FILE\n");
        return 64;
    }
    GError* error = NULL;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
    if (!bus) die("session bus", error);
    if (strcmp(argv[1], "screensaver") == 0 && argc == 3) return screensaver(argv[2]);
    if (strcmp(argv[1], "mutter-remote") == 0) return mutterRemote();
    /* g_ascii_strtod takes a point as the decimal sign in every locale, so "1.25" is read in full. */
    if (strcmp(argv[1], "mutter-scale") == 0 && argc == 3) return mutterScale(g_ascii_strtod(argv[2], NULL));
    if (strcmp(argv[1], "kwin-shot") == 0 && argc == 3) return kwinShot(argv[2]);
    /* A known command with the wrong number of arguments also ends up here. */
    fprintf(stderr, "desktop_bus: unknown command %s\n", argv[1]);
    return 64;
}
