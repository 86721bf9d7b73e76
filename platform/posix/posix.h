#pragma once
// The POSIX services the Linux backend is built on, apart from the window
// system: the interrupt signals and the message box's processes, the clock,
// the processor masks and the system's version, and a few process utilities
// (broken pipes, a scoped environment variable, the thread probe, catching
// what a library writes to stderr). The file reader is posix_input_file.cpp,
// behind InputFile.h. No SDL or X11 here; the backend in platform/linux/
// calls these for its Platform methods of the same names and for its own
// start, and keeps what needs the display (finding the box's window, the
// handler for a lost connection).

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Platform.h"

namespace platform::posix {

// --- Being asked to end (posix_signals.cpp) ------------------------------------
// SIGINT and SIGTERM call `onInterrupt` (from the signal handler) and wake
// the message wait; nullptr puts back the actions the program started with.
// A request left unanswered for 5 seconds ends the program as the signal
// would; the first of a kind is handed over, a second one ends it at once.
// Signals the program was started with ignored stay ignored.
void setInterruptHandler(void (*onInterrupt)());
// Readable once a request has come; -1 while no handler is set.
int wakeDescriptor();
void drainWakeDescriptor();

// Marks the time a message box is up. A request to end then ends the box's
// process (SDL's fork, which is told apart by the mark), and that process
// is ended too should it not put the box on the screen within 10 seconds.
class BoxShowing {
public:
    BoxShowing();
    ~BoxShowing();
    BoxShowing(const BoxShowing&) = delete;
    BoxShowing& operator=(const BoxShowing&) = delete;
    // Whether the page the processes share could be made; the calls below
    // on the box's state need it.
    bool shared() const;
    // The user has already asked the program to end.
    bool endRequested() const;
};
// The box is on the screen (or no one can tell): it waits for the user.
void markBoxMapped();
bool boxMapped();
// Forks the process that watches for the box: 0 in it (the interrupt
// signals at their standard actions, ended with the program), its id in the
// program, -1 if it could not start.
pid_t forkBoxWatch();
// Ends that process and waits for it.
void endBoxWatch(pid_t watch);
// In a process forked from the program (the box's or the watch), and in
// the watch.
bool inForkedProcess();
bool inBoxWatch();

// --- Time, processors, system (posix_system.cpp) -------------------------------
// CLOCK_MONOTONIC in nanoseconds.
std::int64_t monotonicNanoseconds();
bool getProcessAffinityMask(std::uint64_t& processMask, std::uint64_t& systemMask);
std::uint64_t setThreadAffinityMask(std::uint64_t mask);
// The kernel release ("6.1.0-18-amd64" gives 6.1).
bool getVersion(OsVersion& version);

// --- The process (posix_process.cpp) ------------------------------------------
// A write to a pipe or socket whose other end has closed (a lost display or
// compositor) fails with EPIPE instead of raising SIGPIPE, whose default
// ends the process at once, with no word said. For the whole process.
void ignoreBrokenPipes();

// An environment variable set for one scope, then put back as it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    bool hadValue_ = false;
    std::string previous_;
};

// Whether the process may start as many threads as it has processors (at
// most 32): the most a software renderer starts for itself. Each is held
// until the last has started, so that all count against the process limit
// together.
bool threadsCanStart();

// Runs `call` with what it writes to descriptor 2 caught in `written`
// instead (as much as a pipe holds); where no pipe can be made, `call` runs
// with descriptor 2 as it is and nothing is caught.
void catchStderr(const std::function<void()>& call, std::string& written);
// Writes `text` to descriptor 2 as it is (what catchStderr caught, passed on).
void writeStderr(const std::string& text);

}  // namespace platform::posix
