#pragma once
// The Linux backend's GL binding: what the Platform's pixel-format, context
// and WGL-extension calls need from the window system's GL layer. GLX serves
// the X11 desktop (glx_context.cpp), EGL the Wayland one (egl_context.cpp);
// each desktop makes its own, so the binding is chosen with the desktop.
//
// Pixel formats are the binding's configurations as it lists them: format n
// is the n-th, so a format number stays valid for the whole run, as on
// Windows. The platform keeps the handles, the current context and the
// window records; the binding only makes the calls.

#include <cstddef>
#include <vector>

#include "platform/Platform.h"

namespace platform {

struct SdlWindowRecord;
// A GLXContext or an EGLContext.
using NativeContext = void*;

// How a WGL attribute of wglChoosePixelFormatARB's list becomes the
// binding's own: each binding has a table of these rows.
enum class AttributeRule {
    Value,             // the binding's attribute, the same value
    Boolean,           // the binding's attribute, true or false
    ColourBits,        // the red, green and blue sizes, a third each
    FullAcceleration,  // the caveat: none for full acceleration
    WindowDrawable,    // the drawable or surface type: a window, else any
    Ignored,           // no attribute of the binding's
    BackBuffer,        // every configuration has one: none qualifies without
};
struct AttributeRow {
    int wgl;
    AttributeRule rule;
    int name;  // the binding's attribute
};
// The table's row for a WGL attribute; null for one it does not know.
template <std::size_t N>
const AttributeRow* attributeRow(const AttributeRow (&table)[N], int wgl) {
    for (const AttributeRow& row : table) {
        if (row.wgl == wgl) return &row;
    }
    return nullptr;
}

class GlBinding {
public:
    virtual ~GlBinding() = default;

    // The configuration closest to the descriptor; 0 for none.
    virtual int chooseFormat(const PixelFormatDescriptor& descriptor) = 0;
    // Gives the window, which has none yet, the format.
    virtual bool setFormat(SdlWindowRecord& window, int format) = 0;
    // A context for the window's format; null on failure.
    virtual NativeContext createContext(const SdlWindowRecord& window) = 0;
    virtual void destroyContext(NativeContext context) = 0;
    // Whether a context can be made current (the binding has its display).
    virtual bool connected() = 0;
    // The context current on the window's drawable; with no window and no
    // context, none current.
    virtual bool makeCurrent(const SdlWindowRecord* window, NativeContext context) = 0;
    virtual bool swap(SdlWindowRecord& window) = 0;

    // WGL_EXT_swap_control: whether it is offered, and the interval set for
    // the current context (whether it took).
    virtual bool offersSwapInterval() = 0;
    virtual bool swapInterval(int interval) = 0;
    // WGL_ARB_pixel_format's chooser: whether it is offered, and the formats
    // that meet the WGL attribute list (as wglChoosePixelFormatARB returns
    // them: 0 for an attribute the binding does not know).
    virtual bool offersFormatChooser() = 0;
    virtual int chooseFormats(const int* intAttributes, unsigned maxFormats, int* formats, unsigned* formatCount) = 0;
    // Whether formats can be chosen with no context current, and whether the
    // chooser then also knows multisampling (so that the multisample choice
    // needs no probe window).
    virtual bool canChooseFormatsWithoutContext() = 0;
    virtual bool choosesMultisampleWithoutContext() = 0;
    // The binding's own extension names (wglGetExtensionsStringARB's).
    virtual const char* extensionsString() = 0;
    virtual void* entryPoint(const char* name) = 0;

    // Whether the window itself is the drawable (it must then outlive a
    // context current on it); else the window's own surface is, which
    // releaseSurface lets go when the window is destroyed.
    virtual bool drawsOnWindow() = 0;
    virtual void releaseSurface(SdlWindowRecord& window) { (void)window; }
    // At shut-down, once every context is destroyed: the display let go.
    virtual void shutdown() = 0;
};

}  // namespace platform
