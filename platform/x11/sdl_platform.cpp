// The real backend's connection, message queue, input and system services.

#include "platform/x11/sdl_platform.h"

#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/Xresource.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/utsname.h>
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
#include <new>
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

namespace {

constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM};

// What the signal handler, the program and the process that shows a message
// box share. SDL shows the box from a child process of its own and waits for
// it in a loop that no signal breaks, so the handler ends that process to
// end the box; the page is mapped shared so that both sides see each other's
// stores after the fork.
struct InterruptShare {
    std::atomic<unsigned> requests{0};  // since the handler was first set
    std::atomic<bool> boxShowing{false};
    std::atomic<pid_t> boxProcess{0};  // 0 until the box's process has started
};
static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<pid_t>::is_always_lock_free,
              "the share is used from signal handlers and across processes");

InterruptShare* g_share = nullptr;
std::atomic<void (*)()> g_onInterrupt{nullptr};
int g_wakeRead = -1;  // the pipe the handler writes a byte to
int g_wakeWrite = -1;
pid_t g_programProcess = 0;
bool g_handlersInstalled = false;
struct sigaction g_previousActions[2];

void onInterruptSignal(int) {
    const int savedErrno = errno;
    g_share->requests.fetch_add(1);
    if (void (*handler)() = g_onInterrupt.load()) handler();
    if (g_share->boxShowing.load()) {
        const pid_t box = g_share->boxProcess.load();
        if (box > 0) kill(box, SIGTERM);
    }
    const char byte = 1;
    const ssize_t written = write(g_wakeWrite, &byte, 1);  // a full pipe is awake already
    (void)written;
    errno = savedErrno;
}

// Runs in every child forked from the program; only the box's process acts.
// It takes the signals the ordinary way (Ctrl+C reaches the whole process
// group, the box's process too), ends with the program however the program
// ends, and ends at once if the request came before it could be told apart.
void inForkedChild() {
    if (g_share == nullptr || !g_share->boxShowing.load()) return;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal : INTERRUPT_SIGNALS) sigaction(signal, &standard, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    g_share->boxProcess.store(getpid());
    if (getppid() != g_programProcess || g_share->requests.load() > 0) raise(SIGTERM);
}

bool makeShare() {
    if (g_share != nullptr) return true;
    void* page = mmap(nullptr, sizeof(InterruptShare), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return false;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) {
        munmap(page, sizeof(InterruptShare));
        return false;
    }
    g_wakeRead = pipeEnds[0];
    g_wakeWrite = pipeEnds[1];
    g_programProcess = getpid();
    g_share = new (page) InterruptShare();
    pthread_atfork(nullptr, nullptr, inForkedChild);
    return true;
}

int wakeDescriptor() { return g_handlersInstalled ? g_wakeRead : -1; }

void drainWakeDescriptor() {
    char bytes[64];
    while (read(g_wakeRead, bytes, sizeof bytes) > 0) {
    }
}

// Marks the time a message box is up, for the signal handler.
class BoxShowing {
public:
    BoxShowing() {
        if (g_share == nullptr) return;
        g_share->boxProcess.store(0);
        g_share->boxShowing.store(true);
    }
    ~BoxShowing() {
        if (g_share == nullptr) return;
        g_share->boxShowing.store(false);
        g_share->boxProcess.store(0);
    }
    BoxShowing(const BoxShowing&) = delete;
    BoxShowing& operator=(const BoxShowing&) = delete;
    bool endRequested() const { return g_share != nullptr && g_handlersInstalled && g_share->requests.load() > 0; }
};

}  // namespace

void SdlPlatform::setInterruptHandler(void (*onInterrupt)()) {
    g_onInterrupt.store(onInterrupt);
    if (onInterrupt == nullptr) {
        if (!g_handlersInstalled) return;
        for (int i = 0; i < 2; ++i) sigaction(INTERRUPT_SIGNALS[i], &g_previousActions[i], nullptr);
        g_handlersInstalled = false;
        drainWakeDescriptor();
        return;
    }
    if (g_handlersInstalled || !makeShare()) return;
    g_share->requests.store(0);

    struct sigaction action {};
    action.sa_handler = onInterruptSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : INTERRUPT_SIGNALS) sigaddset(&action.sa_mask, signal);
    // The first request of a kind is handed over; should the program no
    // longer react, the second one ends it as the system would.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < 2; ++i) {
        sigaction(INTERRUPT_SIGNALS[i], nullptr, &g_previousActions[i]);
        // A signal the program was started with ignored (a background job
        // of a script, nohup) stays ignored, as the starter meant.
        if (g_previousActions[i].sa_handler == SIG_IGN) continue;
        sigaction(INTERRUPT_SIGNALS[i], &action, nullptr);
    }
    g_handlersInstalled = true;
}

