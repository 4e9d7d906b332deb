// The nearest value of an L-bit channel to v / 255 of full scale, worked out apart from the
// presenter's own formula: floor(v * M / 255 + 1/2) with M = 2^L - 1 (no value lies halfway).
#pragma once

#include <cstdint>

namespace fbtest {

inline uint32_t nearest_channel(uint32_t v, uint32_t length) {
    const uint32_t m = (1u << length) - 1;
    return (2 * v * m + 255) / 510;
}

}  // namespace fbtest
