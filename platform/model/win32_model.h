#pragma once
// The Win32 desktop's own rules, written once for the backends that have to
// stand in for it: the Linux backend (platform/linux/) and the scripted one
// (platform/scripted/). platform/win32/ has the real thing and does not use
// this.
//
// The model keeps what Windows keeps for a program: the class registry, the
// window records (styles, shown, minimised, topmost, the size last reported),
// the posted queue with WM_QUIT, which window is active, and the key table,
// both as the key messages dispatched so far leave it (what GetKeyboardState
// hands out) and as the ones queued so far will leave it. It carries out the
// rules that do not depend on any desktop:
//   - a sent message reaches the window procedure inside the call that sends
//     it; a posted one waits in the queue; messages posted to a window die
//     with it;
//   - activation moves from window to window with WM_ACTIVATE, the high word
//     non-zero while the window concerned is minimised;
//   - WM_SIZE says SIZE_RESTORED, SIZE_MINIMIZED (lParam 0) or
//     SIZE_MAXIMIZED, and comes only when the size or the kind has changed;
//   - key messages carry Windows' lParam (repeat count, scan code, extended
//     key, context code, previous state, transition) and are system keys
//     while Alt is held;
//   - DefWindowProc: Alt+F4 (WM_SYSKEYDOWN VK_F4 with the context code) posts
//     WM_SYSCOMMAND SC_CLOSE, SC_CLOSE sends WM_CLOSE, WM_CLOSE destroys the
//     window; destruction deactivates the window, then sends WM_DESTROY;
//   - a window has a frame by its style bits, the ones in force since the
//     last SWP_FRAMECHANGED; the outer rectangle is the client's grown by it;
//     a minimised window's client rectangle is empty;
//   - what setWindowPos's flags and showWindow's commands ask for (shown,
//     hidden, activated or not, restored or not), and GetMessage's results.
// What the desktop decides (where a window is, what the window manager does,
// when the focus comes) stays with each backend, which tells the model what
// happened through the calls below.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/Platform.h"

