/*
 * Keeps the Win32 side of the program's windows: classes, window records, the message queue,
 * activation, size reports and key state. A message either goes through send, which calls the
 * window procedure at once, or through post, which queues it until peek or take removes it and
 * dispatch delivers it. Two key tables follow that path: queued_ changes as key messages are
 * posted and dispatched_ as they are dispatched, so the first shows where the second will stand
 * once the queue has been worked off. A window procedure may destroy windows while it runs, so
 * handles are looked up again after a send. Destruction takes two steps: destroy marks the record,
 * discard frees it.
 */
#include "platform/model/win32_model.h"

#include <algorithm>
#include <cstring>

namespace platform::model {

// ---- The key table ---------------------------------------------------------------

namespace {

constexpr std::uint32_t SCAN_LSHIFT = 0x2A;
constexpr std::uint32_t SCAN_RSHIFT = 0x36;
constexpr std::uint32_t SCAN_CONTROL = 0x1D;
constexpr std::uint32_t SCAN_ALT = 0x38;

// PC set-1 scan codes of the letters, A to Z.
constexpr std::uint8_t LETTER_SCAN_CODES[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

}  // namespace

// Builds the key as a keyboard message would carry it. A sided code comes back as the generic code
// plus its side, so sidedCode turns keyFor(VK_RCONTROL) into VK_RCONTROL again; a generic code is
// taken as the left key.
VirtualKey keyFor(int vk) {
    if (vk >= 'A' && vk <= 'Z') return {vk, LETTER_SCAN_CODES[vk - 'A'], false};
    // '1' to '9' run from 0x02 to 0x0A. '0' has a line of its own because its character precedes
    // '1' while its scan code, 0x0B, follows that of '9'.
    if (vk >= '1' && vk <= '9') return {vk, std::uint32_t(0x02 + (vk - '1')), false};
    if (vk == '0') return {vk, 0x0B, false};
    // F10 ends this run at 0x44; the codes of F11 and F12 do not continue it, hence their separate
    // cases.
    if (vk >= 0x70 && vk <= 0x79) return {vk, std::uint32_t(0x3B + (vk - 0x70)), false};  // F1-F10
    switch (vk) {
    case 0x7A: return {vk, 0x57, false};  // F11
    case 0x7B: return {vk, 0x58, false};  // F12
    case VK_ESCAPE: return {vk, 0x01, false};
    case VK_BACK: return {vk, 0x0E, false};
    case VK_TAB: return {vk, 0x0F, false};
    case VK_RETURN: return {vk, 0x1C, false};
    case VK_SPACE: return {vk, 0x39, false};
    // The extended flag sets these keys apart from the numeric keypad keys, which share their scan
    // codes.
    case VK_LEFT: return {vk, 0x4B, true};
    case VK_UP: return {vk, 0x48, true};
    case VK_RIGHT: return {vk, 0x4D, true};
    case VK_DOWN: return {vk, 0x50, true};
    case 0x2D: return {vk, 0x52, true};  // Insert
    case 0x2E: return {vk, 0x53, true};  // Delete
    case 0x24: return {vk, 0x47, true};  // Home
    case 0x23: return {vk, 0x4F, true};  // End
    case 0x21: return {vk, 0x49, true};  // Page Up
    case 0x22: return {vk, 0x51, true};  // Page Down
    // The keyboard sends the generic code with the side in the scan code
    // (Shift) or in the extended flag (Ctrl, Alt).
    case VK_SHIFT:
    case VK_LSHIFT: return {VK_SHIFT, SCAN_LSHIFT, false};
    case VK_RSHIFT: return {VK_SHIFT, SCAN_RSHIFT, false};
    case VK_CONTROL:
    case VK_LCONTROL: return {VK_CONTROL, SCAN_CONTROL, false};
    case VK_RCONTROL: return {VK_CONTROL, SCAN_CONTROL, true};
    case VK_MENU:
    case VK_LMENU: return {VK_MENU, SCAN_ALT, false};
    case VK_RMENU: return {VK_MENU, SCAN_ALT, true};
    // A key not listed keeps its code but has scan code 0, so a message built from it cannot name
    // the physical key.
    default: return {vk, 0, false};
    }
}

// Gives the key's index in a 256-entry table, with left and right modifiers apart. Shift is told
// by scan code, and one other than the right key's counts as left; Ctrl and Alt are told by the
// extended flag.
int sidedCode(const VirtualKey& key) {
    switch (key.vk) {
    case VK_SHIFT: return key.scanCode == SCAN_RSHIFT ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return key.extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return key.extended ? VK_RMENU : VK_LMENU;
    default: return key.vk & 0xFF;
    }
}

// Returns a code without sides unchanged, which is how KeyTable::set recognises that there is no
// generic entry to update.
int genericCode(int vk) {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

// A release is marked as previously down whatever wasDown says, since a key can only be released
// from being held. The repeat count is fixed at 1, so a held key is a series of messages.
LParam keyLParam(const VirtualKey& key, bool down, bool wasDown, bool altHeld) {
    return makeKeyLParam(KeyLParam{1, key.scanCode, key.extended, altHeld, wasDown || !down, !down});
}

// The mask keeps the code within the key table's 256 entries, whatever else a poster put into
// wParam.
VirtualKey keyOfMessage(const Message& message) {
    const KeyLParam bits = keyLParamOf(message.lParam);
    return {int(message.wParam & 0xFF), bits.scanCode, bits.extended};
}

bool isKeyDownMessage(std::uint32_t message) { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }

bool isKeyMessage(std::uint32_t message) {
    return isKeyDownMessage(message) || message == WM_KEYUP || message == WM_SYSKEYUP;
}

// Writes the sided entry first, then derives the generic one from both sides. With both Ctrl keys
// held, releasing the left one leaves VK_CONTROL at 0x80 because VK_RCONTROL still is. Masking
// with 0x80 keeps other bits, which setBytes may have brought in, out of the generic entry.
void KeyTable::apply(const VirtualKey& key, bool down) {
    const int sided = sidedCode(key);
    keys_[sided] = down ? 0x80 : 0x00;
    switch (key.vk) {
    case VK_SHIFT: keys_[VK_SHIFT] = (keys_[VK_LSHIFT] | keys_[VK_RSHIFT]) & 0x80; break;
    case VK_CONTROL: keys_[VK_CONTROL] = (keys_[VK_LCONTROL] | keys_[VK_RCONTROL]) & 0x80; break;
    case VK_MENU: keys_[VK_MENU] = (keys_[VK_LMENU] | keys_[VK_RMENU]) & 0x80; break;
    default: break;
    }
}

// Ignores other messages, so dispatch and recountQueuedKeys can pass in whatever the queue holds.
void KeyTable::apply(const Message& message) {
    if (!isKeyMessage(message.message)) return;
    apply(keyOfMessage(message), isKeyDownMessage(message.message));
}

// A sided code also refreshes its generic entry by way of apply: setting VK_RSHIFT sets VK_SHIFT
// too. Setting VK_SHIFT itself writes that one entry and leaves both sides as they were.
void KeyTable::set(int vk, bool down) {
    keys_[vk & 0xFF] = down ? 0x80 : 0x00;
    const int generic = genericCode(vk & 0xFF);
    if (generic != (vk & 0xFF)) apply(keyFor(vk & 0xFF), down);
}

void KeyTable::copyFrom(const KeyTable& other) { std::memcpy(keys_, other.keys_, sizeof keys_); }

// The 256 in the parameter is not enforced by the language, which passes a pointer; the caller
// must supply a full table.
void KeyTable::setBytes(const std::uint8_t table[256]) { std::memcpy(keys_, table, sizeof keys_); }

// ---- The frame and the rectangles ----------------------------------------------------

std::uint32_t styleAtCreation(std::uint32_t style) {
    // A style that is neither popup nor child is an overlapped window, which has a caption even if
    // none was asked for: style 0 becomes WS_CAPTION | WS_CLIPSIBLINGS.
    if ((style & (WS_POPUP | WS_CHILD)) == 0) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    return style;
}

bool hasFrame(std::uint32_t style) { return (style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME)) != 0; }

// With insets of 4 left, 30 top, 4 right and 4 bottom, the client area (100, 100, 740, 580) gives
// (96, 70, 744, 584).
Rect outerRectFor(const Rect& client, std::uint32_t style, const FrameInsets& frame) {
    if (!hasFrame(style)) return client;
    return Rect{client.left - frame.left, client.top - frame.top, client.right + frame.right,
                client.bottom + frame.bottom};
}

// Undoes outerRectFor, except that an outer rectangle smaller than its frame gives an empty client
// area, not an inverted one: 6 wide from 0 with insets of 4 and 4 yields left 4 and right max(4,
// 2) = 4.
Rect clientRectWithin(const Rect& outer, std::uint32_t style, const FrameInsets& frame) {
    const FrameInsets used = hasFrame(style) ? frame : FrameInsets{};
    const std::int32_t left = outer.left + used.left;
    const std::int32_t top = outer.top + used.top;
    return Rect{left, top, std::max(left, outer.right - used.right), std::max(top, outer.bottom - used.bottom)};
}

// ---- setWindowPos and showWindow ---------------------------------------------------------

WindowPosChange decodeWindowPos(std::uint32_t flags, ZOrder order) {
    WindowPosChange change;
    change.move = (flags & SWP_NOMOVE) == 0;
    change.size = (flags & SWP_NOSIZE) == 0;
    change.zOrder = (flags & SWP_NOZORDER) == 0 && order != ZOrder::Unchanged;
    change.frameChanged = (flags & SWP_FRAMECHANGED) != 0;
    change.show = (flags & SWP_SHOWWINDOW) != 0;
    // Show wins when both flags are given, so a change never asks for both.
    change.hide = !change.show && (flags & SWP_HIDEWINDOW) != 0;
    // Activation goes only with showing; a plain move or resize leaves the active window alone.
    change.activate = change.show && (flags & SWP_NOACTIVATE) == 0;
    return change;
}

// Right and bottom follow from the new corner, so a move without a size keeps the extent: (10, 10,
// 110, 60) moved to 50, 20 becomes (50, 20, 150, 70). Negative sizes count as 0.
Rect placedRect(const Rect& outer, const WindowPosChange& change, int x, int y, int width, int height) {
    const int left = change.move ? x : outer.left;
    const int top = change.move ? y : outer.top;
    const int newWidth = change.size ? std::max(0, width) : outer.right - outer.left;
    const int newHeight = change.size ? std::max(0, height) : outer.bottom - outer.top;
    return Rect{left, top, left + newWidth, top + newHeight};
}

ShowCommand decodeShowCommand(int command) {
    ShowCommand show;
    switch (command) {
    case SW_HIDE: show.hide = true; break;
    case SW_MINIMIZE: show.minimize = true; break;
    case SW_SHOW: show.activate = true; break;
    // All fields stay false: the window is to be shown with neither its activation nor its
    // minimised state changed.
    case SW_SHOWNA: break;
    case SW_SHOWNOACTIVATE: show.restore = true; break;
    default:  // SW_SHOWNORMAL, SW_RESTORE and the rest
        show.restore = true;
        show.activate = true;
        break;
    }
    return show;
}

// ---- Classes ------------------------------------------------------------------------

Win32Model::Win32Model(Platform& desktop, WindowHandle firstHandle) : desktop_(desktop), nextHandle_(firstHandle) {}

bool Win32Model::registerClass(const WindowClass& windowClass) {
    if (windowClass.className == nullptr || windowClass.className[0] == '\0' || windowClass.windowProc == nullptr)
        return false;
    const std::string name = windowClass.className;
    if (classes_.count(name) != 0) return false;  // already registered, as on Windows
    // The caller's name need not outlive this call, so the kept class points at an owned copy. The
    // copy sits on the heap behind a unique_ptr, so its characters stay put when the pointer is
    // moved into the map.
    auto ownedName = std::make_unique<std::string>(name);
    auto kept = std::make_unique<WindowClass>(windowClass);
    kept->className = ownedName->c_str();
    classes_[name] = std::move(kept);
    classNames_[name] = std::move(ownedName);
    return true;
}

bool Win32Model::unregisterClass(const char* className) {
    if (className == nullptr) return false;
    const std::string name = className;
    if (classes_.count(name) == 0) return false;
    // A destroyed window whose record has not yet been discarded does not hold its class back.
    for (const auto& entry : windows_)
        if (!entry.second->destroyed && entry.second->className == name) return false;  // still in use
    classes_.erase(name);
    classNames_.erase(name);
    return true;
}

bool Win32Model::classRegistered(const std::string& className) const { return classes_.count(className) != 0; }

// ---- Windows ------------------------------------------------------------------------

Win32Model::Window* Win32Model::add(std::unique_ptr<Window> owned, std::uint32_t exStyle, const char* className,
                                    const char* title, std::uint32_t style) {
    // On failure the record passed in is freed with the parameter. No message is sent here;
    // created does that once the window is ready for it.
    if (className == nullptr || owned == nullptr) return nullptr;
    auto cls = classes_.find(className);
    if (cls == classes_.end()) return nullptr;
    Window& window = *owned;
    window.handle = nextHandle_++;
    window.className = className;
    window.title = title == nullptr ? "" : title;
    window.windowProc = cls->second->windowProc;
    // Visible, minimised and topmost are kept in fields of their own and merged in by windowLong,
    // so their bits must stay out of the stored styles or the two could disagree.
    window.style = window.frameStyle = styleAtCreation(style) & ~(WS_VISIBLE | WS_MINIMIZE);
    window.exStyle = window.frameExStyle = exStyle & ~WS_EX_TOPMOST;
    window.topmost = (exStyle & WS_EX_TOPMOST) != 0;
    windows_[window.handle] = std::move(owned);
    return &window;
}

// Also false if the window procedure accepted WM_CREATE but destroyed the window while handling
// it.
bool Win32Model::created(WindowHandle handle) {
    if (send(handle, WM_CREATE, 0, 0) != -1) return live(handle) != nullptr;
    // As on Windows: a refused creation destroys the half-made window.
    desktop_.destroyWindow(handle);
    return false;
}

bool Win32Model::destroy(WindowHandle handle) {
    Window* window = live(handle);
    if (window == nullptr || window->destroying) return false;
    // Set before anything is sent: a destroy called again from the window procedure then returns
    // false, and activate refuses the window.
    window->destroying = true;
    deactivate(handle);
    // Sent while the window and its device context still exist, so the
    // window procedure can release what it holds on them.
    send(handle, WM_DESTROY, 0, 0);
    window = live(handle);
    if (window != nullptr) {
        window->destroyed = true;
        window->visible = false;
    }
    // Messages posted to a window die with it; the key table to come is
    // then what the remaining ones make of the present one.
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const Message& m) { return m.window == handle; }),
                 queue_.end());
    recountQueuedKeys();
    return true;
}

