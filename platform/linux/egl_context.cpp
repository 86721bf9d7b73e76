// The GL binding over EGL, on the Wayland desktop.
//
// As with GLX, pixel formats are the display's EGL configurations: format n
// is the n-th configuration eglGetConfigs lists, so a format number stays
// valid for the whole run. A Wayland surface takes any configuration, so
// setting a window's pixel format only puts an EGL window surface on SDL's
// wl_surface; the window is not re-created. Buffers are in the output's real
// pixels (the window asks SDL for them), and the surface follows every size
// the compositor gives the window.

#include "platform/linux/egl_context.h"

#include "platform/linux/wayland_desktop.h"

#include <EGL/eglext.h>
#include <GL/gl.h>
#include <SDL_syswm.h>
#include <wayland-egl.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {

namespace {

EGLint attribute(EGLDisplay display, EGLConfig config, EGLint name) {
    EGLint value = 0;
    if (eglGetConfigAttrib(display, config, name, &value) != EGL_TRUE) return 0;
    return value;
}

// A configuration a window can draw into with desktop OpenGL.
bool drawsToWindow(EGLDisplay display, EGLConfig config) {
    return (attribute(display, config, EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) != 0 &&
           (attribute(display, config, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT) != 0 &&
           attribute(display, config, EGL_COLOR_BUFFER_TYPE) == EGL_RGB_BUFFER;
}

// The compositor blends a buffer with an alpha channel with what lies behind
// the window; the scene is opaque, so a window wants a configuration without
// one whenever the format exists so.
bool opaque(EGLDisplay display, EGLConfig config) { return attribute(display, config, EGL_ALPHA_SIZE) == 0; }

// The WGL attributes in EGL terms.
using Rule = AttributeRule;
constexpr AttributeRow ATTRIBUTES[] = {
    {WGL_DRAW_TO_WINDOW_ARB, Rule::WindowDrawable, EGL_SURFACE_TYPE},
    {WGL_ACCELERATION_ARB, Rule::FullAcceleration, EGL_CONFIG_CAVEAT},
    {WGL_COLOR_BITS_ARB, Rule::ColourBits, 0},
    // On X11 a 24-bit visual keeps the alpha bits out of the desktop's
    // sight; a Wayland compositor blends a buffer that has them with what
    // lies behind the window, and the program never reads them back: an
    // opaque configuration serves (and comes first).
    {WGL_ALPHA_BITS_ARB, Rule::Ignored, EGL_ALPHA_SIZE},
    {WGL_DEPTH_BITS_ARB, Rule::Value, EGL_DEPTH_SIZE},
    {WGL_STENCIL_BITS_ARB, Rule::Value, EGL_STENCIL_SIZE},
    {WGL_DOUBLE_BUFFER_ARB, Rule::BackBuffer, 0},
    {WGL_SAMPLE_BUFFERS_ARB, Rule::Value, EGL_SAMPLE_BUFFERS},
    {WGL_SAMPLES_ARB, Rule::Value, EGL_SAMPLES},
};

}  // namespace

bool EglBinding::loadFormats() {
    if (formatsLoaded_) return !eglFormats_.empty();
    formatsLoaded_ = true;
    if (desktop_.display() == nullptr) return false;
    eglDisplay_ = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, desktop_.display(), nullptr);
    EGLint major = 0, minor = 0;
    if (eglDisplay_ == EGL_NO_DISPLAY || eglInitialize(eglDisplay_, &major, &minor) != EGL_TRUE) {
        eglDisplay_ = EGL_NO_DISPLAY;
        return false;
    }
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return false;
    EGLint count = 0;
    if (eglGetConfigs(eglDisplay_, nullptr, 0, &count) != EGL_TRUE || count <= 0) return false;
    eglFormats_.resize(static_cast<std::size_t>(count));
    if (eglGetConfigs(eglDisplay_, eglFormats_.data(), count, &count) != EGL_TRUE) count = 0;
    eglFormats_.resize(static_cast<std::size_t>(std::max<EGLint>(count, 0)));
    return !eglFormats_.empty();
}

// The closest configuration to the descriptor, by the same weights as on
// GLX: no caveat, no multisampling, opaque, no shortfall in colour, depth
// and stencil bits, and the least excess. Every window configuration of EGL
// is double-buffered.
int EglBinding::chooseFormat(const PixelFormatDescriptor& descriptor) {
    if (!loadFormats() || descriptor.iPixelType != PFD_TYPE_RGBA) return 0;
    const int wantColor = descriptor.cColorBits;
    const int wantDepth = descriptor.cDepthBits;
    const int wantStencil = descriptor.cStencilBits;
    using Score = std::array<long, 8>;
    int best = 0;
    Score bestScore{};
    for (std::size_t i = 0; i < eglFormats_.size(); ++i) {
        const EGLConfig config = eglFormats_[i];
        if (!drawsToWindow(eglDisplay_, config)) continue;
        const int color = attribute(eglDisplay_, config, EGL_RED_SIZE) + attribute(eglDisplay_, config, EGL_GREEN_SIZE) +
                          attribute(eglDisplay_, config, EGL_BLUE_SIZE);
        const int depth = attribute(eglDisplay_, config, EGL_DEPTH_SIZE);
        const int stencil = attribute(eglDisplay_, config, EGL_STENCIL_SIZE);
        const Score score = {
            attribute(eglDisplay_, config, EGL_CONFIG_CAVEAT) != EGL_NONE,
            attribute(eglDisplay_, config, EGL_SAMPLE_BUFFERS) > 0,
            !opaque(eglDisplay_, config),
            std::max(0, wantColor - color),
            std::max(0, wantDepth - depth),
            std::max(0, wantStencil - stencil),
            std::abs(color - wantColor) + std::abs(depth - wantDepth),
            std::abs(stencil - wantStencil),
        };
        if (best == 0 || score < bestScore) {  // a tie keeps the earlier configuration
            best = static_cast<int>(i) + 1;
            bestScore = score;
        }
    }
    return best;
}

bool EglBinding::setFormat(SdlWindowRecord& window, int format) {
    if (!loadFormats() || format < 1 || static_cast<std::size_t>(format) > eglFormats_.size()) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window.sdl == nullptr || !SDL_GetWindowWMInfo(window.sdl, &info) || info.subsystem != SDL_SYSWM_WAYLAND)
        return false;
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window.sdl, &width, &height);
    window.eglWindow = wl_egl_window_create(info.info.wl.surface, std::max(1, width), std::max(1, height));
    if (window.eglWindow == nullptr) return false;
    window.eglSurface = eglCreatePlatformWindowSurface(eglDisplay_, eglFormats_[format - 1], window.eglWindow, nullptr);
    if (window.eglSurface == EGL_NO_SURFACE) {
        wl_egl_window_destroy(window.eglWindow);
        window.eglWindow = nullptr;
        return false;
    }
    window.pixelFormat = format;
    return true;
}

