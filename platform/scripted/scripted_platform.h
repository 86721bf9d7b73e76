#pragma once
// A platform backend for tests: no window system, but real state. Built
// into tarnwick_test_support, never into the program.
//
// Over the shared Win32 model (classes, window records, the queue, the
// activation, the key table) it keeps each window's outer rectangle, a
// client rectangle derived from a frame inset per style, and the z-order; a
// manual performance counter, processor masks, scripted extension strings
// and entry points, and pixel formats and contexts with a "current" binding.
// The test fills the queue from a script. Calls can be made to fail by name, and every call is
// recorded so a test can say "five attempts, then the plain format".
//
// Recorded calls and failure keys share one textual form:
//     name                e.g. "getDC"
//     name:arguments      e.g. "getDC:GLWindowClass", "showWindow:GLWindowClass,5"
// Window-related calls name the window's class as their first argument, so a
// test can fail "createWindow:DummyGLWindowClass" without knowing handles.
// A key matches a call when it equals the name, or when it is a prefix of
// "name:arguments" that ends at the end or at a ',' (so "makeCurrent:none"
// matches the call that makes no context current).
//
// The Win32 rules themselves (classes, window records, the queue, sending,
// activation, size reports, the key table, DefWindowProc) are the shared
// model's (platform/model/), the same one the Linux backend runs on: this
// backend only scripts the world around it. Sent messages (WM_CREATE,
// WM_SIZE, WM_ACTIVATE, WM_DESTROY) reach the window procedure inside the
// call that causes them; posted messages wait in the queue.
//
// Blocking calls never hang a test: when waitMessage or getMessage finds the
// queue empty, the onIdle hook runs; if the queue is still empty afterwards,
// a WM_QUIT with STARVED_EXIT_CODE is queued and starvedCount() goes up.
// Likewise, after frameLimit() swaps a WM_QUIT with FRAME_LIMIT_EXIT_CODE is
// queued so a loop that never stops on its own still ends.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/model/win32_model.h"

namespace platform {

class ScriptedPlatform : public Platform {
public:
    static constexpr int STARVED_EXIT_CODE = 0x5C;
    static constexpr int FRAME_LIMIT_EXIT_CODE = 0x5D;
    // choosePixelFormat's default plain format.
    static constexpr int PLAIN_FORMAT = 1;
    // The multisample chooser's format index for a sample count.
    static constexpr int multisampleFormatFor(int samples) { return 100 + samples; }

    // The model's record of a window, with the geometry and GL state this
    // backend keeps for it.
    struct Window : model::Win32Model::Window {
        Rect rect;  // outer rectangle, screen coordinates
        std::uint64_t zSerial = 0;  // larger is nearer the top within its band
        DeviceContext dc = 0;  // the window's own device context
        int pixelFormat = 0;   // 0 until setPixelFormat
    };

    struct Call {
        std::string name;
        std::string args;
        std::string text() const { return args.empty() ? name : name + ":" + args; }
    };

    struct MessageBoxRecord {
        WindowHandle owner = 0;
        std::string text;
        std::string caption;
        std::uint32_t type = 0;
    };

    struct Context {
        RenderContext handle = 0;
        DeviceContext dc = 0;  // the device context it was created for
        bool deleted = false;
    };

    // How the multisample chooser ("wglChoosePixelFormatARB") answers.
    struct ChooserScript {
        std::vector<int> acceptedSampleCounts;  // a format exists for these counts
        bool reportsNoFormats = false;          // returns 1 but writes 0 formats, whatever is asked
    };

    ScriptedPlatform();
    ~ScriptedPlatform() override;

    // ---- Script: the world -------------------------------------------------
    void setScreenSize(int width, int height);
    void setLogPixelsY(int dotsPerInch);
    void setOsVersion(std::uint32_t major, std::uint32_t minor);
    // What canChooseFormatsWithoutContext answers (default false, as WGL).
    void setCanChooseFormatsWithoutContext(bool can);
    // The frame the "window manager" draws round windows whose style has one
    // (model::hasFrame): thickness of each side. A popup without a caption or
    // border gets none. Default: left 4, top 28, right 4, bottom 4.
    void setFrameInsets(const Rect& insets);
    void setInitializeFailureReason(const char* reason);  // used when "initialize" is failed

