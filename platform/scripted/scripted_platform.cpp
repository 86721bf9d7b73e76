/*
 * Answers window, input, GL and timing calls from values and failures set beforehand, and logs the
 * calls so that they can be counted afterwards. A typical call records itself, asks shouldFail
 * whether a scripted failure is due, then acts on model_, which holds the windows, the message
 * queue and the key tables, or on fields of its own. GL functions handed out as bare pointers find
 * their way back through s_instance. When a program waits on an empty queue, onIdle may supply
 * more; failing that, a quit message is posted so that the message loop can end.
 */
#include "platform/scripted/scripted_platform.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform {

// The object the static GL adapters act on. While it is null they answer 0 or null.
ScriptedPlatform* ScriptedPlatform::s_instance = nullptr;

namespace {

// Digits are taken from the low end and put in front, without padding: 0x1F gives "f", then "1f",
// then "0x1f". The loop tests at its end so that 0 still yields a digit, "0x0".
std::string hex(std::uintptr_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "0x" + text;
}

// A comma is added only once there is text before it, so empty leading parts leave no trace while
// later ones do: {"", "a"} gives "a", but {"a", "", "b"} gives "a,,b". Keys written against the
// log have to follow this.
std::string join(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += ',';
        text += part;
    }
    return text;
}

std::string str(long long value) { return std::to_string(value); }

}  // namespace

ScriptedPlatform::ScriptedPlatform() {
    // The instance built last takes over the adapters, even from one that still exists.
    s_instance = this;
    // The callback holds this, so a copied or moved object would go on filling the list of the one
    // it came from.
    model_.onDeliver = [this](const Message& message) { delivered_.push_back(message); };
}

ScriptedPlatform::~ScriptedPlatform() {
    // An older instance that goes away must not take the adapters from a newer one.
    if (s_instance == this) s_instance = nullptr;
}

// ---- Script ------------------------------------------------------------------

void ScriptedPlatform::setScreenSize(int width, int height) {
    screenWidth_ = width;
    screenHeight_ = height;
}
void ScriptedPlatform::setLogPixelsY(int dotsPerInch) { logPixelsY_ = dotsPerInch; }
void ScriptedPlatform::setOsVersion(std::uint32_t major, std::uint32_t minor) { osVersion_ = {major, minor}; }
void ScriptedPlatform::setCanChooseFormatsWithoutContext(bool can) { canChooseFormatsWithoutContext_ = can; }
void ScriptedPlatform::setFrameInsets(const Rect& insets) {
    frameInsets_ = model::FrameInsets{insets.left, insets.top, insets.right, insets.bottom};
}
void ScriptedPlatform::setInitializeFailureReason(const char* reason) { initializeFailureReason_ = reason; }

// The key is a bare call name or a name with its leading arguments, as keyMatches reads it. A
// negative count does not run out, and a count of 0 has no effect.
void ScriptedPlatform::failCall(const std::string& key, int times) { failures_.push_back({key, times}); }
// Shares the list with failCall, so the order of both kinds of entry decides which one a call
// meets first. The exception leaves from inside shouldFail, after the call was logged.
void ScriptedPlatform::throwOutOfMemoryFrom(const std::string& key, int times) {
    failures_.push_back({key, times, true});
}
void ScriptedPlatform::clearFailures() { failures_.clear(); }

// A driver's strings live as long as its context, and callers keep the
// pointers; so an earlier script's text stays valid after it is replaced.
const char* ScriptedPlatform::keep(const std::optional<std::string>& names) {
    // No value and an empty string stay different answers: null for the first, a pointer to "" for
    // the second.
    if (!names) return nullptr;
    // The container must not move its elements as it grows: a short string may keep its characters
    // inside the string object, and pointers handed out earlier would then dangle.
    keptStrings_.push_back(*names);
    return keptStrings_.back().c_str();
}
void ScriptedPlatform::setGlExtensions(std::optional<std::string> names) { glExtensions_ = keep(names); }
void ScriptedPlatform::setWindowSystemExtensions(std::optional<std::string> names) { wsExtensions_ = keep(names); }
void ScriptedPlatform::setHasGetExtensionsString(bool present) { hasGetExtensionsString_ = present; }
void ScriptedPlatform::setHasSwapInterval(bool present) { hasSwapInterval_ = present; }
void ScriptedPlatform::setAcceptedSwapIntervals(std::vector<int> intervals) {
    acceptedSwapIntervals_ = std::move(intervals);
}
void ScriptedPlatform::setHasChoosePixelFormat(bool present) { hasChoosePixelFormat_ = present; }
void ScriptedPlatform::setChooserScript(const ChooserScript& script) { chooser_ = script; }
void ScriptedPlatform::setPlainPixelFormat(int format) { plainFormat_ = format; }
// A null address takes the name out again. The three wgl names that getProcAddress answers itself
// are not looked up here, so an entry for one of them has no effect.
void ScriptedPlatform::setEntryPoint(const std::string& name, void* address) {
    if (address == nullptr)
        entryPoints_.erase(name);
    else
        entryPoints_[name] = address;
}

