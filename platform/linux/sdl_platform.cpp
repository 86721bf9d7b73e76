// The real backend's connection, its translation of X and SDL events into
// calls on the model, the key resynchronisation, the screen and the box.

#include "platform/linux/sdl_platform.h"
#include "platform/posix/posix.h"

#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <fontconfig/fontconfig.h>
#include <X11/extensions/Xrandr.h>
#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/Xresource.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace platform {

SdlPlatform* SdlPlatform::s_instance = nullptr;

Platform* createSdlPlatform() { return new SdlPlatform(); }

SdlPlatform::SdlPlatform() { s_instance = this; }

SdlPlatform::~SdlPlatform() {
    shutdown();
    if (s_instance == this) s_instance = nullptr;
}

// --- Being asked to end ---------------------------------------------------------

void SdlPlatform::setInterruptHandler(void (*onInterrupt)()) { posix::setInterruptHandler(onInterrupt); }

// --- Connection ---------------------------------------------------------------

namespace {

char g_displayName[256] = "";
// Set by the lost side connection's exit handler: that connection is dead.
std::atomic<bool>* g_sideConnectionLost = nullptr;

// A side connection (the screen's changes, the watch for the message box)
// that breaks, as one can when memory runs out in Xlib, does not end the
// program as Xlib would: the flag is raised and the connection left unused.
void keepGoingWithout(Display* display, std::atomic<bool>* lost) {
    XSetIOErrorExitHandler(
        display, [](Display*, void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, lost);
    static std::atomic<bool> any{false};
    g_sideConnectionLost = &any;
}

// Xlib calls this when the connection breaks (the X server ended or was
// restarted) and ends the process when it returns; nothing drawn or kept on
// that display is left to save. The program says so in its own words and
// ends at once: cleaning up would only call into the lost connection.
int onDisplayLost(Display* display) {
    // The message box's process (a fork, which keeps this handler) may lose
    // its own connection, memory running out in it: it ends, the box counts
    // as failed, and the program says why it could not show it.
    if (posix::inForkedProcess()) {
        // The watch can no longer tell whether the box appears.
        if (posix::inBoxWatch()) posix::markBoxMapped();
        _exit(1);
    }
    // A side connection of the program's own (see keepGoingWithout): only
    // what it watched is lost; the main connection tells of a lost server.
    SdlPlatform* self = SdlPlatform::instance();
    if (self != nullptr && !self->isMainConnection(display) && g_sideConnectionLost != nullptr) return 0;
    std::fprintf(stderr, "Tarnwick: lost the connection to the display %s (the X server has gone away)\n",
                 g_displayName);
    std::fflush(stderr);
    _exit(1);
}

// An environment variable set for one scope, then put back as it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        const char* previous = std::getenv(name);
        hadValue_ = previous != nullptr;
        if (hadValue_) previous_ = previous;
        setenv(name, value, 1);
    }
    ~ScopedVariable() {
        if (hadValue_) setenv(name_, previous_.c_str(), 1);
        else unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    bool hadValue_ = false;
    std::string previous_;
};


// Whether the request only reads a window's state: its attributes,
// geometry, place in the tree, properties or a point's position in it.
bool readsWindow(int requestCode) {
    switch (requestCode) {
    case X_GetWindowAttributes:
    case X_GetGeometry:
    case X_QueryTree:
    case X_GetProperty:
    case X_QueryPointer:
    case X_TranslateCoords: return true;
    default: return false;
    }
}

// Requests that name one of the program's windows after it has gone, which
// the window manager or anyone else may destroy at any time (Mesa's buffer
// swap, SDL's own clean-up), fail as a call on a destroyed window does on
// Windows: quietly. The program learns of the loss from the window's
// DestroyNotify. So do reads of another client's window that has gone
// between two requests: SDL asks for its window's parent, the window
// manager's frame, and then where that frame lies, and the window manager
// drops the frame whenever it lets the window go (at the close, for one).
// Any other refusal is a fault the program cannot go on from; it is told in
// the program's words, not Xlib's dump.
int onXError(Display* display, XErrorEvent* event) {
    SdlPlatform* self = SdlPlatform::instance();
    if (self != nullptr && self->ownsDrawable(event->resourceid)) return 0;
    if ((event->error_code == BadWindow || event->error_code == BadDrawable) && readsWindow(event->request_code))
        return 0;
    // Another connection's (the watch for the message box), whose reads of
    // other programs' windows may meet one that has just gone.
    if (self != nullptr && !self->isMainConnection(display)) return 0;
    char text[128] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "Tarnwick: the X server refused a request of the program (%s; request %d.%d)\n", text,
                 event->request_code, event->minor_code);
    std::fflush(stderr);
    _exit(1);
}