    // ---- Script: failures ----------------------------------------------------
    // times < 0: every matching call from now on; otherwise the next `times` matching calls.
    void failCall(const std::string& key, int times = -1);
    // The matching calls throw std::bad_alloc instead, as a call that runs
    // out of memory inside does.
    void throwOutOfMemoryFrom(const std::string& key, int times = -1);
    void clearFailures();

    // ---- Script: the GL driver -------------------------------------------------
    // nullopt: the driver gives no string (null). Both need a current context.
    void setGlExtensions(std::optional<std::string> names);
    void setWindowSystemExtensions(std::optional<std::string> names);
    // Whether getProcAddress hands out these window-system entry points.
    void setHasGetExtensionsString(bool present);
    void setHasSwapInterval(bool present);
    // The intervals the swap-interval entry point accepts (default 0 and 1);
    // others are refused (result 0) and leave the interval as it was.
    void setAcceptedSwapIntervals(std::vector<int> intervals);
    void setHasChoosePixelFormat(bool present);
    void setChooserScript(const ChooserScript& script);
    // choosePixelFormat's answer for plain descriptors (0: none).
    void setPlainPixelFormat(int format);
    // Any other entry point by name (e.g. "glActiveTextureARB"); null removes it.
    void setEntryPoint(const std::string& name, void* address);

    // ---- Script: time and processors ---------------------------------------------
    void setPerformanceFrequency(std::int64_t ticksPerSecond);
    void setCounter(std::int64_t now);
    // Readings handed out first, one per queryPerformanceCounter call; each also becomes "now".
    void queueCounterReadings(const std::vector<std::int64_t>& readings);
    // Added to "now" after each reading that does not come from the queue (0: a stalled counter).
    void setCounterStep(std::int64_t ticks);
    void setProcessAffinity(std::uint64_t processMask, std::uint64_t systemMask);