void ScriptedPlatform::setPerformanceFrequency(std::int64_t ticksPerSecond) { frequency_ = ticksPerSecond; }
void ScriptedPlatform::setCounter(std::int64_t now) { now_ = now; }
// Appends to readings still waiting; they are used up before the counter steps by itself again.
void ScriptedPlatform::queueCounterReadings(const std::vector<std::int64_t>& readings) {
    readings_.insert(readings_.end(), readings.begin(), readings.end());
}
void ScriptedPlatform::setCounterStep(std::int64_t ticks) { step_ = ticks; }
void ScriptedPlatform::setProcessAffinity(std::uint64_t processMask, std::uint64_t systemMask) {
    processMask_ = processMask;
    systemMask_ = systemMask;
    // The thread starts with the whole process mask, which is what the first successful
    // setThreadAffinityMask then returns as the previous one.
    threadMask_ = processMask;
}

void ScriptedPlatform::queueMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    model_.post(window, message, wParam, lParam);
}

void ScriptedPlatform::queueKey(WindowHandle window, int vk, bool down, bool repeat) {
    // A key queued again counts as under the user's hand, so an earlier releaseElsewhere must not
    // keep hiding it from keyPhysicallyDown.
    keyBackOnTheKeyboard(vk);
    model_.postKey(window, model::keyFor(vk), down, repeat);
}

// Makes keyPhysicallyDown report the key as up without queueing a message, as when it is let go
// while another program has the keyboard. The flag goes under the sided code, because
// keyPhysicallyDown resolves a generic code such as VK_SHIFT into its two sides.
void ScriptedPlatform::releaseElsewhere(int vk) {
    releasedElsewhere_[model::sidedCode(model::keyFor(vk & 0xFF))] = true;
}

// Clears both the code as given and its sided form, since releaseElsewhere sets the flag under the
// sided one and the two may differ.
void ScriptedPlatform::keyBackOnTheKeyboard(int vk) {
    releasedElsewhere_[vk & 0xFF] = false;
    releasedElsewhere_[model::sidedCode(model::keyFor(vk & 0xFF))] = false;
}

void ScriptedPlatform::queueQuit(int exitCode) { model_.postQuit(exitCode); }

// Changes the dispatched table directly, with no message. The queued keys are recounted afterwards
// because keyPhysicallyDown answers from them and not from this table.
void ScriptedPlatform::setKeyState(int vk, bool down) {
    keyBackOnTheKeyboard(vk);
    model_.dispatchedKeys().set(vk, down);
    model_.recountQueuedKeys();
}

LResult ScriptedPlatform::sendMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    return model_.send(window, message, wParam, lParam);
}

LResult ScriptedPlatform::replay(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    return model_.replay(window, message, wParam, lParam);
}

void ScriptedPlatform::activateOtherApplication() { model_.deactivate(model_.active()); }

// Shows and raises the window before it is activated; a handle that is no longer live is ignored.
void ScriptedPlatform::activateFromOutside(WindowHandle window, WParam how) {
    Window* w = live(window);
    if (w == nullptr) return;
    w->visible = true;
    raise(*w);
    if (w->minimized) {
        // Activated while still minimised, then restored: Windows' order.
        std::int32_t width = 0, height = 0;
        clientSize(*w, width, height);
        model_.restored(window, width, height, true);
    }
    // Restoring may end with the window destroyed, so the handle is looked up again instead of
    // relying on w.
    if (live(window) != nullptr) model_.activate(window, how);
}

