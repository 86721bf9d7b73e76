/*
 * Holds the pointer to the backend in use without owning it; install must run before current.
 */
#include "platform/Platform.h"

#include <cassert>

namespace platform {

namespace {
Platform* g_backend = nullptr;
}

Platform& current() {
    assert(g_backend != nullptr && "platform::install must run before the platform is used");
    return *g_backend;
}

void install(Platform* backend) { g_backend = backend; }

}  // namespace platform