// Sends nothing, not even WM_ACTIVATE, and ends the life of the record, so pointers to it must not
// be used afterwards.
void Win32Model::discard(WindowHandle handle) {
    if (active_ == handle) active_ = 0;
    windows_.erase(handle);
}

// Finds only windows not yet destroyed; record also finds those that still await discard.
Win32Model::Window* Win32Model::live(WindowHandle handle) {
    auto it = windows_.find(handle);
    if (it == windows_.end() || it->second->destroyed) return nullptr;
    return it->second.get();
}

const Win32Model::Window* Win32Model::record(WindowHandle handle) const {
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second.get();
}

Win32Model::Window* Win32Model::record(WindowHandle handle) {
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second.get();
}

std::uint32_t Win32Model::windowLong(const Window& window, int index) const {
    if (index == GWL_STYLE)
        return window.style | (window.visible ? WS_VISIBLE : 0u) | (window.minimized ? WS_MINIMIZE : 0u);
    if (index == GWL_EXSTYLE) return window.exStyle | (window.topmost ? WS_EX_TOPMOST : 0u);
    return 0;
}

std::uint32_t Win32Model::setWindowLong(Window& window, int index, std::uint32_t value) {
    // Read before the write, because the caller gets the old value back, state bits included.
    const std::uint32_t previous = windowLong(window, index);
    if (index == GWL_STYLE) {
        window.style = value & ~(WS_VISIBLE | WS_MINIMIZE);
    } else if (index == GWL_EXSTYLE) {
        window.exStyle = value & ~WS_EX_TOPMOST;
    } else {
        return 0;
    }
    return previous;
}