// Only posts the system command; the window stays as it is until the program takes the message and
// handles it. closeFromOutside works the same way.
void ScriptedPlatform::minimizeFromOutside(WindowHandle window) {
    if (live(window) != nullptr) model_.post(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void ScriptedPlatform::closeFromOutside(WindowHandle window) {
    if (live(window) != nullptr) model_.post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// swapBuffers compares for equality after counting, so a limit at or below the number of swaps
// already made is not reached any more.
void ScriptedPlatform::setFrameLimit(int swaps) { frameLimit_ = swaps; }

// ---- Inspection ------------------------------------------------------------------

bool ScriptedPlatform::keyMatches(const std::string& key, const Call& call) {
    // A bare name matches whatever the arguments were.
    if (key == call.name) return true;
    const std::string text = call.text();
    if (text.compare(0, key.size(), key) != 0) return false;
    // A key with arguments must end where an argument ends. One that stops after the class "Main"
    // therefore does not match a call on "MainFrame", but does match "Main" followed by further
    // arguments.
    return text.size() == key.size() || text[key.size()] == ',';
}

// Scripted failures are counted too, since calls are recorded before shouldFail is asked.
std::size_t ScriptedPlatform::count(const std::string& key) const {
    return std::size_t(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return keyMatches(key, c); }));
}

std::size_t ScriptedPlatform::deliveredCount(std::uint32_t message) const {
    return std::size_t(
        std::count_if(delivered_.begin(), delivered_.end(), [&](const Message& m) { return m.message == message; }));
}

// Finds destroyed windows as well, so callers that need a living one must check the flag, as
// windowExists does. The cast relies on createWindow giving the model a Window to keep.
const ScriptedPlatform::Window* ScriptedPlatform::window(WindowHandle handle) const {
    return static_cast<const Window*>(model_.record(handle));
}

// Does not stop at the first match: of several windows of a class, the last in the model's order
// is returned, and it may be a destroyed one.
const ScriptedPlatform::Window* ScriptedPlatform::findWindow(const std::string& className) const {
    const Window* found = nullptr;
    for (const auto& entry : model_.windows())
        if (entry.second->className == className) found = static_cast<const Window*>(entry.second.get());
    return found;
}

bool ScriptedPlatform::windowExists(WindowHandle handle) const {
    const Window* w = window(handle);
    return w != nullptr && !w->destroyed;
}

WindowHandle ScriptedPlatform::topWindow() const {
    const Window* best = nullptr;
    for (const auto& entry : model_.windows()) {
        const Window& w = static_cast<const Window&>(*entry.second);
        if (w.destroyed || !w.visible) continue;
        // Topmost outranks the serial: a topmost window with serial 3 lies above an ordinary one
        // with serial 9. Within the same group the one raised last, with the higher serial, wins.
        if (best == nullptr || (w.topmost && !best->topmost) ||
            (w.topmost == best->topmost && w.zSerial > best->zSerial))
            best = &w;
    }
    return best == nullptr ? 0 : best->handle;
}

// For inspection: unlike getClientRect it is neither logged nor open to scripted failures. An
// unknown handle gives a default Rect.
Rect ScriptedPlatform::clientRectOf(WindowHandle handle) const {
    const Window* w = window(handle);
    if (w == nullptr) return {};
    const Rect client = model::clientRectWithin(w->rect, w->frameStyle, frameInsets_);
    if (!w->minimized) return client;
    // A minimised window keeps its outer rectangle, so the client area is collapsed here to an
    // empty one at its top left corner.
    return {client.left, client.top, client.left, client.top};
}

const ScriptedPlatform::Context* ScriptedPlatform::context(RenderContext handle) const {
    auto it = contexts_.find(handle);
    return it == contexts_.end() ? nullptr : &it->second;
}

// Deleted contexts stay in the map with a flag, so the size of the map would count too many.
std::size_t ScriptedPlatform::liveContextCount() const {
    return std::size_t(std::count_if(contexts_.begin(), contexts_.end(), [](const auto& c) { return !c.second.deleted; }));
}

// Windows, device contexts and render contexts share this table by plain number; two kinds of
// handle with the same value would add to one count.
int ScriptedPlatform::timesReleased(std::uintptr_t handle) const {
    auto it = released_.find(handle);
    return it == released_.end() ? 0 : it->second;
}

// ---- Helpers ----------------------------------------------------------------------

void ScriptedPlatform::record(const std::string& name, const std::string& args) { calls_.push_back({name, args}); }

// The first matching entry with uses left decides, so entries under one key take effect one after
// another. With failCall("getDC", 2), the first two getDC calls on live windows fail and the third
// finds the entry spent at 0 and goes through.
bool ScriptedPlatform::shouldFail(const std::string& name, const std::string& args) {
    const Call call{name, args};
    for (Failure& f : failures_) {
        if (f.remaining == 0 || !keyMatches(f.key, call)) continue;
        // Counted before the throw, so that a scripted out-of-memory uses up its turn as well.
        // Negative counts are left alone and go on matching.
        if (f.remaining > 0) --f.remaining;
        if (f.throwsOutOfMemory) throw std::bad_alloc();
        return true;
    }
    return false;
}

ScriptedPlatform::Window* ScriptedPlatform::live(WindowHandle handle) {
    return static_cast<Window*>(model_.live(handle));
}

ScriptedPlatform::Window* ScriptedPlatform::windowOfDC(DeviceContext dc) {
    // A window that has not asked for a device context holds 0, so without this test 0 would match
    // such a window.
    if (dc == 0) return nullptr;
    for (const auto& entry : model_.windows()) {
        Window& w = static_cast<Window&>(*entry.second);
        if (!w.destroyed && w.dc == dc) return &w;
    }
    return nullptr;
}

// Names the window in the log by its class, even after its destruction; a handle the model has no
// record of appears as its number.
std::string ScriptedPlatform::classOf(WindowHandle handle) const {
    const Window* w = window(handle);
    return w == nullptr ? hex(handle) : w->className;
}

// Unlike windowOfDC this also searches destroyed windows, so a call made with a stale device
// context is still logged under the class it belonged to.
std::string ScriptedPlatform::classOfDC(DeviceContext dc) const {
    if (dc == 0) return "null";
    for (const auto& entry : model_.windows())
        if (static_cast<const Window&>(*entry.second).dc == dc) return entry.second->className;
    return hex(dc);
}

// Takes no notice of minimising: it gives the size the window has when restored, which is what
// model_.restored is passed.
void ScriptedPlatform::clientSize(const Window& w, std::int32_t& width, std::int32_t& height) const {
    const Rect client = model::clientRectWithin(w.rect, w.frameStyle, frameInsets_);
    width = client.right - client.left;
    height = client.bottom - client.top;
}

// The model reports a minimised window's client area as empty.
void ScriptedPlatform::reportSizeIfChanged(Window& w) {
    std::int32_t width = 0, height = 0;
    clientSize(w, width, height);
    model_.reportSize(w.handle, width, height);
}

// Serials only grow, so the window raised last has the highest. The topmost flag is compared
// separately, in topWindow.
void ScriptedPlatform::raise(Window& w) { w.zSerial = nextZ_++; }

void ScriptedPlatform::endIfStarved() {
    if (!model_.queueEmpty()) return;
    if (onIdle) onIdle(*this);
    // Looked at again because onIdle may just have queued something; only a queue still empty
    // counts as starved.
    if (!model_.queueEmpty()) return;
    starve();
}

void ScriptedPlatform::starve() {
    ++starved_;
    // Uses an exit code of its own, so a run that ran out of script can be told from one that the
    // program ended.
    model_.postQuit(STARVED_EXIT_CODE);
}

// The wake stays pending until a waitMessage uses it up, so an interrupt that comes before the
// wait is not lost. It is set even when no handler is installed.
void ScriptedPlatform::interrupt() {
    record("interrupt");
    if (onInterrupt_ != nullptr) onInterrupt_();
    wakePending_ = true;
}

void ScriptedPlatform::setInterruptHandler(void (*onInterrupt)()) {
    record("setInterruptHandler", onInterrupt == nullptr ? "none" : "set");
    onInterrupt_ = onInterrupt;
}

// ---- Platform: connection --------------------------------------------------------

bool ScriptedPlatform::initialize(const char** reason) {
    record("initialize");
    if (shouldFail("initialize")) {
        // Points into this object's own string, so it is good only until the reason is set anew or
        // the object goes away.
        if (reason != nullptr) *reason = initializeFailureReason_.c_str();
        return false;
    }
    return true;
}

void ScriptedPlatform::shutdown() { record("shutdown"); }

// ---- Platform: classes and windows ------------------------------------------------

bool ScriptedPlatform::registerClass(const WindowClass& windowClass) {
    // A std::string must not be built from a null pointer, so a missing name is logged as empty;
    // the model still receives the class as it was passed.
    const std::string name = windowClass.className == nullptr ? std::string() : windowClass.className;
    record("registerClass", name);
    if (shouldFail("registerClass", name)) return false;
    return model_.registerClass(windowClass);
}

bool ScriptedPlatform::unregisterClass(const char* className) {
    const std::string name = className == nullptr ? std::string() : className;
    record("unregisterClass", name);
    if (shouldFail("unregisterClass", name)) return false;
    return model_.unregisterClass(className);
}

// Returns 0 when a scripted failure is due, when the model refuses the window, and also when the
// window is destroyed while it is being created or shown.
WindowHandle ScriptedPlatform::createWindow(std::uint32_t exStyle, const char* className, const char* title,
                                            std::uint32_t style, int x, int y, int width, int height) {
    const std::string name = className == nullptr ? std::string() : className;
    record("createWindow", join({name, title == nullptr ? std::string() : std::string(title), hex(style),
                                  hex(exStyle), str(x), str(y), str(width), str(height)}));
    // Only the class name is offered for matching, though the log holds the other arguments too. A
    // key that goes on to the title can be counted but does not make the call fail.
    if (shouldFail("createWindow", name)) return 0;
    // The model owns the window from here on; w is only borrowed.
    auto* w = static_cast<Window*>(model_.add(std::make_unique<Window>(), exStyle, className, title, style));
    if (w == nullptr) return 0;
    // Negative sizes become 0, so the right and bottom edges do not pass to the other side: x 10
    // with width -5 gives a right edge of 10.
    w->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    raise(*w);
    // Kept by value, because w must not be relied on once the creation steps below have run.
    const WindowHandle handle = w->handle;
    if (!model_.created(handle)) return 0;
    if (Window* made = live(handle)) reportSizeIfChanged(*made);
    // Goes through the public call, so creating a window with WS_VISIBLE also leaves a showWindow
    // entry in the log.
    if ((style & WS_VISIBLE) != 0) showWindow(handle, SW_SHOW);
    return live(handle) == nullptr ? 0 : handle;
}

bool ScriptedPlatform::destroyWindow(WindowHandle window) {
    record("destroyWindow", classOf(window));
    Window* w = live(window);
    // The window is tested first, so a call on a dead handle does not use up a scripted failure.
    // The other window calls keep the same order.
    if (w == nullptr || shouldFail("destroyWindow", w->className)) return false;
    if (!model_.destroy(window)) return false;
    // As on the desktop, a context current on the window stays current
    // until the program makes another (or none) current.
    ++released_[window];
    return true;
}

bool ScriptedPlatform::adjustWindowRect(Rect& rect, std::uint32_t style, std::uint32_t exStyle) {
    record("adjustWindowRect", join({hex(style), hex(exStyle)}));
    if (shouldFail("adjustWindowRect")) return false;
    // Grows a client rectangle to the outer one using the scripted insets; the extended style is
    // logged but plays no part.
    rect = model::outerRectFor(rect, style, frameInsets_);
    return true;
}

// Leaves stacking, visibility and activation alone. The repaint flag is only logged.
bool ScriptedPlatform::moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint) {
    record("moveWindow", join({classOf(window), str(x), str(y), str(width), str(height), repaint ? "1" : "0"}));
    Window* w = live(window);
    if (w == nullptr || shouldFail("moveWindow", w->className)) return false;
    w->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    reportSizeIfChanged(*w);
    return true;
}