// Opens the display. A server that answers but refuses the connection
// (no or the wrong XAUTHORITY cookie, a host not allowed) says why, and
// Xlib writes that reason straight to descriptor 2: it is caught there, so
// that the program's own line can give it. Anything else written there
// meanwhile is passed on.
Display* openDisplayTellingRefusal(std::string& refusal) {
    refusal.clear();
    int ends[2];
    const int saved = dup(2);
    if (saved < 0 || pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (saved >= 0) close(saved);
        return XOpenDisplay(nullptr);
    }
    dup2(ends[1], 2);
    close(ends[1]);
    Display* display = XOpenDisplay(nullptr);
    dup2(saved, 2);
    close(saved);
    std::string written;
    char buffer[512];
    ssize_t got;
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0) written.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    if (display != nullptr) {
        if (!written.empty()) {
            const ssize_t passed = write(2, written.data(), written.size());
            (void)passed;
        }
        return display;
    }
    // One line, without the trailing line end and carriage returns.
    for (char& c : written) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    const std::size_t first = written.find_first_not_of(' ');
    const std::size_t last = written.find_last_not_of(' ');
    if (first != std::string::npos) refusal = written.substr(first, last - first + 1);
    return nullptr;
}

// Whether the process may start as many threads as it has processors: the
// most a software renderer starts for itself. Each is held until the last
// has started, so that all count against the process limit together.
bool threadsCanStart() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    const int wanted = std::min(std::max(processors, 1), 32);
    struct Gate {
        pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
        pthread_cond_t opened = PTHREAD_COND_INITIALIZER;
        bool open = false;
    } gate;
    auto held = [](void* argument) -> void* {
        Gate& g = *static_cast<Gate*>(argument);
        pthread_mutex_lock(&g.mutex);
        while (!g.open) pthread_cond_wait(&g.opened, &g.mutex);
        pthread_mutex_unlock(&g.mutex);
        return nullptr;
    };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    std::vector<pthread_t> threads;
    for (int i = 0; i < wanted; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, &attributes, held, &gate) != 0) break;
        threads.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    pthread_mutex_lock(&gate.mutex);
    gate.open = true;
    pthread_cond_broadcast(&gate.opened);
    pthread_mutex_unlock(&gate.mutex);
    for (pthread_t thread : threads) pthread_join(thread, nullptr);
    return static_cast<int>(threads.size()) == wanted;
}

}  // namespace

