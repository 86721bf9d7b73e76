#pragma once
// The GL binding over EGL, on the Wayland desktop (see gl_binding.h).

#include <EGL/egl.h>

#include <vector>

#include "platform/linux/gl_binding.h"

namespace platform {

class SdlPlatform;
class WaylandDesktop;

class EglBinding final : public GlBinding {
public:
    EglBinding(SdlPlatform& sdl, WaylandDesktop& desktop) : sdl_(sdl), desktop_(desktop) {}

    int chooseFormat(const PixelFormatDescriptor& descriptor) override;
    bool setFormat(SdlWindowRecord& window, int format) override;
    NativeContext createContext(const SdlWindowRecord& window) override;
    void destroyContext(NativeContext context) override;
    bool connected() override { return eglDisplay_ != EGL_NO_DISPLAY; }
    bool makeCurrent(const SdlWindowRecord* window, NativeContext context) override;
    bool swap(SdlWindowRecord& window) override;
    // eglSwapInterval is core EGL.
    bool offersSwapInterval() override { return true; }
    bool swapInterval(int interval) override;
    bool offersFormatChooser() override { return true; }
    int chooseFormats(const int* intAttributes, unsigned maxFormats, int* formats, unsigned* formatCount) override;
    // EGL chooses its configurations by attributes, samples among them,
    // without any context.
    bool canChooseFormatsWithoutContext() override { return true; }
    bool choosesMultisampleWithoutContext() override { return loadFormats(); }
    const char* extensionsString() override;
    void* entryPoint(const char* name) override;
    bool drawsOnWindow() override { return false; }
    void releaseSurface(SdlWindowRecord& window) override;
    void shutdown() override;

    // The surface follows the window's size in pixels (with the next frame).
    void resizeSurface(SdlWindowRecord& window);
    // A new surface of the same format for a window being hidden, current
    // where the old one was (see egl_context.cpp).
    void renewSurface(SdlWindowRecord& window);
    // A frame of the new window's black, where it has presented none.
    void presentBlankFrame(SdlWindowRecord& window);

private:
    bool loadFormats();

    SdlPlatform& sdl_;
    WaylandDesktop& desktop_;
    EGLDisplay eglDisplay_ = EGL_NO_DISPLAY;
    std::vector<EGLConfig> eglFormats_;  // index + 1 is the pixel format number
    bool formatsLoaded_ = false;
};

}  // namespace platform