bool ScriptedPlatform::getClientRect(WindowHandle window, Rect& rect) {
    record("getClientRect", classOf(window));
    Window* w = live(window);
    if (w == nullptr || shouldFail("getClientRect", w->className)) return false;
    std::int32_t width = 0, height = 0;
    clientSize(*w, width, height);
    rect = model_.clientRect(*w, width, height);
    return true;
}

bool ScriptedPlatform::getWindowRect(WindowHandle window, Rect& rect) {
    record("getWindowRect", classOf(window));
    Window* w = live(window);
    if (w == nullptr || shouldFail("getWindowRect", w->className)) return false;
    rect = w->rect;
    return true;
}

std::uint32_t ScriptedPlatform::getWindowLong(WindowHandle window, int index) {
    record("getWindowLong", join({classOf(window), str(index)}));
    Window* w = live(window);
    // A 0 can mean a dead window as well as a stored 0; the caller cannot tell them apart.
    return w == nullptr ? 0 : model_.windowLong(*w, index);
}

std::uint32_t ScriptedPlatform::setWindowLong(WindowHandle window, int index, std::uint32_t value) {
    record("setWindowLong", join({classOf(window), str(index), hex(value)}));
    Window* w = live(window);
    if (w == nullptr || shouldFail("setWindowLong", w->className)) return 0;
    return model_.setWindowLong(*w, index, value);
}