// A context current on the surface stays current with none, as a GLX
// context stays current on a destroyed window's drawable until it is let go.
void EglBinding::releaseSurface(SdlWindowRecord& window) {
    if (window.eglSurface != EGL_NO_SURFACE) {
        if (eglGetCurrentSurface(EGL_DRAW) == window.eglSurface) {
            const EGLContext context = eglGetCurrentContext();
            if (::eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
                ::eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroySurface(eglDisplay_, window.eglSurface);
        window.eglSurface = EGL_NO_SURFACE;
    }
    if (window.eglWindow != nullptr) {
        wl_egl_window_destroy(window.eglWindow);
        window.eglWindow = nullptr;
    }
}

// Takes effect with the next frame presented.
void EglBinding::resizeSurface(SdlWindowRecord& window) {
    if (window.eglWindow == nullptr || window.sdl == nullptr) return;
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window.sdl, &width, &height);
    if (width > 0 && height > 0) wl_egl_window_resize(window.eglWindow, width, height, 0, 0);
}

// Each frame asks for the compositor's word that it has been shown, and EGL
// waits for the last frame's word before it presents the next; a hidden
// window's surface gets none, so the next frame after the window is shown
// again would wait for ever. The surface replaced as the window is hidden
// has no frame to wait for.
void EglBinding::renewSurface(SdlWindowRecord& window) {
    if (window.eglSurface == EGL_NO_SURFACE || !window.presented) return;
    const bool current = eglGetCurrentSurface(EGL_DRAW) == window.eglSurface;
    const EGLContext context = eglGetCurrentContext();
    releaseSurface(window);
    if (setFormat(window, window.pixelFormat) && current)
        ::eglMakeCurrent(eglDisplay_, window.eglSurface, window.eglSurface, context);
}

// A Wayland surface is mapped with its first frame, and the keyboard focus,
// which activates the program and so starts its frames, comes only to a
// mapped window: a shown window that has presented nothing shows the
// background a new window has, black, until its own frames come.
void EglBinding::presentBlankFrame(SdlWindowRecord& window) {
    if (window.presented || window.eglSurface == EGL_NO_SURFACE) return;
    if (eglGetCurrentSurface(EGL_DRAW) != window.eglSurface) return;
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    window.presented = ::eglSwapBuffers(eglDisplay_, window.eglSurface) == EGL_TRUE;
    desktop_.checkCompositor();
}

NativeContext EglBinding::createContext(const SdlWindowRecord& window) {
    if (!loadFormats()) return nullptr;
    const EGLContext egl =
        ::eglCreateContext(eglDisplay_, eglFormats_[window.pixelFormat - 1], EGL_NO_CONTEXT, nullptr);
    return egl == EGL_NO_CONTEXT ? nullptr : egl;
}

void EglBinding::destroyContext(NativeContext context) { ::eglDestroyContext(eglDisplay_, context); }

bool EglBinding::makeCurrent(const SdlWindowRecord* window, NativeContext context) {
    if (window == nullptr) return ::eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    return ::eglMakeCurrent(eglDisplay_, window->eglSurface, window->eglSurface, context) == EGL_TRUE;
}

// A hidden window has nothing to show a frame on: its surface has no
// toplevel, and a frame there would wait for ever for its word (see
// renewSurface).
bool EglBinding::swap(SdlWindowRecord& window) {
    if (!window.visible) return window.eglSurface != EGL_NO_SURFACE;
    const bool swapped = ::eglSwapBuffers(eglDisplay_, window.eglSurface) == EGL_TRUE;
    window.presented = window.presented || swapped;
    desktop_.checkCompositor();
    return swapped;
}

const char* EglBinding::extensionsString() { return ::eglQueryString(eglDisplay_, EGL_EXTENSIONS); }

void* EglBinding::entryPoint(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

// The WGL attribute list in EGL terms. EGL, like WGL, takes the sample count
// as a minimum; of the configurations that qualify, the one with the fewest
// samples comes first, then an opaque one, then the shallowest.
int EglBinding::chooseFormats(const int* intAttributes, unsigned maxFormats, int* formats, unsigned* formatCount) {
    if (!loadFormats()) return 0;
    std::vector<EGLint> egl = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_COLOR_BUFFER_TYPE, EGL_RGB_BUFFER};
    EGLint surface = EGL_WINDOW_BIT;
    for (const int* pair = intAttributes; pair != nullptr && pair[0] != 0; pair += 2) {
        const int value = pair[1];
        const AttributeRow* row = attributeRow(ATTRIBUTES, pair[0]);
        if (row == nullptr) return 0;  // an attribute this chooser does not know
        switch (row->rule) {
        case Rule::Value: egl.insert(egl.end(), {row->name, value}); break;
        case Rule::ColourBits:
            egl.insert(egl.end(), {EGL_RED_SIZE, value / 3, EGL_GREEN_SIZE, value / 3, EGL_BLUE_SIZE, value / 3});
            break;
        case Rule::FullAcceleration:
            if (value == WGL_FULL_ACCELERATION_ARB) egl.insert(egl.end(), {row->name, EGL_NONE});
            break;
        case Rule::WindowDrawable: surface = value ? EGL_WINDOW_BIT : 0; break;
        case Rule::Boolean:
        case Rule::Ignored: break;
        case Rule::BackBuffer:
            if (!value) return 1;  // none qualifies
            break;
        }
    }
    egl.insert(egl.end(), {EGL_SURFACE_TYPE, surface, EGL_NONE});

    EGLint count = 0;
    std::vector<EGLConfig> configs;
    if (eglChooseConfig(eglDisplay_, egl.data(), nullptr, 0, &count) == EGL_TRUE && count > 0) {
        configs.resize(static_cast<std::size_t>(count));
        if (eglChooseConfig(eglDisplay_, egl.data(), configs.data(), count, &count) != EGL_TRUE) count = 0;
        configs.resize(static_cast<std::size_t>(std::max<EGLint>(count, 0)));
    }
    std::stable_sort(configs.begin(), configs.end(), [&](EGLConfig a, EGLConfig b) {
        const EGLint samplesA = attribute(eglDisplay_, a, EGL_SAMPLES), samplesB = attribute(eglDisplay_, b, EGL_SAMPLES);
        if (samplesA != samplesB) return samplesA < samplesB;
        if (opaque(eglDisplay_, a) != opaque(eglDisplay_, b)) return opaque(eglDisplay_, a);
        // EGL lists the deepest colour first; the closest to what was asked
        // is the ordinary buffer every compositor takes.
        return attribute(eglDisplay_, a, EGL_BUFFER_SIZE) < attribute(eglDisplay_, b, EGL_BUFFER_SIZE);
    });
    unsigned written = 0;
    for (EGLConfig config : configs) {
        if (written >= maxFormats) break;
        const auto at = std::find(eglFormats_.begin(), eglFormats_.end(), config);
        if (at == eglFormats_.end()) continue;
        if (formats) formats[written] = static_cast<int>(at - eglFormats_.begin()) + 1;
        ++written;
    }
    if (formatCount) *formatCount = written;
    return 1;
}

bool EglBinding::swapInterval(int interval) {
    if (eglDisplay_ == EGL_NO_DISPLAY) return false;
    return eglSwapInterval(eglDisplay_, interval) == EGL_TRUE;
}

void EglBinding::shutdown() {
    formatsLoaded_ = false;
    if (eglDisplay_ == EGL_NO_DISPLAY) return;
    for (const auto& entry : sdl_.model_.windows()) releaseSurface(static_cast<SdlWindowRecord&>(*entry.second));
    eglTerminate(eglDisplay_);
    eglReleaseThread();
    eglDisplay_ = EGL_NO_DISPLAY;
    eglFormats_.clear();
}

}  // namespace platform