// --- Connection ---------------------------------------------------------------

namespace {

char g_displayName[256] = "";

// Xlib calls this when the connection breaks (the X server ended or was
// restarted) and ends the process when it returns; nothing drawn or kept on
// that display is left to save. The program says so in its own words and
// ends at once: cleaning up would only call into the lost connection.
int onDisplayLost(Display*) {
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
    return SDL_Init(SDL_INIT_VIDEO) == 0;
}

bool SdlPlatform::initialize(const char** reason) {
    if (initialized_) return true;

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
        Display* display = XOpenDisplay(nullptr);
        ~ProbeConnection() {
            if (display != nullptr) XCloseDisplay(display);
        }
    } probe;
    if (probe.display == nullptr) {
        failureReason_ = std::string("cannot open display ") + name + " (is an X server running? DISPLAY=" + name + ")";
        if (reason) *reason = failureReason_.c_str();
        return false;
    }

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
    std::snprintf(g_displayName, sizeof g_displayName, "%s", DisplayString(display_));
    XSetIOErrorHandler(onDisplayLost);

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
    for (auto& entry : windows_) {
        if (entry.second->sdl) SDL_DestroyWindow(entry.second->sdl);
    }
    windows_.clear();
    formats_.clear();
    formatsLoaded_ = false;
    queue_.clear();
    display_ = nullptr;
    wlDisplay_ = nullptr;
    wayland_ = false;
    SDL_Quit();
    initialized_ = false;
}

// --- Window classes -------------------------------------------------------------

bool SdlPlatform::registerClass(const WindowClass& windowClass) {
    if (windowClass.className == nullptr || windowClass.windowProc == nullptr) return false;
    const std::string name = windowClass.className;
    if (classes_.count(name)) return false;  // already registered, as on Windows
    auto owned = std::make_unique<std::string>(name);
    WindowClass copy = windowClass;
    copy.className = owned->c_str();
    classes_[name] = copy;
    classNames_[name] = std::move(owned);
    return true;
}

bool SdlPlatform::unregisterClass(const char* className) {
    if (className == nullptr) return false;
    const std::string name = className;
    if (!classes_.count(name)) return false;
    for (const auto& entry : windows_) {
        if (entry.second->className == name) return false;  // still in use, as on Windows
    }
    classes_.erase(name);
    classNames_.erase(name);
    return true;
}

// --- Records ----------------------------------------------------------------------

SdlPlatform::WindowRecord* SdlPlatform::recordFor(WindowHandle handle) {
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second.get();
}

SdlPlatform::WindowRecord* SdlPlatform::recordForSdlId(Uint32 id) {
    for (auto& entry : windows_) {
        if (entry.second->sdl && SDL_GetWindowID(entry.second->sdl) == id) return entry.second.get();
    }
    return nullptr;
}

// A window's device context is its own handle: every class the system
// registers keeps one context per window.
SdlPlatform::WindowRecord* SdlPlatform::recordForDC(DeviceContext dc) { return recordFor(dc); }

LResult SdlPlatform::send(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    WindowRecord* record = recordFor(window);
    if (record == nullptr || record->windowProc == nullptr) return 0;
    ++sentCount_;
    return record->windowProc(window, message, wParam, lParam);
}

// --- Messages -----------------------------------------------------------------------

void SdlPlatform::pumpEvents() {
    if (!initialized_) return;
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
    if (queue_.empty()) return false;
    message = queue_.front();
    queue_.pop_front();
    return true;
}

int SdlPlatform::getMessage(Message& message) {
    // A wait may also end with nothing queued: a sent message, a request to end.
    while (initialized_ && queue_.empty()) waitMessage();
    if (queue_.empty()) {  // no connection to wait on
        message = Message{0, WM_QUIT, 0, 0};
        return 0;
    }
    message = queue_.front();
    queue_.pop_front();
    return message.message == WM_QUIT ? 0 : 1;
}

