// The example's work (examples/picture.c) through libfbgfx, built twice from this one file:
// fbgfx_bench_shared calls the shared library libfbgfx.so.1 (through its procedure linkage
// table, with the kernels chosen inside it), fbgfx_bench_static the same functions from the
// static archive libfbgfx.a. scripts/bench runs the two in turn and gives each time of the
// shared build as a ratio to the static one's: 1.00 is as fast. The frame is 1680 x 1050;
// the times are the thread's processor time.
#include <benchmark/benchmark.h>
#include <fbgfx/gfx_lib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int32_t W = 1680;
constexpr int32_t H = 1050;

struct bitmaps {
    bitmap* frame = gfx_create_buffer(W, H);
    bitmap* shape = gfx_create_buffer(W, H);
    bitmap* tile = gfx_load_bitmap(FBDEMO_SOURCE_DIR "/assets/Tiles_1.bmp", 0xFF, 0x00FFFFFF);
    bitmaps() {
        if (frame == nullptr || shape == nullptr || tile == nullptr) {
            std::fprintf(stderr, "fbgfx_link_bench: no memory or no picture\n");
            std::exit(1);
        }
        const int32_t xy[] = {W / 2, H / 8, W - W / 8, H / 2, W / 2, H - H / 8, W / 8, H / 2};
        for (int i = 0; i < 4; i++) {
            const int j = (i + 1) % 4;
            gfx_draw_line_dots(shape, xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1],
                               static_cast<int32_t>(0x80F0C020));
        }
        gfx_fill_areas(shape);
    }
    ~bitmaps() {
        gfx_free_bitmap(tile);
        gfx_free_bitmap(shape);
        gfx_free_bitmap(frame);
    }
};

bitmaps& pictures() {
    static bitmaps b;
    return b;
}

// The tile stretched, keyed, over a square of the frame's height.
void KeyedScaledCopy(benchmark::State& state) {
    bitmaps& b = pictures();
    bitmap* place = gfx_map_bitmap_from_buffer(b.frame, (W - H) / 2, 0, H, H);
    for (auto _ : state) {
        gfx_bitmap_copy_scaling_with_key(b.tile, place);
        benchmark::ClobberMemory();
    }
    gfx_free_bitmap(place);
}
BENCHMARK(KeyedScaledCopy)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The half-transparent polygon blended over the whole frame.
void AlphaCopy(benchmark::State& state) {
    bitmaps& b = pictures();
    for (auto _ : state) {
        gfx_bitmap_copy_with_alpha(b.shape, b.frame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(AlphaCopy)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// A whole frame of the example but its presentation: clear, polygon, lines, keyed tile.
void ExampleFrame(benchmark::State& state) {
    bitmaps& b = pictures();
    bitmap* place = gfx_map_bitmap_from_buffer(b.frame, (W - H / 2) / 2, H / 4, H / 2, H / 2);
    for (auto _ : state) {
        gfx_clear_buffer(b.frame, static_cast<int32_t>(0xFF102040));
        gfx_bitmap_copy_with_alpha(b.shape, b.frame);
        for (int i = 0; i <= 8; i++) {
            gfx_draw_line(b.frame, W / 2, H - 1, i * (W - 1) / 8, 0,
                          static_cast<int32_t>(0xFFFFFFFF));
        }
        gfx_bitmap_copy_scaling_with_key(b.tile, place);
        benchmark::ClobberMemory();
    }
    gfx_free_bitmap(place);
}
BENCHMARK(ExampleFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