Rect Win32Model::clientRect(const Window& window, std::int32_t width, std::int32_t height) const {
    if (window.minimized) return Rect{};
    return Rect{0, 0, width, height};
}

// The frame is drawn from frameStyle, so a style set through setWindowLong reaches the decorations
// only after this copy.
void Win32Model::frameChanged(Window& window) {
    window.frameStyle = window.style;
    window.frameExStyle = window.exStyle;
}

// ---- Messages -------------------------------------------------------------------------

LResult Win32Model::send(WindowHandle handle, std::uint32_t message, WParam wParam, LParam lParam) {
    Window* window = live(handle);
    if (window == nullptr || window->windowProc == nullptr) return 0;
    // Counts sent messages only; dispatched ones are not included.
    ++sentCount_;
    if (onDeliver) onDeliver(Message{handle, message, wParam, lParam});
    return window->windowProc(handle, message, wParam, lParam);
}

bool Win32Model::post(WindowHandle handle, std::uint32_t message, WParam wParam, LParam lParam) {
    // Handle 0 is accepted as a message for no window; dispatch then calls no window procedure.
    if (handle != 0 && live(handle) == nullptr) return false;
    queue_.push_back(Message{handle, message, wParam, lParam});
    if (isKeyMessage(message)) queued_.apply(queue_.back());
    return true;
}