void SdlPlatform::waitMessage() {
    const std::uint64_t before = sentCount_;
    // The wait sleeps in poll on the X connection and on the pipe the signal
    // handler writes to, so an idle program takes no processor time here and
    // a request to end is never missed, whichever thread the signal reaches
    // and however late in the wait it comes. A message sent on the way (an
    // activation, a size) also ends the wait: it may have changed what the
    // caller's loop does next, though nothing was queued.
    while (initialized_) {
        pumpEvents();
        if (!queue_.empty() || sentCount_ != before) return;
        // Events SDL queued while the last ones were translated lie behind
        // the end-of-drain marker, and replies read on the way (a key map
        // query, a GLX call) may have brought events into Xlib's queue: the
        // connection's descriptor would not show either.
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) continue;
        if (wayland_) {
            if (waitOnCompositor(wakeDescriptor())) {
                drainWakeDescriptor();
                return;
            }
            continue;
        }
        if (XEventsQueued(display_, QueuedAfterFlush) > 0) continue;

        pollfd watched[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeDescriptor(), POLLIN, 0}};
        const nfds_t count = watched[1].fd >= 0 ? 2 : 1;
        if (poll(watched, count, -1) < 0 && errno != EINTR) return;
        if (count == 2 && (watched[1].revents & POLLIN) != 0) {
            drainWakeDescriptor();
            return;
        }
    }
}

LResult SdlPlatform::dispatchMessage(const Message& message) {
    updateKeyTable(message);
    if (message.window == 0) return 0;
    return send(message.window, message.message, message.wParam, message.lParam);
}

bool SdlPlatform::postMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (window != 0 && recordFor(window) == nullptr) return false;
    queue_.push_back(Message{window, message, wParam, lParam});
    return true;
}

void SdlPlatform::postQuitMessage(int exitCode) {
    queue_.push_back(Message{0, WM_QUIT, static_cast<WParam>(exitCode), 0});
}

LResult SdlPlatform::defWindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case WM_CLOSE:
        destroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 belongs to the window manager; where none takes it, the key
        // reaches the program and closes the window the same way.
        if (wParam == static_cast<WParam>(VK_F4) && (lParam & (1 << 30)) == 0) {
            postMessage(window, WM_CLOSE, 0, 0);
        }
        return 0;
    default:
        return 0;
    }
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
                        postKey(it->window, it->key, false, false, (x.xkey.state & Mod1Mask) != 0);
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
            window.client = Rect{event.data1, event.data2, event.data1 + width, event.data2 + height};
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
        window.minimized = true;
        reportSizeIfChanged(window);
        syncWithServerSoon(true);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        if (window.minimized) {
            window.minimized = false;
            reportSizeIfChanged(window);
        }
        syncWithServerSoon(false);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        postMessage(handle, WM_CLOSE, 0, 0);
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
    postKey(window->handle, key, down, repeat, (event.keysym.mod & KMOD_ALT) != 0);
}

namespace {

// The key-table entry that a key message sets: the side's own code for Shift,
// Ctrl and Alt (whose messages carry the generic code), else the code itself.
int sidedCode(int vk, std::uint32_t scanCode, bool extended) {
    switch (vk) {
    case VK_SHIFT: return scanCode == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return vk;
    }
}

int genericCode(int sided) {
    switch (sided) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return sided;
    }
}

// Marks, by key code, the key events waiting in Xlib's queue; takes none out.
Bool noteQueuedKeyEvent(Display*, XEvent* event, XPointer marks) {
    if (event->type == KeyPress || event->type == KeyRelease)
        reinterpret_cast<bool*>(marks)[event->xkey.keycode & 0xFF] = true;
    return False;
}

