// The GL binding over GLX, on the X11 desktop.
//
// Pixel formats are the screen's GLX frame-buffer configurations: format n is
// the n-th configuration glXGetFBConfigs lists, so a format number stays
// valid for the whole run, as on Windows.

#include "platform/linux/glx_context.h"

#include "platform/ExtensionNames.h"
#include "platform/linux/x11_desktop.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

namespace {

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

// The WGL attributes in GLX terms.
using Rule = AttributeRule;
constexpr AttributeRow ATTRIBUTES[] = {
    {WGL_DRAW_TO_WINDOW_ARB, Rule::WindowDrawable, GLX_DRAWABLE_TYPE},
    {WGL_ACCELERATION_ARB, Rule::FullAcceleration, GLX_CONFIG_CAVEAT},
    {WGL_COLOR_BITS_ARB, Rule::ColourBits, 0},
    {WGL_ALPHA_BITS_ARB, Rule::Value, GLX_ALPHA_SIZE},
    {WGL_DEPTH_BITS_ARB, Rule::Value, GLX_DEPTH_SIZE},
    {WGL_STENCIL_BITS_ARB, Rule::Value, GLX_STENCIL_SIZE},
    {WGL_DOUBLE_BUFFER_ARB, Rule::Boolean, GLX_DOUBLEBUFFER},
    {WGL_SAMPLE_BUFFERS_ARB, Rule::Value, GLX_SAMPLE_BUFFERS},
    {WGL_SAMPLES_ARB, Rule::Value, GLX_SAMPLES},
};

}  // namespace

bool GlxBinding::versionAtLeast13() {
    Display* display = x11_.display();
    int major = 0, minor = 0;
    return display != nullptr && glXQueryVersion(display, &major, &minor) &&
           (major > 1 || (major == 1 && minor >= 3));
}

bool GlxBinding::loadFormats() {
    if (formatsLoaded_) return !formats_.empty();
    formatsLoaded_ = true;
    if (!versionAtLeast13()) return false;
    int count = 0;
    const XArray configs(glXGetFBConfigs(x11_.display(), x11_.screen(), &count));
    if (configs == nullptr) return false;
    formats_.assign(configs.get(), configs.get() + count);
    return !formats_.empty();
}

