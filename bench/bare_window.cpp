// The start-up floor for perf_startup: the least a program can do to show a
// frame of its own. Xlib and GLX only: a window of half the screen, centred,
// mapped, a double-buffered context, one clear and one swap. Prints
// "main T" at entry and "presented T" after the swap has been handed to the
// X server, T in seconds of the monotonic clock, then "step NAME MS" for each
// of its steps.
//
//   bare_window [SAMPLES]   with SAMPLES > 1: a multisampled format with at
//                           least that many samples per pixel

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double nowSeconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

Bool isMapNotify(Display*, XEvent* event, XPointer window) {
    return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(window);
}

}  // namespace

int main(int argc, char** argv) {
    const double mainStart = nowSeconds();
    std::printf("main %.9f\n", mainStart);
    const int samples = argc > 1 ? std::atoi(argv[1]) : 0;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "bare_window: no display\n");
        return 1;
    }
    const double connected = nowSeconds();
    const int screen = DefaultScreen(display);
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                        GLX_DEPTH_SIZE, 16, GLX_SAMPLE_BUFFERS, samples > 1 ? 1 : 0, GLX_SAMPLES,
                        samples > 1 ? samples : 0, None};
    XVisualInfo* visual = glXChooseVisual(display, screen, attributes);
    if (visual == nullptr) {
        std::fprintf(stderr, "bare_window: no visual\n");
        return 1;
    }
    const double chosen = nowSeconds();
    const int width = DisplayWidth(display, screen) / 2;
    const int height = DisplayHeight(display, screen) / 2;
    const Window root = RootWindow(display, screen);
    XSetWindowAttributes set{};
    set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    set.event_mask = StructureNotifyMask | ExposureMask;
    Window window = XCreateWindow(display, root, width / 2, height / 2, unsigned(width), unsigned(height), 0,
                                  visual->depth, InputOutput, visual->visual, CWColormap | CWEventMask, &set);
    XStoreName(display, window, "bare window");
    XMapWindow(display, window);
    XEvent event;
    XIfEvent(display, &event, isMapNotify, reinterpret_cast<XPointer>(&window));

    const double mapped = nowSeconds();
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    const double created = nowSeconds();
    if (context == nullptr || !glXMakeCurrent(display, window, context)) {
        std::fprintf(stderr, "bare_window: no context\n");
        return 1;
    }
    const double current = nowSeconds();
    glViewport(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glXSwapBuffers(display, window);
    glFinish();
    XSync(display, False);
    const double presented = nowSeconds();
    std::printf("presented %.9f\n", presented);
    const struct {
        const char* name;
        double from, to;
    } steps[] = {
        {"X connection", mainStart, connected},
        {"visual (the driver loaded)", connected, chosen},
        {"window made, mapped", chosen, mapped},
        {"context", mapped, created},
        {"making it current", created, current},
        {"first frame (clear, swap)", current, presented},
    };
    for (const auto& step : steps) std::printf("step %s %.3f\n", step.name, (step.to - step.from) * 1e3);
    std::fflush(stdout);

    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XFree(visual);
    XCloseDisplay(display);
    return 0;
}
