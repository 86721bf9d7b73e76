/*
 * Declares the binding that answers the platform's format, context and swap calls through GLX,
 * with one list of frame-buffer configurations behind the format numbers it takes and returns.
 */
#pragma once
// The GL binding over GLX, on the X11 desktop (see gl_binding.h).

#include <X11/Xlib.h>
#include <GL/glx.h>

#include <vector>

#include "platform/linux/gl_binding.h"

namespace platform {

class SdlPlatform;
class X11Desktop;

class GlxBinding final : public GlBinding {
public:
    GlxBinding(SdlPlatform& sdl, X11Desktop& x11) : sdl_(sdl), x11_(x11) {}

    int chooseFormat(const PixelFormatDescriptor& descriptor) override;
    bool setFormat(SdlWindowRecord& window, int format) override;
    NativeContext createContext(const SdlWindowRecord& window) override;
    void destroyContext(NativeContext context) override;
    bool connected() override;
    bool makeCurrent(const SdlWindowRecord* window, NativeContext context) override;
    bool swap(SdlWindowRecord& window) override;
    bool offersSwapInterval() override;
    bool swapInterval(int interval) override;
    bool offersFormatChooser() override { return loadFormats(); }
    int chooseFormats(const int* intAttributes, unsigned maxFormats, int* formats, unsigned* formatCount) override;
    bool canChooseFormatsWithoutContext() override;
    bool choosesMultisampleWithoutContext() override;
    const char* extensionsString() override;
    void* entryPoint(const char* name) override;
    // The X window is itself the GLX drawable, so the inherited releaseSurface, which does
    // nothing, is enough here.
    bool drawsOnWindow() override { return true; }
    void shutdown() override;

private:
    bool loadFormats();
    int formatIndexOf(GLXFBConfig config);
    // GLX 1.3 or later: frame-buffer configurations are core.
    bool versionAtLeast13();

    // Both are references the binding does not own, so the two objects must outlive it.
    SdlPlatform& sdl_;
    X11Desktop& x11_;
    // Format 1 is formats_[0], which leaves 0 free for none; reordering the list would change what
    // numbers already given to windows mean.
    std::vector<GLXFBConfig> formats_;  // index + 1 is the pixel format number
    // Tells a list not yet asked for from one that came back empty.
    bool formatsLoaded_ = false;
};

}  // namespace platform
