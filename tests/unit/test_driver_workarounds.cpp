// The driver-workaround table: renderer string and driver maximum to the
// anisotropy level in use.

#include <gtest/gtest.h>

#include "gl/DriverWorkarounds.h"

namespace {

TEST(DriverWorkarounds, AnisotropyLevelByRenderer) {
    struct Case {
        const char* renderer;
        int driverMaximum;
        int level;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 16, 1},  // Mesa's software renderer, also under Wine
        {"llvmpipe", 16, 1},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 1, 1},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 16, 16},
        {"AMD Radeon RX 580 (radeonsi, polaris10, LLVM 15.0.6)", 16, 16},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", 8, 8},  // never above the driver's own maximum
        {"softpipe", 16, 16},
        {"Gallium on llvmpipe", 16, 16},  // the name must start the string
        {"LLVMPIPE", 16, 16},             // the driver's spelling only
        {"", 16, 16},
        {nullptr, 16, 16},                // no current context
        {nullptr, 0, 1},                  // a driver reporting nothing still filters at 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer ? c.renderer : "(null)");
        EXPECT_EQ(anisotropyLevelFor(c.renderer, c.driverMaximum), c.level) << c.driverMaximum;
    }
}

}  // namespace