void Win32Model::postQuit(int exitCode) { queue_.push_back(Message{0, WM_QUIT, WParam(exitCode), 0}); }

// Removes the message it returns, and leaves the argument untouched when the queue is empty.
bool Win32Model::peek(Message& message) {
    if (queue_.empty()) return false;
    message = queue_.front();
    queue_.pop_front();
    return true;
}

// Does not wait: an empty queue gives -1, WM_QUIT 0, anything else 1. A loop that tests only for
// zero would therefore carry on with a blank message.
int Win32Model::take(Message& message) {
    if (!peek(message)) {
        message = Message{};
        return -1;
    }
    return message.message == WM_QUIT ? 0 : 1;
}

LResult Win32Model::dispatch(const Message& message) {
    // Applied before delivery, so the window procedure already finds this key in the table, and
    // applied even if the window has gone, since the key changed all the same.
    dispatched_.apply(message);
    Window* window = live(message.window);
    if (window == nullptr || window->windowProc == nullptr) return 0;
    if (onDeliver) onDeliver(message);
    return window->windowProc(message.window, message.message, message.wParam, message.lParam);
}

// ---- Activation ----------------------------------------------------------------------------

namespace {
WParam minimizedWord(const Win32Model::Window* window) {
    // The high word of WM_ACTIVATE's wParam: a minimised window gives 0x10000, to be combined with
    // the activation kind in the low word.
    return makeWParam(0, window != nullptr && window->minimized ? 1 : 0);
}
}  // namespace

