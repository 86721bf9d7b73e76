// The real backend's GL binding over GLX.
//
// Pixel formats are the screen's GLX frame-buffer configurations: format n is
// the n-th configuration glXGetFBConfigs lists, so a format number stays
// valid for the whole run, as on Windows. An X window gets its visual when it
// is created, so setting a window's pixel format re-creates the (still
// hidden) window with the configuration's visual; the handle stays the same.

#include "platform/linux/sdl_platform.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// Whole blank-separated names only: "GLX_EXT_swap_control" must not be found
// inside "GLX_EXT_swap_control_tear".
bool hasName(const char* names, const char* name) {
    if (names == nullptr) return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = names; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool startsWord = p == names || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

// An array that Xlib or GLX made, given back by XFree also when copying it
// throws (out of memory).
struct FreedByXFree {
    void operator()(void* block) const { XFree(block); }
};
using XArray = std::unique_ptr<GLXFBConfig[], FreedByXFree>;

int attribute(Display* display, GLXFBConfig config, int name) {
    int value = 0;
    if (glXGetFBConfigAttrib(display, config, name, &value) != Success) return 0;
    return value;
}

int visualDepth(Display* display, GLXFBConfig config) {
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    if (visual == nullptr) return 0;
    const int depth = visual->depth;
    XFree(visual);
    return depth;
}

// A 32-bit visual carries an alpha channel that a compositing desktop
// blends with what lies behind the window; the scene is opaque, so a window
// wants the ordinary 24-bit visual whenever the format exists with one.
constexpr int OPAQUE_VISUAL_DEPTH = 24;

}  // namespace

bool SdlPlatform::loadFormats() {
    if (formatsLoaded_) return !formats_.empty();
    formatsLoaded_ = true;
    if (display_ == nullptr) return false;
    int major = 0, minor = 0;
    if (!glXQueryVersion(display_, &major, &minor) || major < 1 || (major == 1 && minor < 3)) return false;
    int count = 0;
    const XArray configs(glXGetFBConfigs(display_, screen_, &count));
    if (configs == nullptr) return false;
    formats_.assign(configs.get(), configs.get() + count);
    return !formats_.empty();
}

