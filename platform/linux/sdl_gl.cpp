// The real backend's pixel formats and GL contexts as WGL has them: handles,
// the current context and the WGL extension entry points, over the
// desktop's GL binding (GLX or EGL, see gl_binding.h).

#include "platform/linux/sdl_platform.h"

#include <GL/gl.h>

#include <cstring>

namespace platform {

// The binding's configuration closest to the descriptor.
int SdlPlatform::choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor& descriptor) {
    if (recordForDC(dc) == nullptr) return 0;
    return gl().chooseFormat(descriptor);
}

// A window's format can be set once: any call after `pixelFormat` has become non-zero fails, even
// one asking for the same format. Zero stands for "none set yet", which createContext and
// swapBuffers also test.
bool SdlPlatform::setPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor&) {
    WindowRecord* window = recordForDC(dc);
    if (window == nullptr || window->pixelFormat != 0) return false;
    return gl().setFormat(*window, format);
}

RenderContext SdlPlatform::createContext(DeviceContext dc) {
    WindowRecord* window = recordForDC(dc);
    if (window == nullptr || window->pixelFormat == 0) return 0;
    const NativeContext native = gl().createContext(*window);
    if (native == nullptr) return 0;
    // The number is taken only after the native context exists, so a failed creation uses none up.
    // It must not be 0, which is the failure result here and the request to release in
    // makeCurrent.
    const RenderContext handle = nextContext_++;
    ContextRecord record;
    record.native = native;
    record.format = window->pixelFormat;
    contexts_[handle] = record;
    return handle;
}

bool SdlPlatform::makeCurrent(DeviceContext dc, RenderContext context) {
    if (!gl().connected()) return false;
    // A zero context releases the current one, whatever `dc` is.
    if (context == 0) {
        gl().makeCurrent(nullptr, nullptr);
        currentContext_ = 0;
        currentDC_ = 0;
        releaseRetiredDrawable();
        return true;
    }
    auto found = contexts_.find(context);
    WindowRecord* window = recordForDC(dc);
    // A context may move between windows as long as their formats are equal: one created on a
    // window with format 5 is accepted on another with format 5 and refused on one with format 7.
    if (found == contexts_.end() || window == nullptr || window->pixelFormat != found->second.format) return false;
    // The members change only after the binding has switched, so a failed switch leaves the
    // previous context and device context recorded.
    if (!gl().makeCurrent(window, found->second.native)) return false;
    currentContext_ = context;
    currentDC_ = dc;
    releaseRetiredDrawable();
    return true;
}

bool SdlPlatform::deleteContext(RenderContext context) {
    auto found = contexts_.find(context);
    if (found == contexts_.end()) return false;
    // Released before it is destroyed, so that `currentContext_` does not go on naming a handle
    // that is about to be erased.
    if (currentContext_ == context) makeCurrent(0, 0);
    gl().destroyContext(found->second.native);
    contexts_.erase(found);
    return true;
}

DeviceContext SdlPlatform::currentDC() { return currentDC_; }

// Depends on the window's format alone; `dc` need not be the current one.
bool SdlPlatform::swapBuffers(DeviceContext dc) {
    WindowRecord* window = recordForDC(dc);
    if (window == nullptr || window->pixelFormat == 0) return false;
    return gl().swap(*window);
}

const char* SdlPlatform::glExtensionsString() {
    if (currentContext_ == 0) return nullptr;
    return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
}

// --- Entry points ---------------------------------------------------------------------------

// Like wglGetProcAddress, every look-up needs a current context.
void* SdlPlatform::getProcAddress(const char* name) {
    if (name == nullptr || currentContext_ == 0) return nullptr;
    if (std::strcmp(name, "wglGetExtensionsStringARB") == 0) {
        // The adapters are static because a plain function pointer carries no object; they find
        // theirs through `s_instance`.
        return reinterpret_cast<void*>(&SdlPlatform::getExtensionsStringAdapter);
    }
    if (std::strcmp(name, "wglChoosePixelFormatARB") == 0) {
        // Null tells the caller that the entry point is not available, so it is given only when
        // the binding offers the function.
        return gl().offersFormatChooser() ? reinterpret_cast<void*>(&SdlPlatform::choosePixelFormatAdapter) : nullptr;
    }
    if (std::strcmp(name, "wglSwapIntervalEXT") == 0) {
        return gl().offersSwapInterval() ? reinterpret_cast<void*>(&SdlPlatform::swapIntervalAdapter) : nullptr;
    }
    return gl().entryPoint(name);
}

// The same adapter that getProcAddress gives out, but obtainable while no context is current.
PfnChoosePixelFormatARB SdlPlatform::contextFreeMultisampleChooser() {
    return gl().choosesMultisampleWithoutContext() ? &SdlPlatform::choosePixelFormatAdapter : nullptr;
}

bool SdlPlatform::canChooseFormatsWithoutContext() { return gl().canChooseFormatsWithoutContext(); }

const char* SdlPlatform::getExtensionsStringAdapter(DeviceContext) {
    SdlPlatform* self = s_instance;
    if (self == nullptr) return nullptr;
    return self->gl().extensionsString();
}

// The device context and the float attributes are ignored; only the integer list affects the
// choice.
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

int SdlPlatform::choosePixelFormatARB(const int* intAttributes, unsigned maxFormats, int* formats,
                                      unsigned* formatCount) {
    // Zeroed before the binding is asked, so the caller does not read a stale count if nothing is
    // written.
    if (formatCount) *formatCount = 0;
    return gl().chooseFormats(intAttributes, maxFormats, formats, formatCount);
}

int SdlPlatform::swapInterval(int interval) {
    if (currentContext_ == 0) return 0;
    return gl().swapInterval(interval) ? 1 : 0;
}

}  // namespace platform