// SDL's video start, without two costs of things the program never uses,
// which SDL 2 has no hint for. Both variables are set only while SDL starts
// (the program runs no other thread then) and put back after it.
//  - SDL opens an X input method for text input. Xlib's own one reads and
//    parses the locale's whole compose table when it opens (about half of
//    SDL's start). The program reads keys and never text, and no key it
//    reads begins a compose sequence (those begin with Compose or a dead
//    key), so the table is given as empty: an input method server
//    (XMODIFIERS) is used as before, and the keys arrive as before.
//  - SDL connects to the session's message bus (for the screen saver and
//    input method services). Where there is none (no address, no bus in the
//    user's runtime folder), libdbus would try to start one with
//    dbus-launch, which forks the process, and where dbus-launch is
//    installed leaves a bus of its own running after the program; such a
//    bus has neither service. The address is then one that fails at once,
//    and SDL, as when the start of a bus fails, does without one.
bool startSdlVideo(bool x11) {
    // xkbcommon, which SDL's Wayland driver uses, refuses an empty compose
    // file out loud; it reads the table only when a key needs it.
    std::unique_ptr<ScopedVariable> composeTable;
    if (x11) composeTable = std::make_unique<ScopedVariable>("XCOMPOSEFILE", "/dev/null");
    std::unique_ptr<ScopedVariable> noBus;
    const char* busAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (busAddress == nullptr || busAddress[0] == '\0') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string userBus = std::string(runtime != nullptr ? runtime : "") + "/bus";
        if (runtime == nullptr || runtime[0] == '\0' || access(userBus.c_str(), F_OK) != 0)
            noBus = std::make_unique<ScopedVariable>("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    }
    // The screen saver and the lock are the user's: SDL would inhibit them for the whole run.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    return SDL_Init(SDL_INIT_VIDEO) == 0;
}

bool SdlPlatform::ownsDrawable(unsigned long id) const {
    if (id == 0) return false;
    for (const auto& entry : model_.windows()) {
        if (static_cast<const WindowRecord&>(*entry.second).xwindow == id) return true;
    }
    for (unsigned long gone : goneWindows_) {
        if (gone == id) return true;
    }
    return false;
}

bool SdlPlatform::initialize(const char** reason) {
    if (initialized_) return true;

    // Mesa's software renderer starts its rasterizer threads without asking
    // whether they started: where a process limit (ulimit -u) allows none,
    // the first frame waits for them forever, in a black window. Told to
    // use no threads, it draws on the program's own. A value the user set
    // stands.
    if (!threadsCanStart()) setenv("LP_NUM_THREADS", "0", 0);

    // fontconfig reads its configuration on first use, and where memory is
    // short its parser has been seen to crash on running out. Read now, the
    // configuration meets the most memory it will have: before the GL driver
    // has reserved its threads' stacks and its own heaps.
    FcInit();

    // A Wayland desktop gets SDL's Wayland driver (SDL 2.26 would take X11
    // first, through XWayland), anything else X11; the user's own
    // SDL_VIDEODRIVER wins, as SDL gives an environment variable precedence
    // over a hint of normal priority.
    const char* waylandName = std::getenv("WAYLAND_DISPLAY");
    const bool onWayland = waylandName != nullptr && waylandName[0] != '\0';
    SDL_SetHint(SDL_HINT_VIDEODRIVER, onWayland ? "wayland,x11" : "x11");
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const bool userChoice = chosen != nullptr && chosen[0] != '\0';
    // Interrupt and termination signals are the program's own business (see
    // setInterruptHandler); SDL's handlers would only queue a quit event that
    // a blocked wait does not always see.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A compositor must not be told to stop compositing a window that is
    // merely screen-sized.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (userChoice ? std::strncmp(chosen, "wayland", 7) == 0 : onWayland) {
        bool fallBack = false;
        if (startWayland(reason, &fallBack) || !fallBack) return initialized_;
    }

    // Tell the user which display could not be reached before SDL gives its
    // own, vaguer words for it.
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') {
        failureReason_ = "cannot open display: DISPLAY is not set (is an X server running?)";
        if (reason) *reason = failureReason_.c_str();
        return false;
    }
    // A write to a connection the server has closed raises SIGPIPE, whose
    // default ends the process at once, with no word said: whether Xlib
    // learns of a lost display by a read or by a write is chance. Ignored,
    // the write fails and Xlib calls onDisplayLost either way.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);

    // The probe stays connected until SDL's own connection is up: an X
    // server whose last client leaves resets itself and refuses the
    // connections made meanwhile, and without a window manager the probe
    // may be its only client.
    struct ProbeConnection {
        Display* display = nullptr;
        ~ProbeConnection() {
            if (display != nullptr) XCloseDisplay(display);
        }
    } probe;
    std::string refusal;
    probe.display = openDisplayTellingRefusal(refusal);
    if (probe.display == nullptr) {
        if (!refusal.empty()) {
            failureReason_ = std::string("cannot open display ") + name + ": the X server refused the connection (" +
                             refusal + ")";
        } else {
            failureReason_ =
                std::string("cannot open display ") + name + " (is an X server running? DISPLAY=" + name + ")";
        }
        if (reason) *reason = failureReason_.c_str();
        return false;
    }

    // SDL makes each window on the screen of the SDL display its position
    // falls on, found by coordinates that every screen of a server shares,
    // so on a server of several screens a window would go to the first one
    // with a visual of the one the display names. Without RandR SDL knows
    // one display, the default screen: the one the display names.
    if (ScreenCount(probe.display) > 1) SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");

    if (!startSdlVideo()) {
        failureReason_ = std::string("cannot start the video subsystem on display ") + name + ": " + SDL_GetError();
        if (reason) *reason = failureReason_.c_str();
        return false;
    }

    // SDL's X connection is reached through a window; a throw-away hidden one
    // gives it, so that GLX and the window-manager calls share SDL's
    // connection (and so its request order) from the start.
    SDL_Window* scout = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (scout == nullptr || !SDL_GetWindowWMInfo(scout, &info) || info.subsystem != SDL_SYSWM_X11) {
        failureReason_ = std::string("cannot reach the X server of display ") + name + " through SDL: " + SDL_GetError();
        if (scout) SDL_DestroyWindow(scout);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        if (reason) *reason = failureReason_.c_str();
        return false;
    }
    display_ = info.info.x11.display;
    screen_ = DefaultScreen(display_);
    SDL_DestroyWindow(scout);
    int width = 0, height = 0;
    screenSize(width, height, true);
    std::snprintf(g_displayName, sizeof g_displayName, "%s", DisplayString(display_));
    XSetIOErrorHandler(onDisplayLost);
    XSetErrorHandler(onXError);

    // Resolution changes come as RandR's screen change, told to the windows
    // as WM_DISPLAYCHANGE. SDL's connection never hands those events on, so
    // a connection of their own listens for them.
    screenEvents_ = XOpenDisplay(g_displayName);
    if (screenEvents_ != nullptr) keepGoingWithout(screenEvents_, &screenEventsLost_);
    if (screenEvents_ != nullptr && XRRQueryExtension(screenEvents_, &randrEventBase_, &randrErrorBase_)) {
        XRRSelectInput(screenEvents_, RootWindow(screenEvents_, screen_), RRScreenChangeNotifyMask);
        XFlush(screenEvents_);
    } else if (screenEvents_ != nullptr) {
        XCloseDisplay(screenEvents_);
        screenEvents_ = nullptr;
    }

    // No text composition: the program reads keys, not text.
    SDL_StopTextInput();
    // Raw X events, for the releases of keys that SDL does not track.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    initialized_ = true;
    return true;
}

void SdlPlatform::shutdown() {
    if (!initialized_) return;
    setInterruptHandler(nullptr);
    if (currentContext_ != 0) makeCurrent(0, 0);
    releaseRetiredDrawable();
    if (wayland_) {
        shutdownEgl();
    } else {
        for (auto& entry : contexts_) glXDestroyContext(display_, entry.second.glx);
    }
    contexts_.clear();
    for (const auto& entry : model_.windows()) {
        auto& window = static_cast<WindowRecord&>(*entry.second);
        if (window.sdl) SDL_DestroyWindow(window.sdl);
        window.sdl = nullptr;
        window.xwindow = 0;
    }
    formats_.clear();
    formatsLoaded_ = false;
    Message drained;
    while (model_.peek(drained)) {
    }
    // The answers to the requests made so far come while the program's error
    // handler is in force: SDL puts back the one it found before closing.
    if (display_ != nullptr && !wayland_) XSync(display_, False);
    if (screenEvents_ != nullptr && !screenEventsLost_.load()) XCloseDisplay(screenEvents_);
    screenEvents_ = nullptr;
    display_ = nullptr;
    wlDisplay_ = nullptr;
    wayland_ = false;
    SDL_Quit();
    initialized_ = false;
}

