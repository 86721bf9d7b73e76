// The clock, the processor masks and the system's version.

#include "platform/posix/posix.h"

#include <pthread.h>
#include <sched.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace platform::posix {

std::int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The seconds are widened to 64 bits before the multiplication, so a narrower time_t cannot
    // overflow it: 2 s and 5 ns give 2000000005.
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

namespace {

std::uint64_t maskOf(const cpu_set_t& set) {
    std::uint64_t mask = 0;
    // Bit n stands for processor n; processors from 64 up have no bit and are left out.
    for (int cpu = 0; cpu < 64; ++cpu) {
        if (CPU_ISSET(cpu, &set)) mask |= std::uint64_t(1) << cpu;
    }
    return mask;
}

}  // namespace

bool getProcessAffinityMask(std::uint64_t& processMask, std::uint64_t& systemMask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    processMask = maskOf(set);
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    // Shifting a 64-bit one by 64 is undefined, so large counts take all bits directly; 4
    // processors give 0xF, and an unknown count (-1) is taken as one.
    systemMask = configured >= 64 ? ~std::uint64_t(0)
                                  : (std::uint64_t(1) << (configured > 0 ? configured : 1)) - 1;
    // Processor numbers can have gaps, so a usable one may lie above the count; the process mask
    // must stay within the system mask.
    systemMask |= processMask;
    return processMask != 0;
}

std::uint64_t setThreadAffinityMask(std::uint64_t mask) {
    if (mask == 0) return 0;
    cpu_set_t previous;
    CPU_ZERO(&previous);
    if (pthread_getaffinity_np(pthread_self(), sizeof previous, &previous) != 0) return 0;
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    for (int cpu = 0; cpu < 64; ++cpu) {
        if (mask & (std::uint64_t(1) << cpu)) CPU_SET(cpu, &wanted);
    }
    if (pthread_setaffinity_np(pthread_self(), sizeof wanted, &wanted) != 0) return 0;
    const std::uint64_t old = maskOf(previous);
    // 0 means failure here, so a previous mask with no processor below 64 is returned as 1.
    return old != 0 ? old : 1;
}

// The kernel release stands for the version of the operating system.
bool getVersion(OsVersion& version) {
    utsname names{};
    if (uname(&names) != 0) return false;
    unsigned major = 0, minor = 0;
    if (std::sscanf(names.release, "%u.%u", &major, &minor) < 1) return false;
    version.major = major;
    version.minor = minor;
    return true;
}

}  // namespace platform::posix
