// Fuzzes the BMP parser through the quiet loader, which reads the input where it lies: whatever
// the bytes say, it never reads or writes outside its buffers, never leaks, never prints, and
// what it returns matches the header, or it refuses with a reason. The loader of files runs
// the same parser.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx_lib.h"

namespace {

// Pictures the loader would accept with more pixels than this are skipped.
constexpr int64_t MAX_PIXELS = int64_t{1} << 16;

int32_t field(const uint8_t* data, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, data + at, 4);
    return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A picture the loader accepts is allocated and read whole, even past the end of a small
    // input; very large ones only make the runs slow, so they are left out.
    if (size >= 26) {
        const int64_t w = field(data, 18);
        const int64_t h = field(data, 22);
        if (w > 0 && h > 0 && w * h > MAX_PIXELS && w * h <= INT32_MAX / 4) {
            return 0;
        }
    }
    // Both alpha modes: the first input byte picks the key.
    const int32_t key = size > 0 && (data[0] & 1) ? 0x00FFFFFF : COLORKEY_NOT_IN_USE;
    const char* reason = nullptr;
    bitmap* b = gfx_read_bitmap(data, size, size > 1 ? data[1] : 0, key, &reason);
    if (b != nullptr) {
        const bool as_told = size >= 54 && reason == nullptr && b->width == field(data, 18) &&
                             b->height == field(data, 22) && b->buffer_width == b->width &&
                             b->original == 1 && b->width > 0 && b->height > 0;
        if (!as_told) {
            std::fprintf(stderr, "loaded bitmap does not match its header\n");
            std::abort();
        }
        // Touch every pixel, so that a buffer smaller than width * height shows up.
        uint32_t sum = 0;
        for (int64_t i = 0; i < int64_t{b->width} * b->height; i++) {
            sum += static_cast<uint32_t>(b->pBitmap[i]);
        }
        volatile uint32_t sink = sum;
        (void)sink;
    } else if (reason == nullptr || reason[0] == '\0') {
        std::fprintf(stderr, "a refusal without a reason\n");
        std::abort();
    } else if (size >= 54 && field(data, 18) > 0 && field(data, 22) > 0 &&
               int64_t{field(data, 18)} * field(data, 22) <= MAX_PIXELS) {
        std::fprintf(stderr, "a small picture with a whole header was refused: %s\n", reason);
        std::abort();
    }
    gfx_free_bitmap(b);
    return 0;
}