// --- Window classes -------------------------------------------------------------

bool SdlPlatform::registerClass(const WindowClass& windowClass) { return model_.registerClass(windowClass); }

bool SdlPlatform::unregisterClass(const char* className) { return model_.unregisterClass(className); }

// --- Records ----------------------------------------------------------------------

SdlPlatform::WindowRecord* SdlPlatform::recordFor(WindowHandle handle) {
    return static_cast<WindowRecord*>(model_.live(handle));
}

SdlPlatform::WindowRecord* SdlPlatform::recordForSdlId(Uint32 id) {
    for (const auto& entry : model_.windows()) {
        auto& window = static_cast<WindowRecord&>(*entry.second);
        if (!window.destroyed && window.sdl && SDL_GetWindowID(window.sdl) == id) return &window;
    }
    return nullptr;
}

// A window's device context is its own handle: every class the system
// registers keeps one context per window.
SdlPlatform::WindowRecord* SdlPlatform::recordForDC(DeviceContext dc) { return recordFor(dc); }

// --- Messages -----------------------------------------------------------------------

void SdlPlatform::pumpEvents() {
    if (!initialized_) return;
    bool screenChanged = false;
    while (screenEvents_ != nullptr && !screenEventsLost_.load() && XPending(screenEvents_) > 0) {
        XEvent event;
        XNextEvent(screenEvents_, &event);
        if (event.type == randrEventBase_ + RRScreenChangeNotify) screenChanged = true;
    }
    // Left open: a dead connection is not worth the risk of closing.
    if (screenEventsLost_.load()) screenEvents_ = nullptr;
    if (screenChanged) postDisplayChange();
    SDL_Event event;
    while (SDL_PollEvent(&event)) translateEvent(event);
    if (wayland_) {
        checkCompositor();
        if (syncPending_) syncWithCompositor();
        return;
    }
    if (syncPending_ && XEventsQueued(display_, QueuedAfterFlush) == 0) syncWithServer();
}

bool SdlPlatform::peekMessage(Message& message) {
    pumpEvents();
    return model_.peek(message);
}

int SdlPlatform::getMessage(Message& message) {
    // A wait may also end with nothing queued: a sent message, a request to end.
    while (initialized_ && model_.queueEmpty()) waitMessage();
    if (!model_.peek(message)) {  // no connection to wait on
        message = Message{0, WM_QUIT, 0, 0};
        return 0;
    }
    return message.message == WM_QUIT ? 0 : 1;
}

void SdlPlatform::waitMessage() {
    const std::uint64_t before = model_.sentCount();
    // The wait sleeps in poll on the X connection and on the pipe the signal
    // handler writes to, so an idle program takes no processor time here and
    // a request to end is never missed, whichever thread the signal reaches
    // and however late in the wait it comes. A message sent on the way (an
    // activation, a size) also ends the wait: it may have changed what the
    // caller's loop does next, though nothing was queued.
    while (initialized_) {
        pumpEvents();
        if (!model_.queueEmpty() || model_.sentCount() != before) return;
        // Events SDL queued while the last ones were translated lie behind
        // the end-of-drain marker, and replies read on the way (a key map
        // query, a GLX call) may have brought events into Xlib's queue: the
        // connection's descriptor would not show either.
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) continue;
        if (wayland_) {
            if (waitOnCompositor(posix::wakeDescriptor())) {
                posix::drainWakeDescriptor();
                return;
            }
            continue;
        }
        if (XEventsQueued(display_, QueuedAfterFlush) > 0) continue;

        if (screenEvents_ != nullptr && XPending(screenEvents_) > 0) continue;

        // A descriptor of -1 is left out by poll.
        pollfd watched[3] = {{ConnectionNumber(display_), POLLIN, 0},
                             {posix::wakeDescriptor(), POLLIN, 0},
                             {screenEvents_ != nullptr ? ConnectionNumber(screenEvents_) : -1, POLLIN, 0}};
        if (poll(watched, 3, -1) < 0 && errno != EINTR) return;
        if ((watched[1].revents & POLLIN) != 0) {
            posix::drainWakeDescriptor();
            return;
        }
    }
}

LResult SdlPlatform::dispatchMessage(const Message& message) { return model_.dispatch(message); }

bool SdlPlatform::postMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    return model_.post(window, message, wParam, lParam);
}

void SdlPlatform::postQuitMessage(int exitCode) { model_.postQuit(exitCode); }

LResult SdlPlatform::defWindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    // Alt+F4 belongs to the window manager; where none takes it, the key
    // reaches the program and closes the window by the model's rule.
    return model_.defWindowProc(window, message, wParam, lParam);
}

