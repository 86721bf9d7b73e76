#include "gl/Extensions.h"

#include "app/AppState.h"
#include "platform/Platform.h"

namespace {

// Both point at the driver's own text, which lives as long as the context.
const char* glExtensions = nullptr;
const char* windowSystemExtensions = nullptr;

platform::PfnSwapIntervalEXT pfnSwapInterval = nullptr;
bool swapIntervalLookedUp = false;

}  // namespace

bool isExtensionSupported(const char* name) {
    platform::Platform& p = platform::current();
    if (glExtensions == nullptr) glExtensions = p.glExtensionsString();
    if (windowSystemExtensions == nullptr) {
        auto getExtensionsString =
            reinterpret_cast<platform::PfnGetExtensionsStringARB>(p.getProcAddress("wglGetExtensionsStringARB"));
        if (getExtensionsString != nullptr) windowSystemExtensions = getExtensionsString(p.currentDC());
    }
    return extensionListContains(glExtensions, name) || extensionListContains(windowSystemExtensions, name);
}

void setVerticalSync(bool enabled) {
    if (!swapIntervalLookedUp) {
        pfnSwapInterval =
            reinterpret_cast<platform::PfnSwapIntervalEXT>(platform::current().getProcAddress("wglSwapIntervalEXT"));
        swapIntervalLookedUp = true;
    }
    if (pfnSwapInterval == nullptr) return;
    // A driver may refuse an interval: the one that offers only the SGI form
    // of swap control cannot switch synchronisation off. The interval in
    // force is then the other one, and the flag says so.
    const bool set = pfnSwapInterval(enabled ? 1 : 0) != 0;
    g_app.vsyncEnabled = set ? enabled : !enabled;
}

void resetExtensionCaches() {
    glExtensions = nullptr;
    windowSystemExtensions = nullptr;
    pfnSwapInterval = nullptr;
    swapIntervalLookedUp = false;
}