// Works in a fixed order: frame, stacking, rectangle, size report, hiding or showing, and
// activation last, when the window has its final place and visibility.
bool ScriptedPlatform::setWindowPos(WindowHandle window, ZOrder order, int x, int y, int width, int height,
                                    std::uint32_t flags) {
    const char* z = order == ZOrder::Topmost ? "topmost" : order == ZOrder::NoTopmost ? "notopmost" : "unchanged";
    record("setWindowPos", join({classOf(window), z, str(x), str(y), str(width), str(height), hex(flags)}));
    Window* w = live(window);
    if (w == nullptr || shouldFail("setWindowPos", w->className)) return false;
    const model::WindowPosChange change = model::decodeWindowPos(flags, order);
    if (change.frameChanged) model_.frameChanged(*w);
    if (change.zOrder) {
        // Once a stacking change is decoded, any order other than Topmost takes the flag off.
        w->topmost = order == ZOrder::Topmost;
        raise(*w);
    }
    w->rect = model::placedRect(w->rect, change, x, y, width, height);
    reportSizeIfChanged(*w);
    // The size report may end with the window destroyed. The placement itself was done, so the
    // call still succeeds, but the remaining steps are skipped.
    if ((w = live(window)) == nullptr) return true;
    if (change.hide && w->visible) {
        w->visible = false;
        model_.deactivate(window);
    }
    if (change.show && !w->visible) {
        w->visible = true;
        raise(*w);
    }
    if (change.activate) model_.activate(window);
    return true;
}

// The result is the visibility before the call, not success; a dead window, or one in the middle
// of its destruction, gives false too.
bool ScriptedPlatform::showWindow(WindowHandle window, int command) {
    record("showWindow", join({classOf(window), str(command)}));
    Window* w = live(window);
    if (w == nullptr || w->destroying) return false;
    const bool wasVisible = w->visible;
    const model::ShowCommand show = model::decodeShowCommand(command);
    if (show.hide) {
        w->visible = false;
        model_.deactivate(window);
    } else if (show.minimize) {
        // A minimised window still counts as visible, so topWindow may return it.
        w->visible = true;
        model_.minimized(window);
    } else {
        w->visible = true;
        raise(*w);
        if (w->minimized && show.restore) {
            // Activated while still minimised, then restored: Windows' order.
            std::int32_t width = 0, height = 0;
            clientSize(*w, width, height);
            model_.restored(window, width, height, show.activate);
        }
        // Looked up again, since the restore just above may have ended with the window gone.
        if (show.activate && live(window) != nullptr) model_.activate(window);
    }
    return wasVisible;
}

bool ScriptedPlatform::updateWindow(WindowHandle window) {
    record("updateWindow", classOf(window));
    return live(window) != nullptr;
}

// ---- Platform: messages -------------------------------------------------------------

bool ScriptedPlatform::peekMessage(Message& message) {
    // Polling is not waiting: an empty queue here neither calls onIdle nor counts as starved, so a
    // loop that only peeks has to be ended some other way.
    record("peekMessage");
    return model_.peek(message);
}