void SdlPlatform::translateEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (WindowRecord* window = recordForSdlId(event.window.windowID)) translateWindowEvent(*window, event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        translateKeyEvent(event.key);
        break;
    case SDL_SYSWMEVENT:
        if (event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
            const XEvent& x = event.syswm.msg->msg.x11.event;
            switch (x.type) {
            case KeyRelease:
                for (auto it = heldKeys_.begin(); it != heldKeys_.end(); ++it) {
                    if (it->keycode == x.xkey.keycode) {
                        model_.postKey(it->window, it->key, false, false);
                        heldKeys_.erase(it);
                        break;
                    }
                }
                break;
            // SDL holds a focus change back for a while (so that a window
            // manager's brief grab is not reported) and tells nothing of one
            // that is undone within that time; a key released meanwhile went
            // to another window. The server's own word is taken at once.
            case FocusIn:
            case MapNotify:
            case KeymapNotify:
                syncWithServerSoon(false);
                break;
            case DestroyNotify:
                // Destroyed from outside (xdotool windowclose, xkill): to the
                // program, its window was destroyed.
                for (const auto& entry : model_.windows()) {
                    auto& window = static_cast<WindowRecord&>(*entry.second);
                    if (window.xwindow != x.xdestroywindow.window || window.destroying || window.destroyed) continue;
                    window.xwindowGone = true;
                    noteGoneWindow(window.xwindow);
                    destroyWindow(window.handle);
                    break;
                }
                break;
            case PropertyNotify:
                if (x.xproperty.atom == atom("WM_STATE") || x.xproperty.atom == atom("_NET_WM_STATE"))
                    syncWithServerSoon(false);
                break;
            default:
                break;
            }
        }
        break;
    default:
        // SDL_QUIT follows the close request of the last window; the close
        // request itself is what the program acts on.
        break;
    }
}

