// Connecting the X11 desktop to the X server through SDL, and letting it go.

#include "platform/linux/x11_desktop.h"
#include "platform/posix/posix.h"

#include <SDL_syswm.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <string>

namespace platform {

X11Desktop* X11Desktop::s_instance = nullptr;

X11Desktop::X11Desktop(SdlPlatform& sdl) : sdl_(sdl), model_(sdl.model_), glx_(sdl, *this) { s_instance = this; }

X11Desktop::~X11Desktop() {
    if (s_instance == this) s_instance = nullptr;
}

namespace {

// Opens the display. A server that answers but refuses the connection
// (no or the wrong XAUTHORITY cookie, a host not allowed) says why, and
// Xlib writes that reason straight to descriptor 2: it is caught there, so
// that the program's own line can give it. Anything else written there
// meanwhile is passed on.
Display* openDisplayTellingRefusal(std::string& refusal) {
    refusal.clear();
    Display* display = nullptr;
    std::string written;
    posix::catchStderr([&] { display = XOpenDisplay(nullptr); }, written);
    if (display != nullptr) {
        posix::writeStderr(written);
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

}  // namespace

bool X11Desktop::start(const char** reason, bool* fallBack) {
    *fallBack = false;
    // Tell the user which display could not be reached before SDL gives its
    // own, vaguer words for it.
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || name[0] == '\0') {
        sdl_.failureReason_ = "cannot open display: DISPLAY is not set (is an X server running?)";
        if (reason) *reason = sdl_.failureReason_.c_str();
        return false;
    }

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
            sdl_.failureReason_ = std::string("cannot open display ") + name + ": the X server refused the connection (" +
                             refusal + ")";
        } else {
            sdl_.failureReason_ =
                std::string("cannot open display ") + name + " (is an X server running? DISPLAY=" + name + ")";
        }
        if (reason) *reason = sdl_.failureReason_.c_str();
        return false;
    }

    // SDL makes each window on the screen of the SDL display its position
    // falls on, found by coordinates that every screen of a server shares,
    // so on a server of several screens a window would go to the first one
    // with a visual of the one the display names. Without RandR SDL knows
    // one display, the default screen: the one the display names.
    if (ScreenCount(probe.display) > 1) SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");

    // SDL opens an X input method for text input. Xlib's own one reads and
    // parses the locale's whole compose table when it opens (about half of
    // SDL's start). The program reads keys and never text, and no key it
    // reads begins a compose sequence (those begin with Compose or a dead
    // key), so the table is given as empty while SDL starts: an input method
    // server (XMODIFIERS) is used as before, and the keys arrive as before.
    // (Not on Wayland: xkbcommon, which SDL's Wayland driver uses, refuses an
    // empty compose file out loud; it reads the table only when a key needs
    // it.)
    bool started = false;
    {
        const posix::ScopedVariable emptyComposeTable("XCOMPOSEFILE", "/dev/null");
        started = startSdlVideo();
    }
    if (!started) {
        sdl_.failureReason_ = std::string("cannot start the video subsystem on display ") + name + ": " + SDL_GetError();
        if (reason) *reason = sdl_.failureReason_.c_str();
        return false;
    }

    // SDL's X connection is reached through a window; a throw-away hidden one
    // gives it, so that GLX and the window-manager calls share SDL's
    // connection (and so its request order) from the start.
    SDL_Window* scout = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (scout == nullptr || !SDL_GetWindowWMInfo(scout, &info) || info.subsystem != SDL_SYSWM_X11) {
        sdl_.failureReason_ = std::string("cannot reach the X server of display ") + name + " through SDL: " + SDL_GetError();
        if (scout) SDL_DestroyWindow(scout);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        if (reason) *reason = sdl_.failureReason_.c_str();
        return false;
    }
    display_ = info.info.x11.display;
    screen_ = DefaultScreen(display_);
    SDL_DestroyWindow(scout);
    int width = 0, height = 0;
    screenSize(width, height, true);
    installXErrorPolicy(display_);

    // Resolution changes come as RandR's screen change, told to the windows
    // as WM_DISPLAYCHANGE. SDL's connection never hands those events on, so
    // a connection of their own listens for them.
    screenEvents_ = XOpenDisplay(xDisplayName());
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
    return true;
}

void X11Desktop::shutdown() {
    // The answers to the requests made so far come while the program's error
    // handler is in force: SDL puts back the one it found before closing.
    if (display_ != nullptr) XSync(display_, False);
    if (screenEvents_ != nullptr && !screenEventsLost_.load()) XCloseDisplay(screenEvents_);
    screenEvents_ = nullptr;
    display_ = nullptr;
}

}  // namespace platform
