#pragma once
// Finds the multisampled pixel format with the most samples, before the main
// window's format is set. The extension test needs a current context, so a
// hidden probe window of its own class gets a plain format and a context for
// the duration of the search and is torn down afterwards.

#include <cstdint>

#include "platform/Platform.h"

struct ProbeState {
    platform::WindowHandle window = 0;  // set when the probe is made, never reset
    platform::DeviceContext deviceContext = 0;
    platform::RenderContext renderContext = 0;
    bool multisampleSupported = false;
    platform::WindowClass windowClass;
    // The probe's destroy message posted its quit message, which the
    // tear-down must take out of the queue before the main loop sees it.
    bool quitPending = false;
};

// Yields the chosen format index in `format`, or 0 when there is none, and
// records the sample count in AppState::multisampleCount (1 without
// multisampling). Throws nothing; every failure means "no format".
void chooseMultisamplePixelFormat(std::int32_t& format);

// The probe: its window, plain format and current context. True also when
// multisampling turns out unsupported; false at the first failure.
bool createProbeWindow();
// Closes the probe window and runs the messages until its quit message, then
// unregisters the class. Safe whatever createProbeWindow achieved.
void destroyProbeWindow();
platform::LResult probeWindowProc(platform::WindowHandle window, std::uint32_t message, platform::WParam wParam,
                                  platform::LParam lParam);

// Forgets the probe and the unit's cached extension strings, as at process
// start. For tests, which negotiate several times in one process.
void resetMultisampleProbe();