void SdlPlatform::translateWindowEvent(WindowRecord& window, const SDL_WindowEvent& event) {
    if (wayland_ && translateWaylandWindowEvent(window, event)) return;
    const WindowHandle handle = window.handle;
    switch (event.event) {
    // Activation follows what the X server says once the events read so far
    // are translated: focused, mapped and not iconified (see syncWithServer).
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        syncWithServerSoon(false);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_HIDDEN:
        syncWithServerSoon(true);
        break;
    case SDL_WINDOWEVENT_MOVED:
        if (!window.minimized) {
            const int width = window.client.right - window.client.left;
            const int height = window.client.bottom - window.client.top;
            const int left = event.data1 - originX_;
            const int top = event.data2 - originY_;
            window.client = Rect{left, top, left + width, top + height};
        }
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (!window.minimized) {
            window.client.right = window.client.left + event.data1;
            window.client.bottom = window.client.top + event.data2;
            reportSizeIfChanged(window);
        }
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        model_.minimized(handle);
        syncWithServerSoon(true);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        if (window.minimized) restoredSize(window);
        syncWithServerSoon(false);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // The close box, or the window manager's own close (its Alt+F4):
        // the system menu's close, as on Windows.
        model_.post(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default:
        break;
    }
}

void SdlPlatform::translateKeyEvent(const SDL_KeyboardEvent& event) {
    const VirtualKey key = virtualKeyFor(event.keysym);
    if (key.vk == 0) return;
    WindowRecord* window = recordForSdlId(event.windowID);
    if (window == nullptr) return;

    const bool down = event.state == SDL_PRESSED;
    bool repeat = event.repeat != 0;
    for (auto it = heldKeys_.begin(); it != heldKeys_.end(); ++it) {
        if (it->key.vk == key.vk && it->key.extended == key.extended) {
            // SDL has caught up with a key found held (auto-repeat reports
            // it as a fresh press); from now on its own events carry it.
            heldKeys_.erase(it);
            repeat = repeat || down;
            break;
        }
    }
    model_.postKey(window->handle, key, down, repeat);
}

namespace {



// Marks, by key code, the key events waiting in Xlib's queue; takes none out.
Bool noteQueuedKeyEvent(Display*, XEvent* event, XPointer marks) {
    if (event->type == KeyPress || event->type == KeyRelease)
        reinterpret_cast<bool*>(marks)[event->xkey.keycode & 0xFF] = true;
    return False;
}


}  // namespace

void SdlPlatform::syncWithServerSoon(bool mayDeactivate) {
    syncPending_ = true;
    syncMayDeactivate_ = syncMayDeactivate_ || mayDeactivate;
}

// Run once every event read so far has been translated, so that the server's
// present state is compared with the state those events lead to: a key
// query made while older events still wait would see releases before the
// presses that precede them.
void SdlPlatform::syncWithServer() {
    const bool mayDeactivate = syncMayDeactivate_;
    syncPending_ = false;
    syncMayDeactivate_ = false;
    std::vector<WindowHandle> shown;
    for (const auto& entry : model_.windows()) {
        const auto& window = static_cast<const WindowRecord&>(*entry.second);
        if (!window.destroyed && window.visible && window.xwindow != 0) shown.push_back(entry.first);
    }
    WindowRecord* focused = nullptr;
    for (WindowHandle handle : shown) {
        WindowRecord* window = recordFor(handle);
        if (window != nullptr && serverShowsFocus(*window)) focused = window;
    }
    for (WindowHandle handle : shown) {
        if (WindowRecord* window = recordFor(handle)) syncActivation(*window, window == focused, mayDeactivate);
    }
    if (focused != nullptr && recordFor(focused->handle) == focused) {
        syncKeys(*focused, true);
    } else if (mayDeactivate) {
        // No window of the program has the keyboard: nothing is held for it.
        WindowRecord none;
        syncKeys(none, false);
    }
}

void SdlPlatform::syncActivation(WindowRecord& window, bool focused, bool mayDeactivate) {
    const WindowHandle handle = window.handle;
    const bool iconic = serverShowsIconic(window);
    const bool viewable = serverShowsViewable(window);
    if (iconic && !window.minimized) {
        model_.minimized(handle);
    } else if (!iconic && viewable && focused && window.minimized) {
        // Taken for minimised (a minimise the window manager never carried
        // out, a restore not reported), yet shown with the focus.
        restoredSize(window);
    }
    WindowRecord* still = recordFor(handle);
    if (still == nullptr) return;
    const bool active = focused && viewable && !iconic && !still->minimized;
    if (active && model_.active() != handle) {
        model_.activate(handle);
    } else if (!active && model_.active() == handle && mayDeactivate) {
        model_.deactivate(handle);
    }
}

// Makes the key messages queued so far lead to the keys the server says are
// held, for the focused window; with no window focused, to none held.
void SdlPlatform::syncKeys(WindowRecord& window, bool focused) {
    char keymap[32] = {};
    if (focused) XQueryKeymap(display_, keymap);
    // The server sends the key events made before the query ahead of its
    // answer, and Xlib queues them while it waits: a key pressed or
    // released just now is in the keymap before its event has been read.
    // Its event brings the table in line; taken from the keymap as well, a
    // fresh press would be reported as a key held all along, and so be no
    // press at all.
    bool queued[256] = {};
    XEvent unused;
    XCheckIfEvent(display_, &unused, noteQueuedKeyEvent, reinterpret_cast<XPointer>(queued));
    bool pending[256] = {};
    for (unsigned keycode = 8; keycode < 256; ++keycode) {
        if (!queued[keycode]) continue;
        const VirtualKey key = virtualKeyForKeysym(XkbKeycodeToKeysym(display_, static_cast<KeyCode>(keycode), 0, 0));
        if (key.vk != 0) pending[model::sidedCode(key)] = true;
    }
    bool held[256] = {};
    VirtualKey heldAs[256] = {};
    unsigned keycodeOf[256] = {};
    for (unsigned keycode = 8; focused && keycode < 256; ++keycode) {
        if ((keymap[keycode / 8] & (1 << (keycode % 8))) == 0) continue;
        const VirtualKey key = virtualKeyForKeysym(XkbKeycodeToKeysym(display_, static_cast<KeyCode>(keycode), 0, 0));
        if (key.vk == 0) continue;
        const int sided = model::sidedCode(key);
        held[sided] = true;
        heldAs[sided] = key;
        keycodeOf[sided] = keycode;
    }
    for (int code = 1; code < 256; ++code) {
        if (code == VK_SHIFT || code == VK_CONTROL || code == VK_MENU) continue;  // follow their sides
        if (pending[code]) continue;
        const bool posted = model_.queuedKeys().held(code);
        if (held[code] && !posted) {
            // Held, but never reported or reported released: pressed now,
            // and since SDL may not know it is down, its release is taken
            // from the X event itself.
            bool known = false;
            for (const HeldKey& k : heldKeys_) known = known || k.keycode == keycodeOf[code];
            if (!known) heldKeys_.push_back(HeldKey{keycodeOf[code], heldAs[code], window.handle});
            // Reported as a key that was already down: it has been held
            // all along, so this is no fresh press.
            model_.postKey(window.handle, heldAs[code], true, true);
        } else if (!held[code] && posted) {
            // Reported held, but its release went elsewhere.
            heldKeys_.erase(std::remove_if(heldKeys_.begin(), heldKeys_.end(),
                                           [&](const HeldKey& k) {
                                               return model::sidedCode(k.key) == code;
                                           }),
                            heldKeys_.end());
            VirtualKey key = model_.postedAs(code);
            if (key.vk == 0) key = model::keyFor(code);
            model_.postKey(window.handle, key, false, false);
        }
    }
}

bool SdlPlatform::serverShowsFocus(const WindowRecord& window) {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus != 0 && focus == window.xwindow;
}

bool SdlPlatform::serverShowsViewable(const WindowRecord& window) {
    XWindowAttributes attributes{};
    XErrorTrap trap(display_);
    const Status status = XGetWindowAttributes(display_, window.xwindow, &attributes);
    return !trap.failed() && status != 0 && attributes.map_state == IsViewable;
}

// Iconified as the window manager records it: WM_STATE's IconicState, or
// _NET_WM_STATE_HIDDEN.
bool SdlPlatform::serverShowsIconic(const WindowRecord& window) {
    const Atom wmState = atom("WM_STATE");
    bool iconic = false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    {
        XErrorTrap trap(display_);
        const int status = XGetWindowProperty(display_, window.xwindow, wmState, 0, 2, False, wmState, &type, &format,
                                              &count, &after, &data);
        if (!trap.failed() && status == Success && data != nullptr && format == 32 && count >= 1)
            iconic = reinterpret_cast<long*>(data)[0] == IconicState;
        if (data) XFree(data);
        data = nullptr;
    }
    if (iconic) return true;
    const Atom hidden = atom("_NET_WM_STATE_HIDDEN");
    XErrorTrap trap(display_);
    const int status = XGetWindowProperty(display_, window.xwindow, atom("_NET_WM_STATE"), 0, 64, False, XA_ATOM,
                                          &type, &format, &count, &after, &data);
    if (!trap.failed() && status == Success && data != nullptr && format == 32) {
        const Atom* states = reinterpret_cast<Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) iconic = iconic || states[i] == hidden;
    }
    if (data) XFree(data);
    return iconic;
}

