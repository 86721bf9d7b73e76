#pragma once
// The scale of a Wayland window, as the compositor says it: SDL 2.26 binds
// neither the fractional-scale protocol nor keeps the outputs' own figures
// where a program can read them, and a size measured on a new window is
// rounded (a surface of one unit at 1.5 reports two pixels). This binds its
// own objects on SDL's connection, on an event queue of its own:
//   - wp_fractional_scale_v1 on each of the program's surfaces, where the
//     compositor offers it: the scale it prefers for that surface;
//   - else the output the window is on: its logical size (xdg-output)
//     against its mode, which a fractional scale makes differ;
//   - else that output's integer scale.
// Only platform/linux/wayland_*.cpp include this header.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct wl_display;
struct wl_event_queue;
struct wl_output;
struct wl_proxy;
struct wl_registry;
struct wl_surface;

namespace platform {

class WaylandScale {
public:
    // Binds the globals and reads what the outputs say; false (and nothing
    // bound) when the connection fails meanwhile. `fractional`: the
    // surfaces' preferred scales are asked for, where offered.
    bool start(wl_display* display, bool fractional);
    // Everything bound goes, before SDL closes the connection.
    void stop();
    ~WaylandScale() { stop(); }

    // Handles what SDL has read for this queue since the last call; true
    // when a scale or an output's mode changed meanwhile.
    bool dispatch();

    // The surface's scale: the compositor's preferred one for it, else that
    // of the output whose logical top-left corner is (x, y) (SDL's display
    // bounds), else of the first output, else 1. `id` tells surfaces apart
    // (SDL's window id: never reused, where an address may be).
    double scaleFor(std::uint32_t id, wl_surface* surface, int x, int y);
    // The same output's mode in real pixels, as it is shown (rotated where
    // the output is); false when no output is known.
    bool modeFor(int x, int y, int& width, int& height) const;
    // Surfaces whose ids are not in `live` are forgotten.
    void keepOnly(const std::vector<std::uint32_t>& live);

    bool offersFractionalScale() const { return fractionalManager_ != nullptr; }

    struct Output {
        WaylandScale* owner = nullptr;
        std::uint32_t name = 0;  // the global's
        wl_output* output = nullptr;
        wl_proxy* xdgOutput = nullptr;
        int modeWidth = 0, modeHeight = 0;
        int integerScale = 1;
        int transform = 0;
        bool hasLogical = false;
        int logicalX = 0, logicalY = 0, logicalWidth = 0, logicalHeight = 0;
        double scale() const;
    };
    struct Surface {
        WaylandScale* owner = nullptr;
        wl_proxy* fractional = nullptr;
        std::uint32_t preferred = 0;  // in 120ths; 0 until told
    };

    // For the protocol's listeners.
    void bindGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
    void removeGlobal(std::uint32_t name);
    void changed() { changed_ = true; }

private:
    void watchOutput(Output& output);
    const Output* outputAt(int x, int y) const;

    wl_display* display_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    wl_proxy* wrapper_ = nullptr;  // the display, on this queue
    wl_registry* registry_ = nullptr;
    wl_proxy* fractionalManager_ = nullptr;
    wl_proxy* xdgOutputManager_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::map<std::uint32_t, std::unique_ptr<Surface>> surfaces_;
    bool changed_ = false;
    bool fractional_ = false;
};

}  // namespace platform