namespace platform::model {

// A key as a key message carries it: the virtual-key code (the generic one
// for Shift, Ctrl and Alt), the PC set-1 scan code and the extended-key flag.
struct VirtualKey {
    int vk = 0;
    std::uint32_t scanCode = 0;
    bool extended = false;
};

// The key a keyboard sends for a virtual-key code, generic or sided:
// VK_RSHIFT is VK_SHIFT with scan code 0x36 (not extended); VK_RCONTROL and
// VK_RMENU are VK_CONTROL and VK_MENU with the extended flag; the arrows and
// the editing block are extended. Codes without a key of their own come back
// with scan code 0.
VirtualKey keyFor(int vk);
// The key-table entry of a key's side: VK_LSHIFT, VK_RSHIFT, VK_LCONTROL...;
// the code itself for every other key.
int sidedCode(const VirtualKey& key);
// VK_SHIFT for VK_LSHIFT and VK_RSHIFT, and so on; other codes unchanged.
int genericCode(int vk);
// A key message's lParam (makeKeyLParam): repeat count 1, the key's scan
// code and extended flag, the context code while Alt is held, the previous
// state for a repeat and for every release, the transition on release.
LParam keyLParam(const VirtualKey& key, bool down, bool wasDown, bool altHeld);
// The key a key message is about (from wParam and lParam).
VirtualKey keyOfMessage(const Message& message);
bool isKeyMessage(std::uint32_t message);
bool isKeyDownMessage(std::uint32_t message);

// ---- The frame and the rectangles ---------------------------------------------
// How thick a window's frame is on each side, in pixels.
struct FrameInsets {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

// The style of a new window as Windows keeps it: an overlapped window (neither
// WS_POPUP nor WS_CHILD) always gets a caption and WS_CLIPSIBLINGS.
std::uint32_t styleAtCreation(std::uint32_t style);
// Whether a window of the style has a frame round its client area: a
// caption, a sizing border, a thin border or a dialog frame (WS_CAPTION,
// WS_THICKFRAME, WS_BORDER, WS_DLGFRAME). A window with none of them, a
// popup for one, is all client area.
bool hasFrame(std::uint32_t style);
// The outer rectangle round a client rectangle, both in screen coordinates,
// for a window of the style with the desktop's frame (AdjustWindowRect).
Rect outerRectFor(const Rect& client, std::uint32_t style, const FrameInsets& frame);
// The client rectangle inside an outer one: empty, never inside out, where
// the frame does not fit.
Rect clientRectWithin(const Rect& outer, std::uint32_t style, const FrameInsets& frame);

// ---- setWindowPos and showWindow -------------------------------------------------
// What a setWindowPos call asks for, from its flags.
struct WindowPosChange {
    bool move = false;          // without SWP_NOMOVE
    bool size = false;          // without SWP_NOSIZE
    bool zOrder = false;        // without SWP_NOZORDER, to a band other than "unchanged"
    bool frameChanged = false;  // SWP_FRAMECHANGED: the frame follows the style set since
    bool show = false;          // SWP_SHOWWINDOW
    bool hide = false;          // SWP_HIDEWINDOW (without SWP_SHOWWINDOW)
    // Shown and made the active window: SWP_SHOWWINDOW without SWP_NOACTIVATE.
    bool activate = false;
};
WindowPosChange decodeWindowPos(std::uint32_t flags, ZOrder order);
// The outer rectangle after the change: the new position and size where the
// flags do not keep the present ones.
Rect placedRect(const Rect& outer, const WindowPosChange& change, int x, int y, int width, int height);

// What a showWindow command does. Each backend's showWindow returns whether
// the window was visible before the call, as ShowWindow does.
struct ShowCommand {
    bool hide = false;      // SW_HIDE
    bool minimize = false;  // SW_MINIMIZE, which also deactivates the window
    // A minimised window is restored (SW_SHOWNORMAL, SW_RESTORE,
    // SW_SHOWNOACTIVATE); SW_SHOW and SW_SHOWNA leave it minimised.
    bool restore = false;
    bool activate = false;  // all but SW_SHOWNA and SW_SHOWNOACTIVATE
};
ShowCommand decodeShowCommand(int command);

// 256 entries by virtual-key code, bit 7 set for a held key; the generic
// Shift, Ctrl and Alt entries are held while either side is.
class KeyTable {
public:
    void apply(const VirtualKey& key, bool down);
    // A key message's effect; other messages change nothing.
    void apply(const Message& message);
    // Sets one code (a sided one also sets its generic entry).
    void set(int vk, bool down);
    bool held(int vk) const { return (keys_[vk & 0xFF] & 0x80) != 0; }
    bool altHeld() const { return held(VK_MENU); }
    const std::uint8_t* bytes() const { return keys_; }
    void copyFrom(const KeyTable& other);
    // Takes the table as given, byte for byte (SetKeyboardState).
    void setBytes(const std::uint8_t table[256]);

private:
    std::uint8_t keys_[256] = {};
};

class Win32Model {
public:
    // A backend keeps its own fields in a type derived from this one.
    struct Window {
        virtual ~Window() = default;
        WindowHandle handle = 0;
        std::string className;
        std::string title;
        WindowProc windowProc = nullptr;
        std::uint32_t style = 0;    // without WS_VISIBLE and WS_MINIMIZE: those are states
        std::uint32_t exStyle = 0;  // without WS_EX_TOPMOST
        // The styles whose frame is in force: the ones at creation, then the
        // ones set with setWindowLong once SWP_FRAMECHANGED applies them.
        std::uint32_t frameStyle = 0;
        std::uint32_t frameExStyle = 0;
        bool visible = false;
        bool minimized = false;
        bool maximized = false;
        bool topmost = false;
        bool destroying = false;  // inside destroy: WM_DESTROY is on its way
        bool destroyed = false;   // kept for inspection; never live again
        std::int32_t reportedWidth = -1;  // what the last WM_SIZE said
        std::int32_t reportedHeight = -1;
        WParam reportedKind = SIZE_RESTORED;
    };

    // `desktop` is the backend: DefWindowProc's close destroys the window
    // through its destroyWindow, which releases what the desktop holds.
    explicit Win32Model(Platform& desktop, WindowHandle firstHandle = 0x100);

    // ---- Classes -------------------------------------------------------------
    // False for an unnamed class, one without a procedure, or a name taken.
    bool registerClass(const WindowClass& windowClass);
    // False while a window of the class lives, as on Windows.
    bool unregisterClass(const char* className);
    bool classRegistered(const std::string& className) const;

    // ---- Windows -------------------------------------------------------------
    // Keeps `window` as the record of a new window of a registered class,
    // not yet told of its creation (null for an unknown class). The backend
    // makes its own window, then calls created().
    Window* add(std::unique_ptr<Window> window, std::uint32_t exStyle, const char* className, const char* title,
                std::uint32_t style);
    // Sends WM_CREATE. A refusal (-1) destroys the half-made window (its
    // procedure still sees WM_DESTROY) and returns false.
    bool created(WindowHandle handle);
    // The window's destruction, as Windows orders it: deactivation if it is
    // active, then WM_DESTROY; then its posted messages go. False when it is
    // not live or already being destroyed. The backend releases its own
    // window after this returns true.
    bool destroy(WindowHandle handle);
    // Drops a record that never got as far as created() (the desktop refused it).
    void discard(WindowHandle handle);
    // Live: added, not destroyed (also while WM_DESTROY is on its way).
    Window* live(WindowHandle handle);
    const Window* record(WindowHandle handle) const;  // destroyed ones too
    Window* record(WindowHandle handle);
    const std::map<WindowHandle, std::unique_ptr<Window>>& windows() const { return windows_; }