int SdlPlatform::formatIndexOf(GLXFBConfig config) {
    const int id = attribute(display_, config, GLX_FBCONFIG_ID);
    for (std::size_t i = 0; i < formats_.size(); ++i) {
        if (formats_[i] == config || attribute(display_, formats_[i], GLX_FBCONFIG_ID) == id) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// The closest configuration to the descriptor: hard requirements first (a
// window-capable RGBA configuration with a visual), then, in order of
// weight, the buffering asked for, no caveat, no multisampling, an opaque
// visual, no shortfall in colour, depth, alpha and stencil bits, and the
// least excess.
int SdlPlatform::choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor& descriptor) {
    if (wayland_) return recordForDC(dc) != nullptr ? chooseEglFormat(descriptor) : 0;
    if (recordForDC(dc) == nullptr || !loadFormats()) return 0;
    if (descriptor.iPixelType != PFD_TYPE_RGBA) return 0;
    const bool wantDouble = (descriptor.dwFlags & PFD_DOUBLEBUFFER) != 0;
    const int wantColor = descriptor.cColorBits;
    const int wantAlpha = descriptor.cAlphaBits;
    const int wantDepth = descriptor.cDepthBits;
    const int wantStencil = descriptor.cStencilBits;

    // The score, lowest best, compared in order of weight. Each attribute
    // query costs the driver a walk over all its configurations, so a
    // candidate's components are read only as far as it takes to tell it
    // from the best so far: most are decided by the first few.
    constexpr int COMPONENTS = 12;
    struct Candidate {
        GLXFBConfig config = nullptr;
        long values[COMPONENTS] = {};
        unsigned known = 0;
        int color = -1;
    };
    auto component = [&](Candidate& c, int k) -> long {
        if (c.known & (1u << k)) return c.values[k];
        auto colorOf = [&]() {
            if (c.color < 0)
                c.color = attribute(display_, c.config, GLX_RED_SIZE) + attribute(display_, c.config, GLX_GREEN_SIZE) +
                          attribute(display_, c.config, GLX_BLUE_SIZE);
            return c.color;
        };
        GLXFBConfig config = c.config;
        long value = 0;
        switch (k) {
        case 0: value = (attribute(display_, config, GLX_DOUBLEBUFFER) != 0) != wantDouble; break;
        case 1: value = attribute(display_, config, GLX_CONFIG_CAVEAT) != GLX_NONE; break;
        case 2: value = attribute(display_, config, GLX_SAMPLE_BUFFERS) > 0; break;
        case 3: value = visualDepth(display_, config) != OPAQUE_VISUAL_DEPTH; break;
        case 4: value = std::max(0, wantColor - colorOf()); break;
        case 5: value = std::max(0, wantDepth - attribute(display_, config, GLX_DEPTH_SIZE)); break;
        case 6: value = std::max(0, wantAlpha - attribute(display_, config, GLX_ALPHA_SIZE)); break;
        case 7: value = std::max(0, wantStencil - attribute(display_, config, GLX_STENCIL_SIZE)); break;
        case 8: value = std::abs(colorOf() - wantColor); break;
        case 9:
            value = std::abs(attribute(display_, config, GLX_DEPTH_SIZE) - wantDepth) +
                    std::abs(attribute(display_, config, GLX_ALPHA_SIZE) - wantAlpha);
            break;
        case 10: value = std::abs(attribute(display_, config, GLX_STENCIL_SIZE) - wantStencil); break;
        default:
            value = attribute(display_, config, GLX_ACCUM_RED_SIZE) + attribute(display_, config, GLX_ACCUM_GREEN_SIZE) +
                    attribute(display_, config, GLX_ACCUM_BLUE_SIZE) + attribute(display_, config, GLX_ACCUM_ALPHA_SIZE) +
                    attribute(display_, config, GLX_AUX_BUFFERS);
            break;
        }
        c.values[k] = value;
        c.known |= 1u << k;
        return value;
    };

    int best = 0;
    Candidate bestCandidate;
    for (std::size_t i = 0; i < formats_.size(); ++i) {
        GLXFBConfig config = formats_[i];
        if ((attribute(display_, config, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) == 0) continue;
        if ((attribute(display_, config, GLX_RENDER_TYPE) & GLX_RGBA_BIT) == 0) continue;
        if (!attribute(display_, config, GLX_X_RENDERABLE) || attribute(display_, config, GLX_VISUAL_ID) == 0) continue;
        Candidate candidate;
        candidate.config = config;
        bool better = best == 0;
        for (int k = 0; k < COMPONENTS && !better; ++k) {
            const long mine = component(candidate, k);
            const long theirs = component(bestCandidate, k);
            if (mine != theirs) {
                better = mine < theirs;
                break;
            }
        }
        // A tie keeps the earlier configuration.
        if (better) {
            best = static_cast<int>(i) + 1;
            bestCandidate = candidate;
        }
    }
    return best;
}

bool SdlPlatform::setPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor&) {
    WindowRecord* window = recordForDC(dc);
    if (wayland_) return window != nullptr && window->pixelFormat == 0 && setEglFormat(*window, format);
    if (window == nullptr || window->pixelFormat != 0 || !loadFormats()) return false;
    if (format < 1 || static_cast<std::size_t>(format) > formats_.size()) return false;
    const VisualID visual = static_cast<VisualID>(attribute(display_, formats_[format - 1], GLX_VISUAL_ID));
    if (visual == 0) return false;

    SDL_Window* replacement = createSdlWindow(*window, visual);
    if (replacement == nullptr) return false;
    SDL_Window* previous = window->sdl;
    const bool visible = window->visible;
    attachSdlWindow(*window, replacement);
    SDL_DestroyWindow(previous);
    window->pixelFormat = format;
    if (visible) {
        window->visible = false;
        showWindow(window->handle, SW_SHOW);
    }
    return true;
}

RenderContext SdlPlatform::createContext(DeviceContext dc) {
    WindowRecord* window = recordForDC(dc);
    if (window == nullptr || window->pixelFormat == 0) return 0;
    if (wayland_) return createEglContext(*window);
    GLXContext glx = nullptr;
    {
        XErrorTrap trap(display_);
        glx = glXCreateNewContext(display_, formats_[window->pixelFormat - 1], GLX_RGBA_TYPE, nullptr, True);
        if (trap.failed() && glx != nullptr) {
            glXDestroyContext(display_, glx);
            glx = nullptr;
        }
    }
    if (glx == nullptr) return 0;
    const RenderContext handle = nextContext_++;
    ContextRecord record;
    record.glx = glx;
    record.format = window->pixelFormat;
    contexts_[handle] = record;
    return handle;
}

bool SdlPlatform::makeCurrent(DeviceContext dc, RenderContext context) {
    if (wayland_) return makeEglCurrent(dc, context);
    if (display_ == nullptr) return false;
    if (context == 0) {
        glXMakeCurrent(display_, None, nullptr);
        currentContext_ = 0;
        currentDC_ = 0;
        releaseRetiredDrawable();
        return true;
    }
    auto found = contexts_.find(context);
    WindowRecord* window = recordForDC(dc);
    if (found == contexts_.end() || window == nullptr || window->pixelFormat != found->second.format) return false;
    bool ok = false;
    {
        XErrorTrap trap(display_);
        ok = glXMakeCurrent(display_, window->xwindow, found->second.glx) && !trap.failed();
    }
    if (!ok) return false;
    currentContext_ = context;
    currentDC_ = dc;
    releaseRetiredDrawable();
    return true;
}

bool SdlPlatform::deleteContext(RenderContext context) {
    auto found = contexts_.find(context);
    if (found == contexts_.end()) return false;
    if (currentContext_ == context) makeCurrent(0, 0);
    if (wayland_) {
        ::eglDestroyContext(eglDisplay_, found->second.egl);
    } else {
        glXDestroyContext(display_, found->second.glx);
    }
    contexts_.erase(found);
    return true;
}

DeviceContext SdlPlatform::currentDC() { return currentDC_; }

bool SdlPlatform::swapBuffers(DeviceContext dc) {
    WindowRecord* window = recordForDC(dc);
    if (window == nullptr || window->pixelFormat == 0) return false;
    if (wayland_) {
        const bool swapped = ::eglSwapBuffers(eglDisplay_, window->eglSurface) == EGL_TRUE;
        window->presented = window->presented || swapped;
        checkCompositor();
        return swapped;
    }
    glXSwapBuffers(display_, window->xwindow);
    return true;
}

const char* SdlPlatform::glExtensionsString() {
    if (currentContext_ == 0) return nullptr;
    return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
}

// --- Entry points ---------------------------------------------------------------------------

// Like wglGetProcAddress, every look-up needs a current context.
void* SdlPlatform::getProcAddress(const char* name) {
    if (name == nullptr || currentContext_ == 0) return nullptr;
    if (wayland_) return eglEntryPoint(name);
    if (std::strcmp(name, "wglGetExtensionsStringARB") == 0) {
        return reinterpret_cast<void*>(&SdlPlatform::getExtensionsStringAdapter);
    }
    if (std::strcmp(name, "wglChoosePixelFormatARB") == 0) {
        return loadFormats() ? reinterpret_cast<void*>(&SdlPlatform::choosePixelFormatAdapter) : nullptr;
    }
    if (std::strcmp(name, "wglSwapIntervalEXT") == 0) {
        const char* names = glXQueryExtensionsString(display_, screen_);
        const bool offered = hasName(names, "GLX_EXT_swap_control") || hasName(names, "GLX_MESA_swap_control") ||
                             hasName(names, "GLX_SGI_swap_control");
        return offered ? reinterpret_cast<void*>(&SdlPlatform::swapIntervalAdapter) : nullptr;
    }
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// glXChooseFBConfig works on the screen's configurations without any
// context, and GLX_ARB_multisample gives them their sample attributes; the
// chooser is the one a current context hands out, so the choice is the same.
PfnChoosePixelFormatARB SdlPlatform::contextFreeMultisampleChooser() {
    // EGL chooses its configurations by attributes, samples among them,
    // without any context.
    if (wayland_) return loadEglFormats() ? &SdlPlatform::choosePixelFormatAdapter : nullptr;
    if (display_ == nullptr) return nullptr;
    int major = 0, minor = 0;
    if (!glXQueryVersion(display_, &major, &minor) || major < 1 || (major == 1 && minor < 3)) return nullptr;
    if (!hasName(glXQueryExtensionsString(display_, screen_), "GLX_ARB_multisample")) return nullptr;
    return loadFormats() ? &SdlPlatform::choosePixelFormatAdapter : nullptr;
}

// Frame-buffer configurations: core since GLX 1.3, GLX_SGIX_fbconfig before;
// EGL's configurations always.
bool SdlPlatform::canChooseFormatsWithoutContext() {
    if (wayland_) return true;
    if (display_ == nullptr) return false;
    int major = 0, minor = 0;
    if (glXQueryVersion(display_, &major, &minor) && (major > 1 || (major == 1 && minor >= 3))) return true;
    return hasName(glXQueryExtensionsString(display_, screen_), "GLX_SGIX_fbconfig");
}

const char* SdlPlatform::getExtensionsStringAdapter(DeviceContext) {
    SdlPlatform* self = s_instance;
    if (self != nullptr && self->wayland_) return ::eglQueryString(self->eglDisplay_, EGL_EXTENSIONS);
    if (self == nullptr || self->display_ == nullptr) return nullptr;
    return glXQueryExtensionsString(self->display_, self->screen_);
}

int SdlPlatform::choosePixelFormatAdapter(DeviceContext, const int* intAttributes, const float*, unsigned maxFormats,
                                          int* formats, unsigned* formatCount) {
    SdlPlatform* self = s_instance;
    if (self == nullptr) return 0;
    return self->choosePixelFormatARB(intAttributes, maxFormats, formats, formatCount);
}

int SdlPlatform::swapIntervalAdapter(int interval) {
    SdlPlatform* self = s_instance;
    if (self == nullptr) return 0;
    return self->swapInterval(interval);
}

// The WGL attribute list in GLX terms. GLX, like WGL, takes the sample count
// as a minimum; of the configurations that qualify, the one with the fewest
// samples comes first, then one with an opaque visual.
int SdlPlatform::choosePixelFormatARB(const int* intAttributes, unsigned maxFormats, int* formats,
                                      unsigned* formatCount) {
    if (formatCount) *formatCount = 0;
    if (wayland_) return chooseEglFormatsARB(intAttributes, maxFormats, formats, formatCount);
    if (display_ == nullptr || !loadFormats()) return 0;
    std::vector<int> glx = {GLX_X_RENDERABLE, True, GLX_RENDER_TYPE, GLX_RGBA_BIT};
    int drawable = GLX_WINDOW_BIT;
    for (const int* pair = intAttributes; pair != nullptr && pair[0] != 0; pair += 2) {
        const int value = pair[1];
        switch (pair[0]) {
        case WGL_DRAW_TO_WINDOW_ARB: drawable = value ? GLX_WINDOW_BIT : static_cast<int>(GLX_DONT_CARE); break;
        case WGL_ACCELERATION_ARB:
            // Full acceleration: no slow or non-conformant configuration.
            glx.insert(glx.end(), {GLX_CONFIG_CAVEAT,
                                   value == WGL_FULL_ACCELERATION_ARB ? GLX_NONE : static_cast<int>(GLX_DONT_CARE)});
            break;
        case WGL_COLOR_BITS_ARB:
            glx.insert(glx.end(), {GLX_RED_SIZE, value / 3, GLX_GREEN_SIZE, value / 3, GLX_BLUE_SIZE, value / 3});
            break;
        case WGL_ALPHA_BITS_ARB: glx.insert(glx.end(), {GLX_ALPHA_SIZE, value}); break;
        case WGL_DEPTH_BITS_ARB: glx.insert(glx.end(), {GLX_DEPTH_SIZE, value}); break;
        case WGL_STENCIL_BITS_ARB: glx.insert(glx.end(), {GLX_STENCIL_SIZE, value}); break;
        case WGL_DOUBLE_BUFFER_ARB: glx.insert(glx.end(), {GLX_DOUBLEBUFFER, value ? True : False}); break;
        case WGL_SAMPLE_BUFFERS_ARB: glx.insert(glx.end(), {GLX_SAMPLE_BUFFERS, value}); break;
        case WGL_SAMPLES_ARB: glx.insert(glx.end(), {GLX_SAMPLES, value}); break;
        default: return 0;  // an attribute this chooser does not know
        }
    }
    glx.insert(glx.end(), {GLX_DRAWABLE_TYPE, drawable, None});

    int count = 0;
    const XArray found(glXChooseFBConfig(display_, screen_, glx.data(), &count));
    std::vector<GLXFBConfig> configs;
    if (found != nullptr) configs.assign(found.get(), found.get() + count);
    std::stable_sort(configs.begin(), configs.end(), [&](GLXFBConfig a, GLXFBConfig b) {
        const int samplesA = attribute(display_, a, GLX_SAMPLES), samplesB = attribute(display_, b, GLX_SAMPLES);
        if (samplesA != samplesB) return samplesA < samplesB;
        return (visualDepth(display_, a) == OPAQUE_VISUAL_DEPTH) > (visualDepth(display_, b) == OPAQUE_VISUAL_DEPTH);
    });
    unsigned written = 0;
    for (GLXFBConfig config : configs) {
        if (written >= maxFormats) break;
        const int index = formatIndexOf(config);
        if (index == 0) continue;
        if (formats) formats[written] = index;
        ++written;
    }
    if (formatCount) *formatCount = written;
    return 1;
}

int SdlPlatform::swapInterval(int interval) {
    if (wayland_) return setEglSwapInterval(interval);
    if (display_ == nullptr || currentContext_ == 0) return 0;
    const char* names = glXQueryExtensionsString(display_, screen_);
    if (hasName(names, "GLX_EXT_swap_control")) {
        using Fn = void (*)(Display*, GLXDrawable, int);
        auto fn = reinterpret_cast<Fn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (fn != nullptr) {
            XErrorTrap trap(display_);
            fn(display_, glXGetCurrentDrawable(), interval);
            return trap.failed() ? 0 : 1;
        }
    }
    if (hasName(names, "GLX_MESA_swap_control")) {
        using Fn = int (*)(unsigned);
        auto fn = reinterpret_cast<Fn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        if (fn != nullptr) return fn(static_cast<unsigned>(interval)) == 0 ? 1 : 0;
    }
    if (hasName(names, "GLX_SGI_swap_control")) {
        // The SGI form cannot switch synchronisation off (0 is an error).
        using Fn = int (*)(int);
        auto fn = reinterpret_cast<Fn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
        if (fn != nullptr && interval > 0) return fn(interval) == 0 ? 1 : 0;
    }
    return 0;
}

}  // namespace platform
