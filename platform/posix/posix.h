#pragma once
// The POSIX services the Linux backend is built on, apart from the window
// system: the clock, the processor masks and the system's version. No SDL
// or X11 here; the backend in platform/linux/ calls these for its Platform
// methods of the same names.

#include <cstdint>

#include "platform/Platform.h"

namespace platform::posix {

// --- Time, processors, system (posix_system.cpp) -------------------------------
// CLOCK_MONOTONIC in nanoseconds.
std::int64_t monotonicNanoseconds();
bool getProcessAffinityMask(std::uint64_t& processMask, std::uint64_t& systemMask);
std::uint64_t setThreadAffinityMask(std::uint64_t mask);
// The kernel release ("6.1.0-18-amd64" gives 6.1).
bool getVersion(OsVersion& version);

}  // namespace platform::posix