int ScriptedPlatform::getMessage(Message& message) {
    record("getMessage");
    // Ensures there is a message to take, at the least the quit message posted by starve.
    endIfStarved();
    return model_.take(message);
}

// Returns at once when messages are queued, and a pending wake is then kept for a later wait.
void ScriptedPlatform::waitMessage() {
    record("waitMessage");
    if (!model_.queueEmpty()) return;
    // With a wake already pending the wait is about to end anyway, so the script's idle step is
    // saved for a wait that really has nothing to do.
    if (!wakePending_ && onIdle) onIdle(*this);
    if (!model_.queueEmpty()) return;
    // Tested after onIdle, because the script may have called interrupt from there. The wake ends
    // one wait without any message; the next wait needs another.
    if (wakePending_) {
        wakePending_ = false;
        return;
    }
    starve();
}

LResult ScriptedPlatform::dispatchMessage(const Message& message) {
    record("dispatchMessage", join({classOf(message.window), hex(message.message)}));
    return model_.dispatch(message);
}

bool ScriptedPlatform::postMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    record("postMessage", join({classOf(window), hex(message)}));
    // Handle 0 is let through, as a message that belongs to no window. A dead window is refused
    // before any scripted failure is used up.
    if (window != 0 && live(window) == nullptr) return false;
    if (shouldFail("postMessage", classOf(window))) return false;
    return model_.post(window, message, wParam, lParam);
}

void ScriptedPlatform::postQuitMessage(int exitCode) {
    record("postQuitMessage", str(exitCode));
    model_.postQuit(exitCode);
}

LResult ScriptedPlatform::defWindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    // The hook runs before the model's default handling, so the script can act while the program
    // is still inside this call. The call itself is not logged.
    if (insideDefWindowProc) insideDefWindowProc(*this, Message{window, message, wParam, lParam});
    return model_.defWindowProc(window, message, wParam, lParam);
}

// ---- Platform: screen and input --------------------------------------------------------

int ScriptedPlatform::screenWidth() {
    record("screenWidth");
    return screenWidth_;
}

int ScriptedPlatform::screenHeight() {
    record("screenHeight");
    return screenHeight_;
}

int ScriptedPlatform::logPixelsY() {
    record("logPixelsY");
    return logPixelsY_;
}

bool ScriptedPlatform::getKeyboardState(std::uint8_t table[256]) {
    record("getKeyboardState");
    if (shouldFail("getKeyboardState")) return false;
    // Copies the dispatched keys, while keyPhysicallyDown reads the queued ones; the two can
    // differ for the same key.
    std::memcpy(table, model_.dispatchedKeys().bytes(), 256);
    return true;
}

bool ScriptedPlatform::setKeyboardState(const std::uint8_t table[256]) {
    record("setKeyboardState");
    if (shouldFail("setKeyboardState")) return false;
    model_.dispatchedKeys().setBytes(table);
    // The queued keys have to be recounted whenever the dispatched table is replaced from outside
    // the queue.
    model_.recountQueuedKeys();
    return true;
}

bool ScriptedPlatform::keyPhysicallyDown(int vk) {
    // Not recorded: the program asks for every key at each activation.
    vk &= 0xFF;
    // A generic code is down while either side is.
    switch (vk) {
    case VK_SHIFT: return keyPhysicallyDown(VK_LSHIFT) || keyPhysicallyDown(VK_RSHIFT);
    case VK_CONTROL: return keyPhysicallyDown(VK_LCONTROL) || keyPhysicallyDown(VK_RCONTROL);
    case VK_MENU: return keyPhysicallyDown(VK_LMENU) || keyPhysicallyDown(VK_RMENU);
    // The sided codes asked for above end up here, so the recursion is one level deep. The key
    // must be held according to the queue and not have been let go elsewhere.
    default: return !releasedElsewhere_[vk] && model_.queuedKeys().held(vk);
    }
}

// Returns at once as if OK had been pressed. The log gets only caption and type; owner and text
// are kept in messageBoxes_.
int ScriptedPlatform::messageBox(WindowHandle owner, const char* text, const char* caption, std::uint32_t type) {
    record("messageBox", join({caption == nullptr ? std::string() : std::string(caption), hex(type)}));
    messageBoxes_.push_back({owner, text == nullptr ? "" : text, caption == nullptr ? "" : caption, type});
    return 1;  // OK
}

// ---- Platform: pixel formats and GL ------------------------------------------------------

DeviceContext ScriptedPlatform::getDC(WindowHandle window) {
    record("getDC", classOf(window));
    Window* w = live(window);
    if (w == nullptr || shouldFail("getDC", w->className)) return 0;
    // A window gets one device context, made on first request and returned again from then on,
    // even after releaseDC.
    if (w->dc == 0) w->dc = nextDC_++;
    return w->dc;
}

