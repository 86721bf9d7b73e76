// The compositor's scales (see wayland_scale.h). The two protocols beyond
// the core one are small, and their interface tables are written out here
// from their definitions, as wayland-scanner would make them:
//   wp_fractional_scale_manager_v1 / wp_fractional_scale_v1, version 1;
//   zxdg_output_manager_v1 / zxdg_output_v1, version 3.

#include "platform/linux/wayland_scale.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Declared ahead because the request tables below name these interfaces before their definitions,
// which in turn need tables of their own.
extern const wl_interface fractionalScaleInterface;
extern const wl_interface xdgOutputInterface;

// One entry for each argument of the "no" signature: the interface of the object to be created
// (n), then that of the existing object passed in (o).
const wl_interface* fractionalScaleTypes[] = {&fractionalScaleInterface, &wl_surface_interface};
const wl_message fractionalManagerRequests[] = {
    {"destroy", "", nullptr},
    {"get_fractional_scale", "no", fractionalScaleTypes},
};
// The fields are name, version, request count and requests, event count and events. The counts are
// written by hand and must match the arrays.
const wl_interface fractionalManagerInterface = {
    "wp_fractional_scale_manager_v1", 1, 2, fractionalManagerRequests, 0, nullptr,
};
// A null entry marks an argument that is no protocol object. The longest signature using this
// table, "ii", takes two; a message with more arguments would need a longer table.
const wl_interface* noTypes[] = {nullptr, nullptr};
const wl_message fractionalScaleRequests[] = {{"destroy", "", nullptr}};
const wl_message fractionalScaleEvents[] = {{"preferred_scale", "u", noTypes}};
const wl_interface fractionalScaleInterface = {
    "wp_fractional_scale_v1", 1, 1, fractionalScaleRequests, 1, fractionalScaleEvents,
};

const wl_interface* xdgOutputTypes[] = {&xdgOutputInterface, &wl_output_interface};
const wl_message xdgOutputManagerRequests[] = {
    {"destroy", "", nullptr},
    {"get_xdg_output", "no", xdgOutputTypes},
};
const wl_interface xdgOutputManagerInterface = {
    "zxdg_output_manager_v1", 3, 2, xdgOutputManagerRequests, 0, nullptr,
};
const wl_message xdgOutputRequests[] = {{"destroy", "", nullptr}};
// An event's position here is its number on the wire, so the order is fixed by the protocol and
// XdgOutputListener must follow it. The leading 2 in a signature means the event exists from
// version 2 on.
const wl_message xdgOutputEvents[] = {
    {"logical_position", "ii", noTypes}, {"logical_size", "ii", noTypes}, {"done", "", nullptr},
    {"name", "2s", noTypes},             {"description", "2s", noTypes},
};
const wl_interface xdgOutputInterface = {
    "zxdg_output_v1", 3, 1, xdgOutputRequests, 5, xdgOutputEvents,
};

// Requests by number, as the protocols order them.
constexpr std::uint32_t DESTROY = 0;
// Both managers have their creating request in second place, which lets getObject serve either.
constexpr std::uint32_t GET_OBJECT = 1;  // get_fractional_scale, get_xdg_output

// Sends the destroy request and frees the client's proxy in the same call, so the pointer is dead
// afterwards. Null is accepted, which lets callers pass objects that were never bound. It fits
// only interfaces whose request 0 is destroy, not wl_output.
void destroyObject(wl_proxy* proxy) {
    if (proxy != nullptr) wl_proxy_marshal_flags(proxy, DESTROY, nullptr, wl_proxy_get_version(proxy), WL_MARSHAL_FLAG_DESTROY);
}

// The nullptr argument holds the place of the new object's id, which libwayland fills in. The new
// proxy takes over the manager's event queue, so its events also arrive on queue_.
wl_proxy* getObject(wl_proxy* manager, const wl_interface* interface, void* of) {
    return wl_proxy_marshal_flags(manager, GET_OBJECT, interface, wl_proxy_get_version(manager), 0, nullptr, of);
}