// The key table to come, from the present one and the key messages queued.
bool SdlPlatform::getKeyboardState(std::uint8_t table[256]) {
    std::memcpy(table, model_.dispatchedKeys().bytes(), 256);
    return true;
}

// --- Screen ------------------------------------------------------------------------------

// The primary screen as the X server has it now: RandR's primary monitor
// (monitors defined with --setmonitor included, which outputs do not show),
// else the monitor that holds the origin (0, 0), else the first, else the
// whole X screen. Read afresh each time, so that a resolution changed while the
// program runs is the one full screen covers. Its top-left corner becomes
// the origin of the coordinates the program sees, as Windows puts the
// primary monitor at (0, 0), but only where `moveOrigin` says so: at the
// start and at a change of the screen, not whenever the size is asked for.
void SdlPlatform::screenSize(int& width, int& height, bool moveOrigin) {
    width = height = 0;
    if (wayland_) return waylandScreenSize(width, height);
    if (display_ == nullptr) return;
    const ::Window root = RootWindow(display_, screen_);
    int x = 0, y = 0;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XRRQueryExtension(display_, &eventBase, &errorBase) && XRRQueryVersion(display_, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 5))) {
        XErrorTrap trap(display_);
        int count = 0;
        if (XRRMonitorInfo* monitors = XRRGetMonitors(display_, root, True, &count)) {
            const XRRMonitorInfo* chosen = nullptr;
            for (int i = 0; i < count && chosen == nullptr; ++i) {
                if (monitors[i].primary && monitors[i].width > 0 && monitors[i].height > 0) chosen = &monitors[i];
            }
            // Of those holding the origin, the smallest: monitors set over
            // an output's whole area divide it, and it stays in the list.
            const XRRMonitorInfo* holder = nullptr;
            for (int i = 0; i < count && chosen == nullptr; ++i) {
                const XRRMonitorInfo& m = monitors[i];
                if (m.width <= 0 || m.height <= 0 || m.x > 0 || m.y > 0 || m.x + m.width <= 0 || m.y + m.height <= 0)
                    continue;
                if (holder == nullptr || double(m.width) * m.height < double(holder->width) * holder->height)
                    holder = &m;
            }
            if (chosen == nullptr) chosen = holder;
            for (int i = 0; i < count && chosen == nullptr; ++i) {
                if (monitors[i].width > 0 && monitors[i].height > 0) chosen = &monitors[i];
            }
            if (chosen != nullptr) {
                x = chosen->x;
                y = chosen->y;
                width = chosen->width;
                height = chosen->height;
            }
            XRRFreeMonitors(monitors);
        }
        if (trap.failed()) x = y = width = height = 0;
    }
    if (width <= 0 || height <= 0) {
        x = y = 0;
        width = height = 0;
        ::Window rootOfRoot = 0;
        int rootX = 0, rootY = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        if (XGetGeometry(display_, root, &rootOfRoot, &rootX, &rootY, &w, &h, &border, &depth)) {
            width = static_cast<int>(w);
            height = static_cast<int>(h);
        }
    }
    if (!moveOrigin) return;
    originX_ = x;
    originY_ = y;
}

// As Windows tells every top-level window of a new resolution: the primary
// screen's size and the colour depth.
void SdlPlatform::postDisplayChange() {
    int width = 0, height = 0;
    screenSize(width, height, true);
    const WParam depth = static_cast<WParam>(DefaultDepth(display_, screen_));
    const LParam size = static_cast<LParam>((static_cast<std::uint32_t>(height) & 0xFFFF) << 16 |
                                            (static_cast<std::uint32_t>(width) & 0xFFFF));
    for (const auto& entry : model_.windows()) {
        if (!entry.second->destroying && !entry.second->destroyed) postMessage(entry.first, WM_DISPLAYCHANGE, depth, size);
    }
}

int SdlPlatform::screenWidth() {
    int width = 0, height = 0;
    screenSize(width, height);
    return width;
}

int SdlPlatform::screenHeight() {
    int width = 0, height = 0;
    screenSize(width, height);
    return height;
}

namespace {

// "Xft.dpi" from the resource database the desktop loaded into the server
// (xrdb): the value desktop environments set for scaled fonts.
int resourceDpi(Display* display) {
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr) return 0;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr) return 0;
    int dpi = 0;
    char* type = nullptr;
    XrmValue value;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        const double parsed = std::atof(value.addr);
        if (parsed > 0.0) dpi = static_cast<int>(std::lround(parsed));
    }
    XrmDestroyDatabase(database);
    return dpi;
}

