#include "app/ProcessorAffinity.h"

#include <cstdint>

#include "platform/Platform.h"

void pinThreadToOneProcessor() {
    platform::Platform& system = platform::current();
    std::uint64_t processMask = 0;
    std::uint64_t systemMask = 0;
    if (!system.getProcessAffinityMask(processMask, systemMask)) {
        return;
    }
    if (processMask != 0) {
        // The lowest set bit alone: mask AND its two's complement.
        const std::uint64_t lowest = processMask & (~processMask + 1);
        system.setThreadAffinityMask(lowest);
    }
}
