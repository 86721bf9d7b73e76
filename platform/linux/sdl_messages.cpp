// The real backend's message calls: the pump that turns the desktop's and
// SDL's events into messages, and the wait for them.

#include "platform/linux/sdl_platform.h"
#include "platform/posix/posix.h"

namespace platform {

void SdlPlatform::pumpEvents() {
    if (!initialized_) return;
    desktop_->readOwnEvents();
    SDL_Event event;
    while (SDL_PollEvent(&event)) translateEvent(event);
    desktop_->eventsTranslated();
}

bool SdlPlatform::peekMessage(Message& message) {
    pumpEvents();
    return model_.peek(message);
}

int SdlPlatform::getMessage(Message& message) {
    // A wait may also end with nothing queued: a sent message, a request to end.
    while (initialized_ && model_.queueEmpty()) waitMessage();
    return model_.take(message);  // -1 with no connection to wait on
}

void SdlPlatform::waitMessage() {
    const std::uint64_t before = model_.sentCount();
    // The wait sleeps in poll on the desktop's connection and on the pipe the
    // signal handler writes to, so an idle program takes no processor time
    // here and a request to end is never missed, whichever thread the signal
    // reaches and however late in the wait it comes. A message sent on the
    // way (an activation, a size) also ends the wait: it may have changed
    // what the caller's loop does next, though nothing was queued.
    while (initialized_) {
        pumpEvents();
        if (!model_.queueEmpty() || model_.sentCount() != before) return;
        // Events SDL queued while the last ones were translated lie behind
        // the end-of-drain marker, and replies read on the way (a key map
        // query, a GLX call) may have brought events into Xlib's queue: the
        // connection's descriptor would not show either.
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) continue;
        if (desktop_->waitForEvents()) return;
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

}  // namespace platform