    // ---- Script: messages and input -------------------------------------------------
    // Posts to the queue without recording a postMessage call.
    void queueMessage(WindowHandle window, std::uint32_t message, WParam wParam = 0, LParam lParam = 0);
    // A key event for the window, posted as the model posts a keyboard's
    // keys: WM_KEYDOWN / WM_KEYUP, or WM_SYSKEYDOWN / WM_SYSKEYUP while Alt is
    // held (or for Alt itself). Sided codes (VK_LMENU, VK_RSHIFT...) are
    // posted as the keyboard sends them: the generic code, with Right Shift
    // told by its scan code and right Ctrl and Alt by the extended bit.
    void queueKey(WindowHandle window, int vk, bool down, bool repeat = false);
    void queueQuit(int exitCode);
    // Sets the key table directly, as if the key had been pressed earlier
    // (or as a modal loop of the system leaves it, which takes the key
    // messages out of the queue itself).
    void setKeyState(int vk, bool down);
    // The key goes up on the keyboard while another window has the focus:
    // its release goes there, so no message comes and the table still shows
    // it held; keyPhysicallyDown says it is up. The next queueKey or
    // setKeyState of the key ends that.
    void releaseElsewhere(int vk);
    // Delivers a message synchronously (a "sent" message), recorded as a dispatch.
    LResult sendMessage(WindowHandle window, std::uint32_t message, WParam wParam = 0, LParam lParam = 0);
    // Replays a message real Windows sends, word for word, through the model
    // (whose activation and minimised state follow it) into the procedure.
    LResult replay(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
    // Another application takes the focus: the active window gets WM_ACTIVATE(WA_INACTIVE).
    void activateOtherApplication();
    // The user brings the window back to the front (a click, Alt+Tab, the
    // taskbar): a minimised one is restored, as Windows does it.
    void activateFromOutside(WindowHandle window, WParam how = WA_ACTIVE);
    // The user minimises the window (its button, the taskbar).
    void minimizeFromOutside(WindowHandle window);
    // The user closes the window from its frame (the close box).
    void closeFromOutside(WindowHandle window);
    // The user asks the process to end from outside its windows (Ctrl+C):
    // runs the interrupt handler, and the wait in progress (or the next one)
    // returns with nothing queued.
    void interrupt();

    // Hooks. onIdle: the queue is empty in waitMessage/getMessage. onSwap: after
    // each swapBuffers, with the number of swaps so far.
    std::function<void(ScriptedPlatform&)> onIdle;
    std::function<void(ScriptedPlatform&, int swapCount)> onSwap;
    // insideDefWindowProc: each message handed to defWindowProc, before the
    // model's own handling (a test's stand-in for a loop of the system's that
    // runs there, taking keys with setKeyState).
    std::function<void(ScriptedPlatform&, const Message&)> insideDefWindowProc;
    void setFrameLimit(int swaps);  // default 100000
    int frameLimit() const { return frameLimit_; }

    // ---- Inspection ----------------------------------------------------------------
    const std::vector<Call>& calls() const { return calls_; }
    std::size_t count(const std::string& key) const;  // recorded calls matching the key
    void clearCalls() { calls_.clear(); }
    const std::vector<MessageBoxRecord>& messageBoxes() const { return messageBoxes_; }
    // Messages handed to window procedures (dispatched or sent), in order.
    const std::vector<Message>& delivered() const { return delivered_; }
    std::size_t deliveredCount(std::uint32_t message) const;
    const std::deque<Message>& queue() const { return model_.queue(); }
    int starvedCount() const { return starved_; }
    int swapCount() const { return swaps_; }

    const Window* window(WindowHandle handle) const;  // destroyed windows stay inspectable
    const Window* findWindow(const std::string& className) const;  // latest window of the class
    bool windowExists(WindowHandle handle) const;  // created and not destroyed
    bool classRegistered(const std::string& className) const { return model_.classRegistered(className); }
    WindowHandle activeWindow() const { return model_.active(); }
    WindowHandle topWindow() const;  // visible, topmost band first
    Rect clientRectOf(WindowHandle handle) const;  // in screen coordinates

    RenderContext currentContext() const { return currentContext_; }
    const Context* context(RenderContext handle) const;
    std::size_t liveContextCount() const;
    // How often a device context was released, a context deleted or a window destroyed.
    int timesReleased(std::uintptr_t handle) const;

    std::uint64_t lastThreadMask() const { return lastThreadMask_; }
    const std::vector<int>& lastChooserAttributes() const { return lastChooserAttributes_; }
    int lastSwapInterval() const { return lastSwapInterval_; }  // asked for, accepted or not
    const std::uint8_t* keyTable() const { return model_.dispatchedKeys().bytes(); }

    // ---- Platform ----------------------------------------------------------------
    bool initialize(const char** reason) override;
    void shutdown() override;
    bool registerClass(const WindowClass& windowClass) override;
    bool unregisterClass(const char* className) override;
    WindowHandle createWindow(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style,
                              int x, int y, int width, int height) override;
    bool destroyWindow(WindowHandle window) override;
    bool adjustWindowRect(Rect& rect, std::uint32_t style, std::uint32_t exStyle) override;
    bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint) override;
    bool getClientRect(WindowHandle window, Rect& rect) override;
    bool getWindowRect(WindowHandle window, Rect& rect) override;
    std::uint32_t getWindowLong(WindowHandle window, int index) override;
    std::uint32_t setWindowLong(WindowHandle window, int index, std::uint32_t value) override;
    bool setWindowPos(WindowHandle window, ZOrder order, int x, int y, int width, int height,
                      std::uint32_t flags) override;
    bool showWindow(WindowHandle window, int command) override;
    bool updateWindow(WindowHandle window) override;
    bool peekMessage(Message& message) override;
    int getMessage(Message& message) override;
    void waitMessage() override;
    LResult dispatchMessage(const Message& message) override;
    bool postMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) override;
    void postQuitMessage(int exitCode) override;
    LResult defWindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) override;
    int screenWidth() override;
    int screenHeight() override;
    int logPixelsY() override;
    bool getKeyboardState(std::uint8_t table[256]) override;
    bool setKeyboardState(const std::uint8_t table[256]) override;
    // The keys as the messages queued so far leave them, less those released elsewhere.
    bool keyPhysicallyDown(int vk) override;
    int messageBox(WindowHandle owner, const char* text, const char* caption, std::uint32_t type) override;
    void setInterruptHandler(void (*onInterrupt)()) override;
    DeviceContext getDC(WindowHandle window) override;
    bool releaseDC(WindowHandle window, DeviceContext dc) override;
    int choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor& descriptor) override;
    bool setPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor& descriptor) override;
    RenderContext createContext(DeviceContext dc) override;
    bool makeCurrent(DeviceContext dc, RenderContext context) override;
    bool deleteContext(RenderContext context) override;
    DeviceContext currentDC() override;
    void* getProcAddress(const char* name) override;
    const char* glExtensionsString() override;
    bool swapBuffers(DeviceContext dc) override;
    std::int64_t queryPerformanceFrequency() override;
    std::int64_t queryPerformanceCounter() override;
    bool getProcessAffinityMask(std::uint64_t& processMask, std::uint64_t& systemMask) override;
    std::uint64_t setThreadAffinityMask(std::uint64_t mask) override;
    bool getVersion(OsVersion& version) override;
    bool canChooseFormatsWithoutContext() override;

    // The descriptors passed to choosePixelFormat / setPixelFormat, latest last.
    const std::vector<PixelFormatDescriptor>& descriptorsChosen() const { return descriptorsChosen_; }
    const std::vector<PixelFormatDescriptor>& descriptorsSet() const { return descriptorsSet_; }