using Output = WaylandScale::Output;
using Surface = WaylandScale::Surface;

// --- Listeners ----------------------------------------------------------------------

void outputGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t transform) {
    auto* output = static_cast<Output*>(data);
    output->transform = transform;
    output->owner->changed();
}
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    // A compositor may list several modes for an output; only the one in use counts.
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    auto* output = static_cast<Output*>(data);
    output->modeWidth = width;
    output->modeHeight = height;
    output->owner->changed();
}
void outputDone(void*, wl_output*) {}
void outputScale(void* data, wl_output*, int32_t factor) {
    auto* output = static_cast<Output*>(data);
    // Kept at 1 or more, so that scale() has a usable divisor to fall back on.
    output->integerScale = std::max(1, factor);
    output->owner->changed();
}
void outputName(void*, wl_output*, const char*) {}
void outputDescription(void*, wl_output*, const char*) {}
// bindGlobal binds outputs at version 2 at most, while the name and description events belong to
// version 4; their handlers only complete the table.
const wl_output_listener outputListener = {outputGeometry, outputMode,  outputDone,
                                           outputScale,    outputName, outputDescription};

void xdgLogicalPosition(void* data, wl_proxy*, int32_t x, int32_t y) {
    auto* output = static_cast<Output*>(data);
    output->logicalX = x;
    output->logicalY = y;
    output->owner->changed();
}
void xdgLogicalSize(void* data, wl_proxy*, int32_t width, int32_t height) {
    auto* output = static_cast<Output*>(data);
    output->logicalWidth = width;
    output->logicalHeight = height;
    // An empty size leaves this false, which keeps scale() from dividing by zero.
    output->hasLogical = width > 0 && height > 0;
    output->owner->changed();
}
void xdgDone(void*, wl_proxy*) {}
void xdgName(void*, wl_proxy*, const char*) {}
void xdgDescription(void*, wl_proxy*, const char*) {}
// libwayland treats a listener as an array of function pointers indexed by event number, so the
// members must stay in the order of xdgOutputEvents.
struct XdgOutputListener {
    void (*logicalPosition)(void*, wl_proxy*, int32_t, int32_t);
    void (*logicalSize)(void*, wl_proxy*, int32_t, int32_t);
    void (*done)(void*, wl_proxy*);
    void (*name)(void*, wl_proxy*, const char*);
    void (*description)(void*, wl_proxy*, const char*);
};
const XdgOutputListener xdgOutputListener = {xdgLogicalPosition, xdgLogicalSize, xdgDone, xdgName, xdgDescription};

void preferredScale(void* data, wl_proxy*, uint32_t scale) {
    auto* surface = static_cast<Surface*>(data);
    // A repeated value raises no change, which spares the caller a needless re-read of its
    // windows' sizes.
    if (surface->preferred == scale) return;
    surface->preferred = scale;
    surface->owner->changed();
}
struct FractionalScaleListener {
    void (*preferredScale)(void*, wl_proxy*, uint32_t);
};
const FractionalScaleListener fractionalScaleListener = {preferredScale};

void registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    static_cast<WaylandScale*>(data)->bindGlobal(registry, name, interface, version);
}
void registryGlobalRemove(void* data, wl_registry*, uint32_t name) {
    static_cast<WaylandScale*>(data)->removeGlobal(name);
}
const wl_registry_listener registryListener = {registryGlobal, registryGlobalRemove};

// A transform of 90 or 270 degrees (odd values) shows the mode turned.
bool turned(const Output& output) { return (output.transform & 1) != 0; }

}  // namespace

// --- Outputs ------------------------------------------------------------------------

double WaylandScale::Output::scale() const {
    // The logical size is given as the output is shown, the mode as the panel has it, so a turned
    // output compares its mode's height. With a mode of 2560x1440 turned by 90 degrees and a
    // logical width of 960, 1440 / 960 gives 1.5.
    const int shownWidth = turned(*this) ? modeHeight : modeWidth;
    if (hasLogical && shownWidth > 0) {
        // Logical sizes are whole units, so the quotient can be slightly off: 1366 pixels shown as
        // 911 units give about 1.4995 rather than 1.5.
        const double fraction = static_cast<double>(shownWidth) / logicalWidth;
        if (fraction > 0.0) return fraction;
    }
    return integerScale;
}