bool ScriptedPlatform::releaseDC(WindowHandle window, DeviceContext dc) {
    record("releaseDC", join({classOf(window), hex(dc)}));
    // Counted before the pair is checked, so releases with the wrong window show up as well.
    ++released_[dc];
    // Uses the lookup that includes destroyed windows, so releasing a device context after its
    // window has gone still succeeds.
    const Window* w = window == 0 ? nullptr : this->window(window);
    return w != nullptr && w->dc == dc;
}

int ScriptedPlatform::choosePixelFormat(DeviceContext dc, const PixelFormatDescriptor& descriptor) {
    record("choosePixelFormat", join({classOfDC(dc), hex(descriptor.dwFlags)}));
    // Kept even if the call then fails, so the request can be inspected either way.
    descriptorsChosen_.push_back(descriptor);
    if (windowOfDC(dc) == nullptr || shouldFail("choosePixelFormat", classOfDC(dc))) return 0;
    return plainFormat_;
}

bool ScriptedPlatform::setPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor& descriptor) {
    record("setPixelFormat", join({classOfDC(dc), str(format), hex(descriptor.dwFlags)}));
    descriptorsSet_.push_back(descriptor);
    Window* w = windowOfDC(dc);
    // 0 stands for "no format yet" in the window, so storing it would leave the window looking
    // unset to createContext.
    if (w == nullptr || format <= 0 || shouldFail("setPixelFormat", w->className)) return false;
    if (w->pixelFormat != 0) return false;  // a window's format is set once
    w->pixelFormat = format;
    return true;
}

RenderContext ScriptedPlatform::createContext(DeviceContext dc) {
    record("createContext", classOfDC(dc));
    Window* w = windowOfDC(dc);
    if (w == nullptr || w->pixelFormat == 0 || shouldFail("createContext", w->className)) return 0;
    const RenderContext handle = nextContext_++;
    // The entry outlives deleteContext, which only flags it; a second delete is recognised by that
    // flag.
    contexts_[handle] = {handle, dc, false};
    return handle;
}

bool ScriptedPlatform::makeCurrent(DeviceContext dc, RenderContext context) {
    record("makeCurrent", context == 0 ? "none" : classOfDC(dc));
    // Letting go of the context is matched under "none", so a script can make that fail without
    // touching calls that make one current.
    if (shouldFail("makeCurrent", context == 0 ? "none" : classOfDC(dc))) return false;
    if (context == 0) {
        currentContext_ = 0;
        currentDC_ = 0;
        return true;
    }
    auto it = contexts_.find(context);
    // The device context only has to belong to some live window; it is not compared with the one
    // the context was created on.
    if (it == contexts_.end() || it->second.deleted || windowOfDC(dc) == nullptr) return false;
    currentContext_ = context;
    currentDC_ = dc;
    return true;
}

bool ScriptedPlatform::deleteContext(RenderContext context) {
    // The count is asked first because indexing the map with an unknown handle would add an entry
    // for it. Such a handle is logged as "null".
    record("deleteContext", classOfDC(contexts_.count(context) ? contexts_[context].dc : 0));
    // Failed and repeated deletes count too, which lets timesReleased reveal a context deleted
    // twice.
    ++released_[context];
    auto it = contexts_.find(context);
    if (it == contexts_.end() || it->second.deleted) return false;
    it->second.deleted = true;
    // A deleted context cannot stay current; afterwards getProcAddress and glExtensionsString
    // answer null until another is made current.
    if (currentContext_ == context) {
        currentContext_ = 0;
        currentDC_ = 0;
    }
    return true;
}

DeviceContext ScriptedPlatform::currentDC() {
    record("currentDC");
    return currentDC_;
}

void* ScriptedPlatform::getProcAddress(const char* name) {
    const std::string wanted = name == nullptr ? std::string() : name;
    record("getProcAddress", wanted);
    // As with WGL itself, functions can be looked up only while a context is current.
    if (currentContext_ == 0 || shouldFail("getProcAddress", wanted)) return nullptr;
    if (wanted == "wglGetExtensionsStringARB")
        return hasGetExtensionsString_ ? reinterpret_cast<void*>(&getExtensionsStringAdapter) : nullptr;
    if (wanted == "wglChoosePixelFormatARB")
        return hasChoosePixelFormat_ ? reinterpret_cast<void*>(&choosePixelFormatAdapter) : nullptr;
    if (wanted == "wglSwapIntervalEXT")
        return hasSwapInterval_ ? reinterpret_cast<void*>(&swapIntervalAdapter) : nullptr;
    auto it = entryPoints_.find(wanted);
    return it == entryPoints_.end() ? nullptr : it->second;
}

const char* ScriptedPlatform::glExtensionsString() {
    record("glExtensionsString");
    return currentContext_ == 0 ? nullptr : glExtensions_;
}

bool ScriptedPlatform::swapBuffers(DeviceContext dc) {
    record("swapBuffers", classOfDC(dc));
    // The swap is counted even if the device context turns out to belong to no live window; only
    // the result shows that.
    ++swaps_;
    if (onSwap) onSwap(*this, swaps_);
    // Comes after onSwap, so a limit set by the hook already applies to this swap.
    if (swaps_ == frameLimit_) model_.postQuit(FRAME_LIMIT_EXIT_CODE);
    return windowOfDC(dc) != nullptr;
}

