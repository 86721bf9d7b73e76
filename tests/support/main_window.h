#pragma once
// The main window's style as the program creates it: a caption, the system
// menu and the minimise box, clipping its siblings and children; no sizing
// border (its size is fixed).

#include <cstdint>

#include "platform/Platform.h"

namespace support {

constexpr std::uint32_t MAIN_WINDOW_STYLE = platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX |
                                            platform::WS_CLIPSIBLINGS | platform::WS_CLIPCHILDREN;
static_assert(MAIN_WINDOW_STYLE == 0x06CA0000u, "the main window's style as Windows spells it");

}  // namespace support