bool WaylandScale::start(wl_display* display, bool fractional) {
    display_ = display;
    fractional_ = fractional;
    // With a queue of its own, dispatching here runs none of SDL's handlers, and SDL's dispatching
    // of its queues runs none of these.
    queue_ = wl_display_create_queue(display);
    wrapper_ = static_cast<wl_proxy*>(wl_proxy_create_wrapper(display));
    if (queue_ == nullptr || wrapper_ == nullptr) {
        stop();
        return false;
    }
    // The queue is set on the wrapper, not on the display, whose own queue SDL relies on. The
    // registry is then created on this queue from the outset, and what is bound through it
    // inherits the queue.
    wl_proxy_set_queue(wrapper_, queue_);
    registry_ = wl_display_get_registry(reinterpret_cast<wl_display*>(wrapper_));
    if (registry_ == nullptr) {
        stop();
        return false;
    }
    wl_registry_add_listener(registry_, &registryListener, this);
    // The globals; then what the outputs bound meanwhile say of themselves.
    if (wl_display_roundtrip_queue(display, queue_) < 0 || wl_display_roundtrip_queue(display, queue_) < 0) {
        stop();
        return false;
    }
    // What the handlers noted so far is the starting state, not a change for the first dispatch()
    // to report.
    changed_ = false;
    return true;
}

// Proxies go before the queue they are attached to, and the connection itself stays open, being
// SDL's. Each pointer is cleared, so a second call, as from the destructor after a failed start,
// does nothing.
void WaylandScale::stop() {
    for (auto& entry : surfaces_) destroyObject(entry.second->fractional);
    surfaces_.clear();
    for (auto& output : outputs_) {
        destroyObject(output->xdgOutput);
        if (output->output != nullptr) wl_output_destroy(output->output);
    }
    outputs_.clear();
    destroyObject(fractionalManager_);
    fractionalManager_ = nullptr;
    destroyObject(xdgOutputManager_);
    xdgOutputManager_ = nullptr;
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    registry_ = nullptr;
    if (wrapper_ != nullptr) wl_proxy_wrapper_destroy(wrapper_);
    wrapper_ = nullptr;
    if (queue_ != nullptr) wl_event_queue_destroy(queue_);
    queue_ = nullptr;
    display_ = nullptr;
}

// Runs for each global announced, during start() and later when an output is plugged in. Globals
// come in no fixed order, so outputs and the xdg-output manager are joined up from whichever side
// arrives second.
void WaylandScale::bindGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    if (std::strcmp(interface, "wl_output") == 0) {
        auto output = std::make_unique<Output>();
        output->owner = this;
        output->name = name;
        // Binding a higher version than the one offered is a protocol error, hence the minimum.
        // Version 2 is the first to report the integer scale.
        output->output =
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        if (output->output == nullptr) return;
        // The listener keeps this raw address. It stays valid as outputs_ grows, because the
        // vector moves the owning pointers and not the Output itself.
        wl_output_add_listener(output->output, &outputListener, output.get());
        outputs_.push_back(std::move(output));
        watchOutput(*outputs_.back());
        changed_ = true;
    } else if (std::strcmp(interface, "zxdg_output_manager_v1") == 0 && xdgOutputManager_ == nullptr) {
        xdgOutputManager_ =
            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &xdgOutputManagerInterface, std::min(version, 3u)));
        // Outputs announced before the manager had nothing to ask for their logical size until
        // now.
        for (auto& output : outputs_) watchOutput(*output);
    } else if (std::strcmp(interface, "wp_fractional_scale_manager_v1") == 0 && fractional_ &&
               fractionalManager_ == nullptr) {
        fractionalManager_ = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &fractionalManagerInterface, 1));
    }
}

