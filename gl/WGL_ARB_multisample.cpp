#include "gl/WGL_ARB_multisample.h"

#include <cassert>

#include "app/AppState.h"
#include "gl/Extensions.h"

using namespace platform;

namespace {

constexpr const char* PROBE_CLASS_NAME = "DummyGLWindowClass";

ProbeState probe;

// The unit's own pair: they belong to the probe's context and are never
// consulted once it is gone.
const char* glExtensions = nullptr;
const char* windowSystemExtensions = nullptr;

PfnChoosePixelFormatARB pfnEntryPoint = nullptr;

bool isProbeExtensionSupported(const char* name) {
    Platform& p = current();
    if (glExtensions == nullptr) glExtensions = p.glExtensionsString();
    if (windowSystemExtensions == nullptr) {
        auto getExtensionsString =
            reinterpret_cast<PfnGetExtensionsStringARB>(p.getProcAddress("wglGetExtensionsStringARB"));
        if (getExtensionsString != nullptr) windowSystemExtensions = getExtensionsString(p.currentDC());
    }
    return extensionListContains(glExtensions, name) || extensionListContains(windowSystemExtensions, name);
}

// The window system's multisample extension: WGL's name, or GLX's.
bool windowSystemMultisample() {
    return isProbeExtensionSupported("WGL_ARB_multisample") || isProbeExtensionSupported("GLX_ARB_multisample");
}

// The choice of a pixel format by attributes: WGL's extension, or a window
// system that chooses among the screen's formats by itself (GLX, EGL).
bool windowSystemPixelFormat() {
    return isProbeExtensionSupported("WGL_ARB_pixel_format") || current().canChooseFormatsWithoutContext();
}

PixelFormatDescriptor probeDescriptor() {
    PixelFormatDescriptor pfd;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;  // single-buffered; never composited
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 16;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

}  // namespace

LResult probeWindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    Platform& p = current();
    switch (message) {
    case WM_CREATE:
        probe.deviceContext = p.getDC(window);
        if (probe.deviceContext == 0) return -1;
        break;
    case WM_DESTROY:
        if (probe.deviceContext != 0) {
            if (probe.renderContext != 0) {
                p.makeCurrent(probe.deviceContext, 0);
                p.deleteContext(probe.renderContext);
                probe.renderContext = 0;
            }
            p.releaseDC(window, probe.deviceContext);
            probe.deviceContext = 0;
        }
        p.postQuitMessage(0);
        probe.quitPending = true;
        return 0;
    default:
        break;
    }
    return p.defWindowProc(window, message, wParam, lParam);
}

bool createProbeWindow() {
    Platform& p = current();
    probe.windowClass = WindowClass{};
    probe.windowClass.style = CS_OWNDC;
    probe.windowClass.windowProc = probeWindowProc;
    probe.windowClass.className = PROBE_CLASS_NAME;
    if (!p.registerClass(probe.windowClass)) return false;

    probe.window = p.createWindow(0, PROBE_CLASS_NAME, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0);
    if (probe.window == 0) return false;

    const PixelFormatDescriptor pfd = probeDescriptor();
    const int format = p.choosePixelFormat(probe.deviceContext, pfd);
    if (!p.setPixelFormat(probe.deviceContext, format, pfd)) return false;

    probe.renderContext = p.createContext(probe.deviceContext);
    if (probe.renderContext == 0) return false;
    if (!p.makeCurrent(probe.deviceContext, probe.renderContext)) return false;

    probe.multisampleSupported =
        isProbeExtensionSupported("GL_ARB_multisample") && windowSystemMultisample() && windowSystemPixelFormat();
    return true;
}

void destroyProbeWindow() {
    Platform& p = current();
    bool closing = false;
    if (probe.window != 0) {
        closing = p.postMessage(probe.window, WM_CLOSE, 0, 0);
        // Without the posted close the loop below would wait for a quit
        // message that never comes.
        if (!closing) p.destroyWindow(probe.window);
    }
    // Also when creation was refused: the half-made window still received its
    // destroy message, and that quit message must not end the main loop.
    if (closing || probe.quitPending) {
        Message message;
        // Up to the quit message (0), or an error (-1): none can come.
        while (p.getMessage(message) > 0) p.dispatchMessage(message);
        probe.quitPending = false;
    }
    p.unregisterClass(PROBE_CLASS_NAME);
}

namespace {

// The most samples of 16, 8, 4, 2 and 1 that the chooser finds a format for;
// `lookUp` hands out the chooser before each attempt.
template <typename LookUp>
void chooseBySampleCount(LookUp lookUp, DeviceContext dc, std::int32_t& format) {
    int attributes[] = {
        WGL_DRAW_TO_WINDOW_ARB, 1,
        WGL_ACCELERATION_ARB,   WGL_FULL_ACCELERATION_ARB,
        WGL_COLOR_BITS_ARB,     24,
        WGL_ALPHA_BITS_ARB,     8,
        WGL_DEPTH_BITS_ARB,     24,
        WGL_STENCIL_BITS_ARB,   8,
        WGL_DOUBLE_BUFFER_ARB,  1,
        WGL_SAMPLE_BUFFERS_ARB, 1,
        WGL_SAMPLES_ARB,        0,
        0,                      0,
    };
    constexpr int SAMPLES_VALUE = 17;
    int foundFormat = 0;
    unsigned formatCount = 0;
    for (int samples = 16; samples >= 1; samples /= 2) {
        attributes[SAMPLES_VALUE] = samples;
        formatCount = 0;  // a failed call need not write it
        const PfnChoosePixelFormatARB choose = lookUp();
        if (choose == nullptr) return;
        if (choose(dc, attributes, nullptr, 1, &foundFormat, &formatCount) == 1 && formatCount != 0) {
            format = foundFormat;
            g_app.multisampleCount = samples;
            return;
        }
    }
}

}  // namespace

void chooseMultisamplePixelFormat(std::int32_t& format) {
    format = 0;
    g_app.multisampleCount = 1;

    // A window system that answers without a context needs no probe.
    if (PfnChoosePixelFormatARB choose = current().contextFreeMultisampleChooser()) {
        chooseBySampleCount([choose] { return choose; }, 0, format);
        return;
    }

    try {
        if (createProbeWindow() && probe.multisampleSupported) {
            chooseBySampleCount(
                [] {
                    pfnEntryPoint = reinterpret_cast<PfnChoosePixelFormatARB>(
                        current().getProcAddress("wglChoosePixelFormatARB"));
                    assert(pfnEntryPoint != 0);
                    return pfnEntryPoint;
                },
                probe.deviceContext, format);
        }
    } catch (...) {
        // Out of memory on the way: the probe's context and window go all the same.
        destroyProbeWindow();
        throw;
    }
    destroyProbeWindow();
}

void resetMultisampleProbe() {
    probe = ProbeState{};
    glExtensions = nullptr;
    windowSystemExtensions = nullptr;
    pfnEntryPoint = nullptr;
}