void Win32Model::activate(WindowHandle handle, WParam how) {
    Window* window = live(handle);
    if (window == nullptr || window->destroying || active_ == handle) return;
    // The old window hears of its loss before the new one hears of its gain.
    if (active_ != 0) deactivate(active_);
    active_ = handle;
    send(handle, WM_ACTIVATE, how | minimizedWord(live(handle)), 0);
}

void Win32Model::deactivate(WindowHandle handle) {
    if (handle == 0 || active_ != handle) return;
    // Cleared before the send, so a nested call for the same window returns at once.
    active_ = 0;
    send(handle, WM_ACTIVATE, WA_INACTIVE | minimizedWord(live(handle)), 0);
}

// ---- Sizes ---------------------------------------------------------------------------------

void Win32Model::reportSize(WindowHandle handle, std::int32_t width, std::int32_t height) {
    Window* window = live(handle);
    if (window == nullptr) return;
    // Minimised outranks maximised, and the maximised flag is left alone, so a later restore
    // reports SIZE_MAXIMIZED again.
    const WParam kind = window->minimized ? SIZE_MINIMIZED : window->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    if (kind == SIZE_MINIMIZED) width = height = 0;
    // The kind is compared too: going from restored to maximised is reported even at an unchanged
    // size.
    if (width == window->reportedWidth && height == window->reportedHeight && kind == window->reportedKind) return;
    // Stored before the send, so that a window procedure which triggers the same report again does
    // not recurse.
    window->reportedWidth = width;
    window->reportedHeight = height;
    window->reportedKind = kind;
    send(handle, WM_SIZE, kind, makeLParam(std::uint32_t(width), std::uint32_t(height)));
}

