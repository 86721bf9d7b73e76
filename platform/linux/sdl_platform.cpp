// The real backend's start-up and shut-down: SDL's hints, the desktop chosen
// (Wayland's or X11's) and started, and everything let go again; with the
// calls the desktop or posix/ answers whole.

#include "platform/linux/sdl_platform.h"
#include "platform/linux/wayland_desktop.h"
#include "platform/linux/x11_desktop.h"
#include "platform/posix/posix.h"

#include <fontconfig/fontconfig.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace platform {

SdlPlatform* SdlPlatform::s_instance = nullptr;

Platform* createSdlPlatform() { return new SdlPlatform(); }

SdlPlatform::SdlPlatform() : x11Desktop_(std::make_unique<X11Desktop>(*this)), desktop_(x11Desktop_.get()) {
    s_instance = this;
}

SdlPlatform::~SdlPlatform() {
    shutdown();
    if (s_instance == this) s_instance = nullptr;
}

// SDL's video start, without the cost of a message bus the program never
// uses, which SDL 2 has no hint for. SDL connects to the session's message
// bus (for the screen saver and input method services). Where there is none
// (no address, no bus in the user's runtime folder), libdbus would try to
// start one with dbus-launch, which forks the process, and where dbus-launch
// is installed leaves a bus of its own running after the program; such a
// bus has neither service. The address is then one that fails at once, and
// SDL, as when the start of a bus fails, does without one. The variable is
// set only while SDL starts (the program runs no other thread then) and put
// back after it.
bool startSdlVideo() {
    std::optional<posix::ScopedVariable> noBus;
    const char* busAddress = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (busAddress == nullptr || busAddress[0] == '\0') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string userBus = std::string(runtime != nullptr ? runtime : "") + "/bus";
        if (runtime == nullptr || runtime[0] == '\0' || access(userBus.c_str(), F_OK) != 0)
            noBus.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    }
    // The screen saver and the lock are the user's: SDL would inhibit them for the whole run.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    return SDL_Init(SDL_INIT_VIDEO) == 0;
}

bool SdlPlatform::initialize(const char** reason) {
    if (initialized_) return true;

    // Mesa's software renderer starts its rasterizer threads without asking
    // whether they started: where a process limit (ulimit -u) allows none,
    // the first frame waits for them forever, in a black window. Told to
    // use no threads, it draws on the program's own. A value the user set
    // stands.
    if (!posix::threadsCanStart()) setenv("LP_NUM_THREADS", "0", 0);

    // fontconfig reads its configuration on first use, and where memory is
    // short its parser has been seen to crash on running out. Read now, the
    // configuration meets the most memory it will have: before the GL driver
    // has reserved its threads' stacks and its own heaps.
    FcInit();

    // Whether the desktop learns of a lost connection by a read or by a
    // write is chance: a write must fail, so that the desktop's own check
    // (Xlib's handler, the compositor's error) reports it.
    posix::ignoreBrokenPipes();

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
    bool fallBack = false;
    if (userChoice ? std::strncmp(chosen, "wayland", 7) == 0 : onWayland) {
        waylandDesktop_ = std::make_unique<WaylandDesktop>(*this);
        desktop_ = waylandDesktop_.get();
        if (desktop_->start(reason, &fallBack)) return initialized_ = true;
        desktop_ = x11Desktop_.get();
        waylandDesktop_.reset();
        // SDL went on to X11: its start-up runs instead, from the start.
        if (!fallBack) return false;
    }
    initialized_ = desktop_->start(reason, &fallBack);
    return initialized_;
}

void SdlPlatform::shutdown() {
    if (!initialized_) return;
    setInterruptHandler(nullptr);
    if (currentContext_ != 0) makeCurrent(0, 0);
    releaseRetiredDrawable();
    for (auto& entry : contexts_) gl().destroyContext(entry.second.native);
    gl().shutdown();
    contexts_.clear();
    for (const auto& entry : model_.windows()) {
        auto& window = static_cast<WindowRecord&>(*entry.second);
        if (window.sdl) SDL_DestroyWindow(window.sdl);
        window.sdl = nullptr;
        window.xwindow = 0;
    }
    Message drained;
    while (model_.peek(drained)) {
    }
    desktop_->shutdown();
    desktop_ = x11Desktop_.get();
    waylandDesktop_.reset();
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

// --- Screen -----------------------------------------------------------------------

int SdlPlatform::screenWidth() {
    int width = 0, height = 0;
    desktop_->screenSize(width, height, false);
    return width;
}

int SdlPlatform::screenHeight() {
    int width = 0, height = 0;
    desktop_->screenSize(width, height, false);
    return height;
}

// The font may ask before the desktop has started: the X11 desktop then
// answers on a short connection of its own.
int SdlPlatform::logPixelsY() {
    if (logPixelsY_ < 0) logPixelsY_ = desktop_->logPixelsY();
    return logPixelsY_;
}

// --- Being asked to end; time, processors, system: the POSIX services -------------

void SdlPlatform::setInterruptHandler(void (*onInterrupt)()) { posix::setInterruptHandler(onInterrupt); }

std::int64_t SdlPlatform::queryPerformanceFrequency() { return 1000000000; }

std::int64_t SdlPlatform::queryPerformanceCounter() { return posix::monotonicNanoseconds(); }

bool SdlPlatform::getProcessAffinityMask(std::uint64_t& processMask, std::uint64_t& systemMask) {
    return posix::getProcessAffinityMask(processMask, systemMask);
}

std::uint64_t SdlPlatform::setThreadAffinityMask(std::uint64_t mask) { return posix::setThreadAffinityMask(mask); }

bool SdlPlatform::getVersion(OsVersion& version) { return posix::getVersion(version); }

}  // namespace platform
