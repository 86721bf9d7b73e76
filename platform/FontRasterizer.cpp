/*
 * Scales an integer by a ratio, working on unsigned magnitudes so that rounding is symmetric about
 * zero, with the sign put back last.
 */
#include "platform/FontRasterizer.h"

#include <cstdint>

std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c)
{
    if (c == 0) return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const std::uint64_t magnitude = static_cast<std::uint64_t>(product < 0 ? -product : product);
    const std::uint64_t divisor = static_cast<std::uint64_t>(c < 0 ? -static_cast<std::int64_t>(c) : c);
    // -7 × 1 ÷ 2 gives (7 + 1) / 2 = 4, returned as -4.
    const std::uint64_t quotient = (magnitude + divisor / 2) / divisor;
    if (quotient > static_cast<std::uint64_t>(INT32_MAX)) return -1;
    const auto result = static_cast<std::int32_t>(quotient);
    return negative ? -result : result;
}