void Win32Model::minimized(WindowHandle handle) {
    Window* window = live(handle);
    if (window == nullptr || window->minimized) return;
    // Set before deactivate, whose WM_ACTIVATE then says that the window is minimised.
    window->minimized = true;
    deactivate(handle);
    reportSize(handle, 0, 0);
}

void Win32Model::restored(WindowHandle handle, std::int32_t width, std::int32_t height, bool activateIt) {
    Window* window = live(handle);
    if (window == nullptr) return;
    // Runs while the minimised flag still stands, so WM_ACTIVATE carries it; the flag is cleared
    // before the size is reported.
    if (activateIt) activate(handle);
    if ((window = live(handle)) == nullptr) return;
    window->minimized = false;
    reportSize(handle, width, height);
}

// Takes over the state the message implies and delivers that one message. Going through activate
// or reportSize instead could add a WM_ACTIVATE for another window or drop a size already
// reported.
LResult Win32Model::replay(WindowHandle handle, std::uint32_t message, WParam wParam, LParam lParam) {
    Window* window = live(handle);
    if (window == nullptr) return 0;
    if (message == WM_ACTIVATE) {
        if (loWord(wParam) != WA_INACTIVE)
            active_ = handle;
        else if (active_ == handle)
            active_ = 0;
    } else if (message == WM_SIZE) {
        window->minimized = wParam == SIZE_MINIMIZED;
        window->maximized = wParam == SIZE_MAXIMIZED;
        window->reportedKind = wParam;
        window->reportedWidth = std::int32_t(loWord(lParam));
        window->reportedHeight = std::int32_t(hiWord(lParam));
    }
    return send(handle, message, wParam, lParam);
}

// ---- Keys ------------------------------------------------------------------------------------

void Win32Model::postKey(WindowHandle handle, const VirtualKey& key, bool down, bool repeat) {
    // Judged by queued_, since the message must fit those posted before it, not how far the
    // program has read. Alt's own press counts as held, and at its release queued_ still has it
    // down: Alt, F4 pressed and released in turn all give WM_SYSKEY messages.
    const bool alt = key.vk == VK_MENU ? (down || queued_.altHeld()) : queued_.altHeld();
    const std::uint32_t message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    if (!post(handle, message, WParam(key.vk), keyLParam(key, down, repeat, alt))) return;
    // Kept by side so that a release made up later, as in syncKeys, can carry the same scan code
    // and extended flag as the press.
    if (down) postedAs_[sidedCode(key)] = key;
}

void Win32Model::recountQueuedKeys() {
    // Starts from what has been dispatched and replays the queue. If A is down there and its
    // queued release has been removed, A counts as held again.
    queued_.copyFrom(dispatched_);
    for (const Message& m : queue_) queued_.apply(m);
}

// ---- DefWindowProc ---------------------------------------------------------------------------

LResult Win32Model::defWindowProc(WindowHandle handle, std::uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case WM_SYSKEYDOWN:
        // Alt+F4: the close goes round by the system menu's command, as
        // Windows' own DefWindowProc does it.
        if (wParam == WParam(VK_F4) && keyLParamOf(lParam).altDown) post(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system, so 0xF063 must still
        // match SC_CLOSE, 0xF060.
        if ((wParam & 0xFFF0) == SC_CLOSE) send(handle, WM_CLOSE, 0, 0);
        if ((wParam & 0xFFF0) == SC_MINIMIZE) desktop_.showWindow(handle, SW_MINIMIZE);
        if ((wParam & 0xFFF0) == SC_RESTORE) desktop_.showWindow(handle, SW_RESTORE);
        return 0;
    case WM_CLOSE:
        // Reached only if the window procedure passes WM_CLOSE on; one that handles it itself can
        // keep the window open.
        desktop_.destroyWindow(handle);
        return 0;
    case WM_NCACTIVATE:
        return 1;  // the frame may be drawn as asked
    default:
        // For WM_CREATE this 0 means that creation may go on, as only -1 refuses it.
        return 0;
    }
}

}  // namespace platform::model