void applyKey(std::uint8_t table[256], int vk, std::uint32_t scanCode, bool extended, bool down) {
    const int sided = sidedCode(vk, scanCode, extended);
    table[sided] = down ? 0x80 : 0x00;
    switch (vk) {
    case VK_SHIFT: table[vk] = (table[VK_LSHIFT] | table[VK_RSHIFT]) & 0x80; break;
    case VK_CONTROL: table[vk] = (table[VK_LCONTROL] | table[VK_RCONTROL]) & 0x80; break;
    case VK_MENU: table[vk] = (table[VK_LMENU] | table[VK_RMENU]) & 0x80; break;
    default: break;
    }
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
    for (const auto& entry : windows_) {
        if (entry.second->visible && entry.second->xwindow != 0) shown.push_back(entry.first);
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
        window.minimized = true;
        reportSizeIfChanged(window);
    } else if (!iconic && viewable && focused && window.minimized) {
        // Taken for minimised (a minimise the window manager never carried
        // out, a restore not reported), yet shown with the focus.
        window.minimized = false;
        reportSizeIfChanged(window);
    }
    WindowRecord* still = recordFor(handle);
    if (still == nullptr) return;
    const bool active = focused && viewable && !iconic && !still->minimized;
    if (active && !still->activated) {
        still->activated = true;
        send(handle, WM_ACTIVATE, WA_ACTIVE, 0);
    } else if (!active && still->activated && mayDeactivate) {
        still->activated = false;
        send(handle, WM_ACTIVATE, WA_INACTIVE | (still->minimized ? WParam(1) << 16 : 0), 0);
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
        if (key.vk != 0) pending[sidedCode(key.vk, key.scanCode, key.extended)] = true;
    }
    bool held[256] = {};
    VirtualKey heldAs[256] = {};
    unsigned keycodeOf[256] = {};
    for (unsigned keycode = 8; focused && keycode < 256; ++keycode) {
        if ((keymap[keycode / 8] & (1 << (keycode % 8))) == 0) continue;
        const VirtualKey key = virtualKeyForKeysym(XkbKeycodeToKeysym(display_, static_cast<KeyCode>(keycode), 0, 0));
        if (key.vk == 0) continue;
        const int sided = sidedCode(key.vk, key.scanCode, key.extended);
        held[sided] = true;
        heldAs[sided] = key;
        keycodeOf[sided] = keycode;
    }
    const bool alt = held[VK_LMENU] || held[VK_RMENU];
    for (int code = 1; code < 256; ++code) {
        if (code == VK_SHIFT || code == VK_CONTROL || code == VK_MENU) continue;  // follow their sides
        if (pending[code]) continue;
        const bool posted = (postedKeys_[code] & 0x80) != 0;
        if (held[code] && !posted) {
            // Held, but never reported or reported released: pressed now,
            // and since SDL may not know it is down, its release is taken
            // from the X event itself.
            bool known = false;
            for (const HeldKey& k : heldKeys_) known = known || k.keycode == keycodeOf[code];
            if (!known) heldKeys_.push_back(HeldKey{keycodeOf[code], heldAs[code], window.handle});
            // Reported as a key that was already down: it has been held
            // all along, so this is no fresh press.
            postKey(window.handle, heldAs[code], true, true, alt);
        } else if (!held[code] && posted) {
            // Reported held, but its release went elsewhere.
            heldKeys_.erase(std::remove_if(heldKeys_.begin(), heldKeys_.end(),
                                           [&](const HeldKey& k) {
                                               return sidedCode(k.key.vk, k.key.scanCode, k.key.extended) == code;
                                           }),
                            heldKeys_.end());
            VirtualKey key = postedAs_[code];
            if (key.vk == 0) key = VirtualKey{genericCode(code), 0, false};
            postKey(window.handle, key, false, false, alt);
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

void SdlPlatform::postKey(WindowHandle window, const VirtualKey& key, bool down, bool repeat, bool alt) {
    std::uint32_t message = down ? WM_KEYDOWN : WM_KEYUP;
    if (alt) message = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;

    // lParam as on Windows: repeat count 1, scan code, extended key, Alt
    // (context) bit, previous state (set for a repeat and for every release)
    // and transition state.
    std::uint32_t lParam = 1u | (key.scanCode & 0xFFu) << 16;
    if (key.extended) lParam |= 1u << 24;
    if (alt) lParam |= 1u << 29;
    if (!down || repeat) lParam |= 1u << 30;
    if (!down) lParam |= 1u << 31;
    queue_.push_back(Message{window, message, static_cast<WParam>(key.vk), static_cast<LParam>(lParam)});
    applyKey(postedKeys_, key.vk, key.scanCode, key.extended, down);
    if (down) postedAs_[sidedCode(key.vk, key.scanCode, key.extended)] = key;
}

// The key table to come, from the present one and the key messages queued.
void SdlPlatform::recountPostedKeys() {
    std::memcpy(postedKeys_, keys_, sizeof keys_);
    for (const Message& m : queue_) {
        const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        if (!down && m.message != WM_KEYUP && m.message != WM_SYSKEYUP) continue;
        const std::uint32_t lParam = static_cast<std::uint32_t>(m.lParam);
        applyKey(postedKeys_, static_cast<int>(m.wParam & 0xFF), (lParam >> 16) & 0xFF, (lParam & (1u << 24)) != 0,
                 down);
    }
}

void SdlPlatform::updateKeyTable(const Message& message) {
    bool down;
    switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: down = true; break;
    case WM_KEYUP:
    case WM_SYSKEYUP: down = false; break;
    default: return;
    }
    const int vk = static_cast<int>(message.wParam & 0xFF);
    const std::uint32_t lParam = static_cast<std::uint32_t>(message.lParam);
    const bool extended = (lParam & (1u << 24)) != 0;
    const std::uint32_t scanCode = (lParam >> 16) & 0xFF;
    applyKey(keys_, vk, scanCode, extended, down);
}

bool SdlPlatform::getKeyboardState(std::uint8_t table[256]) {
    std::memcpy(table, keys_, sizeof keys_);
    return true;
}

// --- Screen ------------------------------------------------------------------------------

// The primary screen as the X server has it now: the primary output's CRTC
// (the first lit one where none is marked primary), else the whole X screen.
// Read afresh each time, so that a resolution changed while the program runs
// is the one full screen covers.
void SdlPlatform::screenSize(int& width, int& height) {
    width = height = 0;
    if (wayland_) return waylandScreenSize(width, height);
    if (display_ == nullptr) return;
    const ::Window root = RootWindow(display_, screen_);
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(display_, &eventBase, &errorBase)) {
        XErrorTrap trap(display_);
        if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root)) {
            const RROutput primary = XRRGetOutputPrimary(display_, root);
            for (int pass = 0; pass < 2 && width == 0; ++pass) {
                for (int i = 0; i < resources->noutput && width == 0; ++i) {
                    if (pass == 0 && resources->outputs[i] != primary) continue;
                    XRROutputInfo* output = XRRGetOutputInfo(display_, resources, resources->outputs[i]);
                    if (output == nullptr) continue;
                    if (output->crtc != 0) {
                        if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display_, resources, output->crtc)) {
                            if (crtc->mode != 0 && crtc->width > 0 && crtc->height > 0) {
                                width = static_cast<int>(crtc->width);
                                height = static_cast<int>(crtc->height);
                            }
                            XRRFreeCrtcInfo(crtc);
                        }
                    }
                    XRRFreeOutputInfo(output);
                }
            }
            XRRFreeScreenResources(resources);
        }
        if (trap.failed()) width = height = 0;
    }
    if (width > 0 && height > 0) return;
    ::Window rootOfRoot = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (XGetGeometry(display_, root, &rootOfRoot, &x, &y, &w, &h, &border, &depth)) {
        width = static_cast<int>(w);
        height = static_cast<int>(h);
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

int SdlPlatform::messageBox(WindowHandle owner, const char* text, const char* caption, std::uint32_t type) {
    BoxShowing showing;
    // The user has already asked the program to end: no one waits for the box.
    if (showing.endRequested()) return 0;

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

// --- Time, processors, system --------------------------------------------------------

std::int64_t SdlPlatform::queryPerformanceFrequency() { return 1000000000; }

std::int64_t SdlPlatform::queryPerformanceCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

namespace {

std::uint64_t maskOf(const cpu_set_t& set) {
    std::uint64_t mask = 0;
    for (int cpu = 0; cpu < 64; ++cpu) {
        if (CPU_ISSET(cpu, &set)) mask |= std::uint64_t(1) << cpu;
    }
    return mask;
}

}  // namespace

bool SdlPlatform::getProcessAffinityMask(std::uint64_t& processMask, std::uint64_t& systemMask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    processMask = maskOf(set);
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    systemMask = configured >= 64 ? ~std::uint64_t(0)
                                  : (std::uint64_t(1) << (configured > 0 ? configured : 1)) - 1;
    systemMask |= processMask;
    return processMask != 0;
}

std::uint64_t SdlPlatform::setThreadAffinityMask(std::uint64_t mask) {
    if (mask == 0) return 0;
    cpu_set_t previous;
    CPU_ZERO(&previous);
    if (pthread_getaffinity_np(pthread_self(), sizeof previous, &previous) != 0) return 0;
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    for (int cpu = 0; cpu < 64; ++cpu) {
        if (mask & (std::uint64_t(1) << cpu)) CPU_SET(cpu, &wanted);
    }
    if (pthread_setaffinity_np(pthread_self(), sizeof wanted, &wanted) != 0) return 0;
    const std::uint64_t old = maskOf(previous);
    return old != 0 ? old : 1;
}

// The kernel release ("6.1.0-18-amd64" gives 6.1) stands for the version of
// the operating system.
bool SdlPlatform::getVersion(OsVersion& version) {
    utsname names{};
    if (uname(&names) != 0) return false;
    unsigned major = 0, minor = 0;
    if (std::sscanf(names.release, "%u.%u", &major, &minor) < 1) return false;
    version.major = major;
    version.minor = minor;
    return true;
}

}  // namespace platform