void WaylandScale::watchOutput(Output& output) {
    // Called from both branches of bindGlobal; the checks make sure that an output gets one
    // xdg-output object, and only once both sides exist.
    if (xdgOutputManager_ == nullptr || output.xdgOutput != nullptr || output.output == nullptr) return;
    output.xdgOutput = getObject(xdgOutputManager_, &xdgOutputInterface, output.output);
    // The cast gives libwayland the listener as the plain function pointer array it expects.
    if (output.xdgOutput != nullptr)
        wl_proxy_add_listener(output.xdgOutput, reinterpret_cast<void (**)(void)>(const_cast<XdgOutputListener*>(&xdgOutputListener)),
                              &output);
}

// The removal of any global comes here; a name that belongs to no output matches nothing and is
// ignored.
void WaylandScale::removeGlobal(std::uint32_t name) {
    for (auto it = outputs_.begin(); it != outputs_.end(); ++it) {
        if ((*it)->name != name) continue;
        destroyObject((*it)->xdgOutput);
        if ((*it)->output != nullptr) wl_output_destroy((*it)->output);
        // The erase invalidates the iterator, so the loop has to be left at once.
        outputs_.erase(it);
        changed_ = true;
        return;
    }
}

bool WaylandScale::dispatch() {
    // Handles only events already read from the connection, and neither reads nor blocks.
    if (queue_ != nullptr) wl_display_dispatch_queue_pending(display_, queue_);
    const bool changed = changed_;
    changed_ = false;
    return changed;
}

const WaylandScale::Output* WaylandScale::outputAt(int x, int y) const {
    for (const auto& output : outputs_) {
        if (output->hasLogical && output->logicalX == x && output->logicalY == y) return output.get();
    }
    // Without a matching corner, for instance where no xdg-output manager is offered, the first
    // output stands in. Null means no output at all.
    return outputs_.empty() ? nullptr : outputs_.front().get();
}

double WaylandScale::scaleFor(std::uint32_t id, wl_surface* surface, int x, int y) {
    if (surface != nullptr && fractionalManager_ != nullptr) {
        auto found = surfaces_.find(id);
        // The first question about a surface creates its scale object. The protocol allows one per
        // surface, so it is kept under the id for later calls.
        if (found == surfaces_.end()) {
            auto watched = std::make_unique<Surface>();
            watched->owner = this;
            watched->fractional = getObject(fractionalManager_, &fractionalScaleInterface, surface);
            if (watched->fractional != nullptr)
                wl_proxy_add_listener(watched->fractional,
                                      reinterpret_cast<void (**)(void)>(const_cast<FractionalScaleListener*>(&fractionalScaleListener)),
                                      watched.get());
            // The answer comes with a later dispatch(), so this first call goes on to the output's
            // scale. preferredScale then raises the change flag, and the caller asks again.
            found = surfaces_.emplace(id, std::move(watched)).first;
        }
        // A preferred value of 180 gives 180 / 120 = 1.5.
        if (found->second->preferred > 0) return found->second->preferred / 120.0;
    }
    const Output* output = outputAt(x, y);
    return output != nullptr ? output->scale() : 1.0;
}

bool WaylandScale::modeFor(int x, int y, int& width, int& height) const {
    const Output* output = outputAt(x, y);
    // On failure width and height are left as they were, so the caller's own values stand.
    if (output == nullptr || output->modeWidth <= 0 || output->modeHeight <= 0) return false;
    // A 2560x1440 mode with transform 1 is reported as 1440x2560; with transform 2, a half turn,
    // it stays 2560x1440.
    width = turned(*output) ? output->modeHeight : output->modeWidth;
    height = turned(*output) ? output->modeWidth : output->modeHeight;
    return true;
}

void WaylandScale::keepOnly(const std::vector<std::uint32_t>& live) {
    for (auto it = surfaces_.begin(); it != surfaces_.end();) {
        if (std::find(live.begin(), live.end(), it->first) == live.end()) {
            // The proxy is destroyed first, since its listener points at the Surface that the
            // erase frees.
            destroyObject(it->second->fractional);
            it = surfaces_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform
