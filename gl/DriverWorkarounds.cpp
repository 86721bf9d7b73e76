#include "gl/DriverWorkarounds.h"

#include <algorithm>
#include <cstring>

namespace {

struct AnisotropyLimit {
    const char* rendererPrefix;  // the start of GL_RENDERER
    std::int32_t highestLevel;
};

const AnisotropyLimit ANISOTROPY_LIMITS[] = {
    // Mesa's llvmpipe ("llvmpipe (LLVM 15.0.6, 256 bits)"): at every level
    // above 1 its filter walks the whole footprint of a pixel, which at a
    // steep enough angle (the ball's outline) spans a great many texels, so
    // that one of its threads spins from a quarter of a second to over a
    // minute on a single frame. At level 1 that filter is not used.
    {"llvmpipe", 1},
};

}  // namespace

std::int32_t anisotropyLevelFor(const char* renderer, std::int32_t driverMaximum) {
    const std::int32_t maximum = std::max<std::int32_t>(driverMaximum, 1);
    if (renderer == nullptr) return maximum;
    for (const AnisotropyLimit& limit : ANISOTROPY_LIMITS) {
        if (std::strncmp(renderer, limit.rendererPrefix, std::strlen(limit.rendererPrefix)) == 0)
            return std::min(maximum, limit.highestLevel);
    }
    return maximum;
}