const char* ScriptedPlatform::getExtensionsStringAdapter(DeviceContext dc) {
    ScriptedPlatform* self = s_instance;
    if (self == nullptr) return nullptr;
    // Reached through a bare function pointer, so it logs under the GL name and not under a method
    // of the platform.
    self->record("wglGetExtensionsStringARB", self->classOfDC(dc));
    return self->wsExtensions_;
}

int ScriptedPlatform::choosePixelFormatAdapter(DeviceContext dc, const int* intAttributes,
                                               const float* floatAttributes, unsigned maxFormats, int* formats,
                                               unsigned* formatCount) {
    (void)floatAttributes;
    ScriptedPlatform* self = s_instance;
    if (self == nullptr) return 0;
    int samples = 0;
    self->lastChooserAttributes_.clear();
    // The list is read in pairs, the closing one included, so the zero that ends it must be
    // followed by one more value. {WGL_SAMPLES_ARB, 4, 0, 0} sets samples to 4 and keeps all four
    // numbers; a list that names no sample count leaves it at 0.
    for (const int* a = intAttributes; a != nullptr; a += 2) {
        self->lastChooserAttributes_.push_back(a[0]);
        self->lastChooserAttributes_.push_back(a[1]);
        if (a[0] == 0) break;
        if (a[0] == WGL_SAMPLES_ARB) samples = a[1];
    }
    self->record("wglChoosePixelFormatARB", join({self->classOfDC(dc), str(samples)}));
    // Matched without arguments, so only the bare name can make this call fail, although the log
    // also holds the class and the sample count.
    if (self->windowOfDC(dc) == nullptr || self->shouldFail("wglChoosePixelFormatARB")) return 0;
    // Success with a count of 0 is a different answer from the failure above, and callers have to
    // handle both.
    if (self->chooser_.reportsNoFormats) {
        if (formatCount != nullptr) *formatCount = 0;
        return 1;
    }
    const auto& accepted = self->chooser_.acceptedSampleCounts;
    if (std::find(accepted.begin(), accepted.end(), samples) == accepted.end()) return 0;
    // At most one format is written, however many the caller has room for; the count is 1 even
    // when there is no array to fill.
    if (maxFormats > 0 && formats != nullptr) formats[0] = multisampleFormatFor(samples);
    if (formatCount != nullptr) *formatCount = 1;
    return 1;
}

int ScriptedPlatform::swapIntervalAdapter(int interval) {
    ScriptedPlatform* self = s_instance;
    if (self == nullptr) return 0;
    self->record("wglSwapIntervalEXT", str(interval));
    // Remembered before the check, so a refused interval is seen as the last one asked for.
    self->lastSwapInterval_ = interval;
    const auto& accepted = self->acceptedSwapIntervals_;
    return std::find(accepted.begin(), accepted.end(), interval) != accepted.end() ? 1 : 0;
}

// ---- Platform: time, processors, system -----------------------------------------------------

std::int64_t ScriptedPlatform::queryPerformanceFrequency() {
    record("queryPerformanceFrequency");
    return frequency_;
}

// Queued readings come first and each becomes the current time; after that a call returns the time
// and then steps it. With a step of 5 and 100 queued, successive calls give 100, 100, 105.
std::int64_t ScriptedPlatform::queryPerformanceCounter() {
    record("queryPerformanceCounter");
    if (!readings_.empty()) {
        now_ = readings_.front();
        readings_.pop_front();
        return now_;
    }
    const std::int64_t reading = now_;
    now_ += step_;
    return reading;
}

bool ScriptedPlatform::getProcessAffinityMask(std::uint64_t& processMask, std::uint64_t& systemMask) {
    record("getProcessAffinityMask");
    if (shouldFail("getProcessAffinityMask")) return false;
    processMask = processMask_;
    systemMask = systemMask_;
    return true;
}

std::uint64_t ScriptedPlatform::setThreadAffinityMask(std::uint64_t mask) {
    record("setThreadAffinityMask", hex(mask));
    // One shared bit is enough: with process mask 3, a mask of 4 is refused, while 6 is accepted
    // and stored whole. 0 is the failure result.
    if (shouldFail("setThreadAffinityMask") || (mask & processMask_) == 0) return 0;
    const std::uint64_t previous = threadMask_;
    threadMask_ = mask;
    // Kept apart from threadMask_, which setProcessAffinity resets; this one still holds the last
    // mask accepted.
    lastThreadMask_ = mask;
    return previous;
}

bool ScriptedPlatform::getVersion(OsVersion& version) {
    record("getVersion");
    if (shouldFail("getVersion")) return false;
    version = osVersion_;
    return true;
}

bool ScriptedPlatform::canChooseFormatsWithoutContext() {
    record("canChooseFormatsWithoutContext");
    return canChooseFormatsWithoutContext_;
}

}  // namespace platform
