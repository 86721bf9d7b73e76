#pragma once
// The POSIX services the Linux backend is built on, apart from the window
// system: being asked to end (SIGINT, SIGTERM) and the message box's child
// process, the clock, the processor masks and the system's version. No SDL
// or X11 here; the backend in platform/linux/ calls these for its Platform
// methods of the same names.

#include <cstdint>

#include "platform/Platform.h"

namespace platform::posix {

// --- Being asked to end (posix_interrupts.cpp) ---------------------------------
// See Platform::setInterruptHandler: SIGINT and SIGTERM run `onInterrupt`
// once each, wake the wait in progress and end a message box being shown;
// null restores the handlers the process had.
void setInterruptHandler(void (*onInterrupt)());
// Becomes readable when a request to end has come; -1 while no handler is set.
int wakeDescriptor();
void drainWakeDescriptor();

// Marks the time a message box is up, for the signal handler: the box is
// shown by a child process (SDL's), which a request to end ends too.
class BoxShowing {
public:
    BoxShowing();
    ~BoxShowing();
    BoxShowing(const BoxShowing&) = delete;
    BoxShowing& operator=(const BoxShowing&) = delete;
    // The user has already asked the program to end: no one waits for the box.
    bool endRequested() const;
};

// --- Time, processors, system (posix_system.cpp) -------------------------------
// CLOCK_MONOTONIC in nanoseconds.
std::int64_t monotonicNanoseconds();
bool getProcessAffinityMask(std::uint64_t& processMask, std::uint64_t& systemMask);
std::uint64_t setThreadAffinityMask(std::uint64_t mask);
// The kernel release ("6.1.0-18-amd64" gives 6.1).
bool getVersion(OsVersion& version);

}  // namespace platform::posix