    // getWindowLong / setWindowLong over the record's styles and states.
    std::uint32_t windowLong(const Window& window, int index) const;
    // Returns the previous value. Visible, minimised and topmost are states
    // that only their own calls change; the rest applies at once, the frame
    // with the next frameChanged().
    std::uint32_t setWindowLong(Window& window, int index, std::uint32_t value);
    void frameChanged(Window& window);

    // The client rectangle (GetClientRect) of a window whose client area is
    // width x height: empty while the window is minimised, as on Windows.
    Rect clientRect(const Window& window, std::int32_t width, std::int32_t height) const;

    // ---- Messages ------------------------------------------------------------
    // Calls the window's procedure now. 0 for a window that is not live.
    LResult send(WindowHandle handle, std::uint32_t message, WParam wParam, LParam lParam);
    // False for a window that is not live (0 posts to the thread).
    bool post(WindowHandle handle, std::uint32_t message, WParam wParam, LParam lParam);
    void postQuit(int exitCode);
    bool peek(Message& message);  // removes the front message
    // Removes the front message as GetMessage hands it over: 0 for WM_QUIT,
    // 1 for any other; -1 when none is queued (the backend could not wait
    // for one: GetMessage's error, which a loop waiting for WM_QUIT must end
    // on too).
    int take(Message& message);
    bool queueEmpty() const { return queue_.empty(); }
    const std::deque<Message>& queue() const { return queue_; }
    // The key table takes the message's key, then the procedure gets it.
    LResult dispatch(const Message& message);
    // How many messages have been sent so far: a wait ends when one was.
    std::uint64_t sentCount() const { return sentCount_; }
    // Called with every message handed to a window procedure, sent or
    // dispatched, just before the procedure runs (tests record them).
    std::function<void(const Message&)> onDeliver;

    // ---- Activation ------------------------------------------------------------
    WindowHandle active() const { return active_; }
    // Makes the window the active one: the active window before it is
    // deactivated first. `how`: WA_ACTIVE or WA_CLICKACTIVE. The high word
    // says whether the window is minimised at that moment.
    void activate(WindowHandle handle, WParam how = WA_ACTIVE);
    // Deactivates the window if it is the active one.
    void deactivate(WindowHandle handle);

    // ---- Sizes and shown state ---------------------------------------------------
    // Reports the client size, if it or its kind has changed since the last
    // report: SIZE_MINIMIZED with lParam 0 while minimised, else
    // SIZE_MAXIMIZED or SIZE_RESTORED with the size.
    void reportSize(WindowHandle handle, std::int32_t width, std::int32_t height);
    // The window became minimised (by the program or from outside):
    // deactivation (high word set), then WM_SIZE SIZE_MINIMIZED.
    void minimized(WindowHandle handle);
    // The window is minimised no longer, at the client size given: with
    // `activate`, first the activation that Windows sends while the window is
    // still minimised, then WM_SIZE SIZE_RESTORED.
    void restored(WindowHandle handle, std::int32_t width, std::int32_t height, bool activate);

    // Delivers a message another desktop sent, word for word, after the
    // model's own state has followed it: a WM_ACTIVATE moves the activation,
    // a WM_SIZE the minimised state and the size last reported. So a replay
    // of Windows' own order meets the same model as a live run would.
    LResult replay(WindowHandle handle, std::uint32_t message, WParam wParam, LParam lParam);

    // ---- Keys ------------------------------------------------------------------
    // Posts a key message: WM_SYSKEYDOWN / WM_SYSKEYUP for Alt itself and for
    // any key while Alt is held as queued so far, else WM_KEYDOWN / WM_KEYUP.
    // `repeat`: the key was already down (an auto-repeat, a key found held).
    void postKey(WindowHandle handle, const VirtualKey& key, bool down, bool repeat);
    const KeyTable& dispatchedKeys() const { return dispatched_; }
    KeyTable& dispatchedKeys() { return dispatched_; }
    // What the table will be once the queue is dispatched.
    const KeyTable& queuedKeys() const { return queued_; }
    // The key last posted down at a sided code (for releasing it the same way).
    VirtualKey postedAs(int sided) const { return postedAs_[sided & 0xFF]; }
    // Recounts the queued table from the dispatched one and the queue (after
    // the dispatched table was set directly or messages were dropped).
    void recountQueuedKeys();

    // ---- DefWindowProc ---------------------------------------------------------
    LResult defWindowProc(WindowHandle handle, std::uint32_t message, WParam wParam, LParam lParam);

private:
    Platform& desktop_;
    std::map<std::string, std::unique_ptr<WindowClass>> classes_;
    std::map<std::string, std::unique_ptr<std::string>> classNames_;  // own the names the records point to
    std::map<WindowHandle, std::unique_ptr<Window>> windows_;
    WindowHandle nextHandle_;
    std::deque<Message> queue_;
    std::uint64_t sentCount_ = 0;
    WindowHandle active_ = 0;
    KeyTable dispatched_;
    KeyTable queued_;
    VirtualKey postedAs_[256] = {};
};

}  // namespace platform::model