int GlxBinding::formatIndexOf(GLXFBConfig config) {
    Display* display = x11_.display();
    const int id = attribute(display, config, GLX_FBCONFIG_ID);
    for (std::size_t i = 0; i < formats_.size(); ++i) {
        if (formats_[i] == config || attribute(display, formats_[i], GLX_FBCONFIG_ID) == id) {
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
int GlxBinding::chooseFormat(const PixelFormatDescriptor& descriptor) {
    if (!loadFormats()) return 0;
    Display* const display_ = x11_.display();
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


// An X window gets its visual when it is created, so setting a window's
// pixel format re-creates the (still hidden) window with the configuration's
// visual; the handle stays the same.
bool GlxBinding::setFormat(SdlWindowRecord& window, int format) {
    if (!loadFormats()) return false;
    if (format < 1 || static_cast<std::size_t>(format) > formats_.size()) return false;
    const VisualID visual = static_cast<VisualID>(attribute(x11_.display(), formats_[format - 1], GLX_VISUAL_ID));
    if (visual == 0) return false;

    SDL_Window* replacement = sdl_.createSdlWindow(window, visual);
    if (replacement == nullptr) return false;
    SDL_Window* previous = window.sdl;
    const bool visible = window.visible;
    sdl_.attachSdlWindow(window, replacement);
    SDL_DestroyWindow(previous);
    window.pixelFormat = format;
    if (visible) {
        window.visible = false;
        sdl_.showWindow(window.handle, SW_SHOW);
    }
    return true;
}

NativeContext GlxBinding::createContext(const SdlWindowRecord& window) {
    Display* display = x11_.display();
    GLXContext glx = nullptr;
    XErrorTrap trap(display);
    glx = glXCreateNewContext(display, formats_[window.pixelFormat - 1], GLX_RGBA_TYPE, nullptr, True);
    if (trap.failed() && glx != nullptr) {
        glXDestroyContext(display, glx);
        glx = nullptr;
    }
    return glx;
}

void GlxBinding::destroyContext(NativeContext context) {
    glXDestroyContext(x11_.display(), static_cast<GLXContext>(context));
}

bool GlxBinding::connected() { return x11_.display() != nullptr; }

bool GlxBinding::makeCurrent(const SdlWindowRecord* window, NativeContext context) {
    Display* display = x11_.display();
    if (window == nullptr) return glXMakeCurrent(display, None, nullptr);
    XErrorTrap trap(display);
    return glXMakeCurrent(display, window->xwindow, static_cast<GLXContext>(context)) && !trap.failed();
}

bool GlxBinding::swap(SdlWindowRecord& window) {
    glXSwapBuffers(x11_.display(), window.xwindow);
    return true;
}

const char* GlxBinding::extensionsString() {
    if (x11_.display() == nullptr) return nullptr;
    return glXQueryExtensionsString(x11_.display(), x11_.screen());
}

bool GlxBinding::offersSwapInterval() {
    const char* names = extensionsString();
    return extensionListContains(names, "GLX_EXT_swap_control") ||
           extensionListContains(names, "GLX_MESA_swap_control") ||
           extensionListContains(names, "GLX_SGI_swap_control");
}

void* GlxBinding::entryPoint(const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// glXChooseFBConfig works on the screen's configurations without any
// context: GLX 1.3, or GLX_SGIX_fbconfig before it.
bool GlxBinding::canChooseFormatsWithoutContext() {
    return versionAtLeast13() || extensionListContains(extensionsString(), "GLX_SGIX_fbconfig");
}

// GLX_ARB_multisample gives the configurations their sample attributes; the
// chooser is the one a current context hands out, so the choice is the same.
bool GlxBinding::choosesMultisampleWithoutContext() {
    if (!versionAtLeast13()) return false;
    if (!extensionListContains(extensionsString(), "GLX_ARB_multisample")) return false;
    return loadFormats();
}

// The WGL attribute list in GLX terms (ATTRIBUTES). GLX, like WGL, takes the
// sample count as a minimum; of the configurations that qualify, the one
// with the fewest samples comes first, then one with an opaque visual.
int GlxBinding::chooseFormats(const int* intAttributes, unsigned maxFormats, int* formats, unsigned* formatCount) {
    Display* const display = x11_.display();
    if (display == nullptr || !loadFormats()) return 0;
    std::vector<int> glx = {GLX_X_RENDERABLE, True, GLX_RENDER_TYPE, GLX_RGBA_BIT};
    int drawable = GLX_WINDOW_BIT;
    for (const int* pair = intAttributes; pair != nullptr && pair[0] != 0; pair += 2) {
        const int value = pair[1];
        const AttributeRow* row = attributeRow(ATTRIBUTES, pair[0]);
        if (row == nullptr) return 0;  // an attribute this chooser does not know
        switch (row->rule) {
        case Rule::Value: glx.insert(glx.end(), {row->name, value}); break;
        case Rule::Boolean: glx.insert(glx.end(), {row->name, value ? True : False}); break;
        case Rule::ColourBits:
            glx.insert(glx.end(), {GLX_RED_SIZE, value / 3, GLX_GREEN_SIZE, value / 3, GLX_BLUE_SIZE, value / 3});
            break;
        case Rule::FullAcceleration:
            // Full acceleration: no slow or non-conformant configuration.
            glx.insert(glx.end(),
                       {row->name, value == WGL_FULL_ACCELERATION_ARB ? GLX_NONE : static_cast<int>(GLX_DONT_CARE)});
            break;
        case Rule::WindowDrawable: drawable = value ? GLX_WINDOW_BIT : static_cast<int>(GLX_DONT_CARE); break;
        case Rule::Ignored:
        case Rule::BackBuffer: break;
        }
    }
    glx.insert(glx.end(), {GLX_DRAWABLE_TYPE, drawable, None});

    int count = 0;
    const XArray found(glXChooseFBConfig(display, x11_.screen(), glx.data(), &count));
    std::vector<GLXFBConfig> configs;
    if (found != nullptr) configs.assign(found.get(), found.get() + count);
    std::stable_sort(configs.begin(), configs.end(), [&](GLXFBConfig a, GLXFBConfig b) {
        const int samplesA = attribute(display, a, GLX_SAMPLES), samplesB = attribute(display, b, GLX_SAMPLES);
        if (samplesA != samplesB) return samplesA < samplesB;
        return (visualDepth(display, a) == OPAQUE_VISUAL_DEPTH) > (visualDepth(display, b) == OPAQUE_VISUAL_DEPTH);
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

bool GlxBinding::swapInterval(int interval) {
    Display* const display = x11_.display();
    if (display == nullptr) return false;
    const char* names = extensionsString();
    if (extensionListContains(names, "GLX_EXT_swap_control")) {
        using Fn = void (*)(Display*, GLXDrawable, int);
        auto fn = reinterpret_cast<Fn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (fn != nullptr) {
            XErrorTrap trap(display);
            fn(display, glXGetCurrentDrawable(), interval);
            return !trap.failed();
        }
    }
    if (extensionListContains(names, "GLX_MESA_swap_control")) {
        using Fn = int (*)(unsigned);
        auto fn = reinterpret_cast<Fn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        if (fn != nullptr) return fn(static_cast<unsigned>(interval)) == 0;
    }
    if (extensionListContains(names, "GLX_SGI_swap_control")) {
        // The SGI form cannot switch synchronisation off (0 is an error).
        using Fn = int (*)(int);
        auto fn = reinterpret_cast<Fn>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
        if (fn != nullptr && interval > 0) return fn(interval) == 0;
    }
    return false;
}

void GlxBinding::shutdown() {
    formats_.clear();
    formatsLoaded_ = false;
}

}  // namespace platform