int screenDpi(Display* display, int screen) {
    const int pixels = DisplayHeight(display, screen);
    const int millimetres = DisplayHeightMM(display, screen);
    if (pixels <= 0 || millimetres <= 0) return 0;
    return static_cast<int>(std::lround(pixels * 25.4 / millimetres));
}

}  // namespace

int SdlPlatform::logPixelsY() {
    if (logPixelsY_ >= 0) return logPixelsY_;
    // Wayland's counterpart of a per-monitor DPI: the output's scale.
    if (wayland_) return logPixelsY_ = static_cast<int>(std::lround(96.0 * waylandScale()));
    // The font may ask before the connection is up; a short connection of
    // its own answers then.
    Display* display = display_;
    Display* own = nullptr;
    if (display == nullptr) display = own = XOpenDisplay(nullptr);
    int dpi = 0;
    if (display != nullptr) {
        dpi = resourceDpi(display);
        if (dpi <= 0) dpi = screenDpi(display, DefaultScreen(display));
    }
    if (own) XCloseDisplay(own);
    logPixelsY_ = dpi > 0 ? dpi : 96;
    return logPixelsY_;
}

namespace {

// The name a window manager shows for a window.
bool windowNamed(Display* display, ::Window window, const std::string& name) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom properties[2] = {XInternAtom(display, "_NET_WM_NAME", False), XA_WM_NAME};
    for (Atom property : properties) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(display, window, property, 0, 64, False, AnyPropertyType, &type,
                                              &format, &count, &after, &data);
        const bool same = status == Success && data != nullptr && format == 8 && (type == utf8 || type == XA_STRING) &&
                          name == std::string(reinterpret_cast<char*>(data), count);
        if (data) XFree(data);
        if (same) return true;
    }
    return false;
}

// A viewable window with the name, at most `depth` levels below `parent`
// (a window manager puts its frames between the root and the window).
bool viewableWindowNamed(Display* display, ::Window parent, const std::string& name, int depth) {
    ::Window root = 0, up = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        found = windowNamed(display, children[i], name) ||
                (depth > 1 && viewableWindowNamed(display, children[i], name, depth - 1));
    }
    if (children) XFree(children);
    return found;
}

// Watches, on a connection of its own, for the box to appear, and records
// when it has: from then on the box waits for the user as long as it takes.
// A process of its own rather than a thread: SDL forks the box's process
// while the watch runs, and a thread of the program's busy in a library
// (holding its allocator's lock) at that moment would leave the box's
// process stuck before it could show anything.
pid_t startBoxWatch(const std::string& caption) {
    const pid_t watch = posix::forkBoxWatch();
    if (watch != 0) return watch;
    Display* display = XOpenDisplay(g_displayName);
    if (display == nullptr) {
        // Nothing can tell whether the box appears: it is given all the time.
        posix::markBoxMapped();
        _exit(0);
    }
    // A window that goes while it is read fails that read alone (the error
    // handler leaves this connection's errors be).
    while (!posix::boxMapped()) {
        if (viewableWindowNamed(display, DefaultRootWindow(display), caption, 3)) posix::markBoxMapped();
        timespec pause{0, 50 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    _exit(0);
}

}  // namespace

int SdlPlatform::messageBox(WindowHandle owner, const char* text, const char* caption, std::uint32_t type) {
    posix::BoxShowing showing;
    // The user has already asked the program to end: no one waits for the box.
    if (showing.endRequested()) return 0;

    struct WatchEnd {
        pid_t process = -1;
        ~WatchEnd() { posix::endBoxWatch(process); }
    } watch;
    if (showing.shared()) watch.process = startBoxWatch(caption ? caption : "");
    if (showing.shared() && watch.process < 0) posix::markBoxMapped();

    SDL_MessageBoxButtonData ok{};
    ok.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    ok.buttonid = 1;  // IDOK
    ok.text = "OK";
    SDL_MessageBoxData box{};
    box.flags = (type & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    WindowRecord* parent = recordFor(owner);
    box.window = parent && parent->visible ? parent->sdl : nullptr;
    box.title = caption ? caption : "";
    box.message = text ? text : "";
    box.numbuttons = 1;
    box.buttons = &ok;
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return 0;
    return 1;  // IDOK: the one button, also when the box was closed otherwise
}

// --- Time, processors, system: the POSIX services -------------------------------

std::int64_t SdlPlatform::queryPerformanceFrequency() { return 1000000000; }

std::int64_t SdlPlatform::queryPerformanceCounter() { return posix::monotonicNanoseconds(); }

bool SdlPlatform::getProcessAffinityMask(std::uint64_t& processMask, std::uint64_t& systemMask) {
    return posix::getProcessAffinityMask(processMask, systemMask);
}

std::uint64_t SdlPlatform::setThreadAffinityMask(std::uint64_t mask) { return posix::setThreadAffinityMask(mask); }

bool SdlPlatform::getVersion(OsVersion& version) { return posix::getVersion(version); }

}  // namespace platform
