#pragma once
// The real Win32 backend, installed once for a test program, and a pump that
// dispatches the thread's messages until the test's condition holds.

#include <functional>

#include "platform/Platform.h"
#include "platform/win32/win32_platform.h"
#include "win32/helpers/win32_test_desktop.h"

namespace win32test {

inline platform::Platform& backend() {
    static platform::Platform* installed = [] {
        platform::Platform* created = platform::createWin32Platform();
        platform::install(created);
        const char* reason = nullptr;
        created->initialize(&reason);
        return created;
    }();
    return *installed;
}

// Dispatches messages until `done` holds for one of them (checked after its
// dispatch) or for the state (checked with a null message), for at most ten
// seconds of silence in all. A WM_QUIT is kept in `quit` and not dispatched.
inline bool pumpUntil(const std::function<bool(const platform::Message*)>& done, bool* quit = nullptr) {
    platform::Platform& p = backend();
    for (int waited = 0; waited < 200; ++waited) {
        platform::Message message;
        while (p.peekMessage(message)) {
            if (message.message == platform::WM_QUIT) {
                if (quit != nullptr) *quit = true;
                continue;
            }
            p.dispatchMessage(message);
            if (done(&message)) return true;
        }
        if (done(nullptr)) return true;
        waitForMessages(50);
    }
    return false;
}

}  // namespace win32test
