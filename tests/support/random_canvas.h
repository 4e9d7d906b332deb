// Random contents for holding a fast variant to its reference word for word: one generator
// of a fixed seed per test binary, pixel words of every kind, and canvases whose views start
// at odd offsets of wider parents.
#pragma once

#include <cstdint>
#include <random>

#include "test_bitmaps.h"

namespace fbtest {

inline std::mt19937& rng() {
    static std::mt19937 r(20261222);
    return r;
}
inline int32_t uniform(int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng());
}
inline uint32_t word() {
    return static_cast<uint32_t>(rng()());
}

// Random pixel words whose alpha bytes favour the values with their own paths: 0, 255, other.
inline int32_t pixel_with_mixed_alpha() {
    const uint32_t alphas[] = {0x00, 0xFF, 0x80, 0x01, 0xFE};
    const int pick = uniform(0, 6);
    const uint32_t a = pick < 5 ? alphas[pick] : word() >> 24;
    return static_cast<int32_t>((word() & 0x00FFFFFFu) | (a << 24));
}

inline Canvas random_canvas(int32_t w, int32_t h, int32_t (*pixel)()) {
    const int32_t ox = uniform(0, 5), oy = uniform(0, 3);
    Canvas c(w + ox + uniform(0, 5), h + oy + uniform(0, 3), ox, oy, w, h);
    for (int32_t& v : c.all()) {
        v = pixel();
    }
    return c;
}

inline Canvas tight_canvas(int32_t w, int32_t h, int32_t (*pixel)()) {
    Canvas c(w, h, 0, 0, w, h);
    for (int32_t& v : c.all()) {
        v = pixel();
    }
    return c;
}

inline int32_t any_pixel() {
    return static_cast<int32_t>(word());
}

}  // namespace fbtest