private:
    struct Failure {
        std::string key;
        int remaining;  // < 0: forever
        bool throwsOutOfMemory = false;
    };

    void record(const std::string& name, const std::string& args = std::string());
    bool shouldFail(const std::string& name, const std::string& args = std::string());
    static bool keyMatches(const std::string& key, const Call& call);
    Window* live(WindowHandle handle);
    Window* windowOfDC(DeviceContext dc);
    std::string classOf(WindowHandle handle) const;
    std::string classOfDC(DeviceContext dc) const;
    bool releasedElsewhere_[256] = {};
    void keyBackOnTheKeyboard(int vk);
    // The client area's size as shown (also while minimised).
    void clientSize(const Window& w, std::int32_t& width, std::int32_t& height) const;
    void reportSizeIfChanged(Window& w);
    void raise(Window& w);
    void endIfStarved();
    void starve();
    const char* keep(const std::optional<std::string>& names);

    // Adapters handed out by getProcAddress.
    static const char* getExtensionsStringAdapter(DeviceContext dc);
    static int choosePixelFormatAdapter(DeviceContext dc, const int* intAttributes, const float* floatAttributes,
                                        unsigned maxFormats, int* formats, unsigned* formatCount);
    static int swapIntervalAdapter(int interval);
    static ScriptedPlatform* s_instance;

    // World
    int screenWidth_ = 1920;
    int screenHeight_ = 1080;
    int logPixelsY_ = 96;
    OsVersion osVersion_{6, 1};
    bool canChooseFormatsWithoutContext_ = false;
    model::FrameInsets frameInsets_{4, 28, 4, 4};
    std::string initializeFailureReason_ = "cannot open display";

    std::vector<Failure> failures_;
    std::vector<Call> calls_;
    std::vector<MessageBoxRecord> messageBoxes_;
    std::vector<Message> delivered_;

    model::Win32Model model_{*this, 0x1000};
    DeviceContext nextDC_ = 0x2000;
    RenderContext nextContext_ = 0x3000;
    std::uint64_t nextZ_ = 1;
    int starved_ = 0;
    void (*onInterrupt_)() = nullptr;
    bool wakePending_ = false;
    int swaps_ = 0;
    int frameLimit_ = 100000;

    // GL
    std::list<std::string> keptStrings_;
    const char* glExtensions_ = "GL_ARB_multitexture GL_EXT_texture_filter_anisotropic GL_ARB_multisample";
    const char* wsExtensions_ = "WGL_ARB_extensions_string WGL_ARB_multisample WGL_ARB_pixel_format WGL_EXT_swap_control";
    bool hasGetExtensionsString_ = true;
    bool hasSwapInterval_ = true;
    bool hasChoosePixelFormat_ = true;
    ChooserScript chooser_{{4, 2, 1}, false};
    int plainFormat_ = PLAIN_FORMAT;
    std::map<std::string, void*> entryPoints_;
    std::map<RenderContext, Context> contexts_;
    RenderContext currentContext_ = 0;
    DeviceContext currentDC_ = 0;
    std::map<std::uintptr_t, int> released_;
    std::vector<int> lastChooserAttributes_;
    int lastSwapInterval_ = -1;  // the last one asked for
    std::vector<int> acceptedSwapIntervals_{0, 1};
    std::vector<PixelFormatDescriptor> descriptorsChosen_;
    std::vector<PixelFormatDescriptor> descriptorsSet_;

    // Time and processors
    std::int64_t frequency_ = 1000000;
    std::int64_t now_ = 0;
    std::int64_t step_ = 0;
    std::deque<std::int64_t> readings_;
    std::uint64_t processMask_ = 0xF;
    std::uint64_t systemMask_ = 0xF;
    std::uint64_t threadMask_ = 0xF;
    std::uint64_t lastThreadMask_ = 0;
};

}  // namespace platform
