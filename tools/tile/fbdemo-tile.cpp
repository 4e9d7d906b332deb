// fbdemo-tile: reduces one presented frame (raw W x H words, bytes blue, green, red, alpha) to
// a small tile for the contact sheet, keeping lone points. Each tile pixel stands for a block
// of the frame and takes the block's brightest pixel whole, rather than the block's average:
// a point of one pixel (the tunnel's dots) keeps its own colour in the tile, where averaging
// would dim it to a sixteenth. Tile column tx covers frame columns tx * W / TW up to, not
// including, (tx + 1) * W / TW (at least one), and the same for rows, in integer arithmetic.
// Brightness is the BT.709 luma 2126 R + 7152 G + 722 B; of equally bright pixels the first in
// reading order wins, so a tile is the same on every machine.
//
//   fbdemo-tile --size W H --tile TW TH IN OUT
//
// Exit status: 0 written, 1 bad arguments, input or output (with a message on stderr).
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tool_cli.h"

namespace {

const char* const USAGE =
    "usage: fbdemo-tile --size W H --tile TW TH IN OUT\n"
    "\n"
    "Reads one frame of W*H*4 bytes (blue, green, red, alpha) from IN and writes a tile of\n"
    "TW*TH*4 bytes to OUT, each pixel the brightest pixel of its block of the frame.\n"
    "Sizes are whole numbers from 1 to 65535; the tile is not larger than the frame.\n";

// The largest size that the tool takes.
constexpr long MOST_SIZE = 65535;

uint32_t luma(const uint8_t* p) {
    return 722u * p[0] + 7152u * p[1] + 2126u * p[2];
}

}  // namespace

int main(int argc, char** argv) {
    tool_name = "fbdemo-tile";
    tool_answer_help(argc, argv, USAGE);
    if (argc != 9 || std::strcmp(argv[1], "--size") != 0 || std::strcmp(argv[4], "--tile") != 0) {
        std::fputs(USAGE, stderr);
        return 1;
    }
    // Products of two sizes up to 65535, times 4, fit 64 bits but not always a 32-bit size_t.
    const uint64_t w = static_cast<uint64_t>(tool_size(argv[2], MOST_SIZE));
    const uint64_t h = static_cast<uint64_t>(tool_size(argv[3], MOST_SIZE));
    const uint64_t tw = static_cast<uint64_t>(tool_size(argv[5], MOST_SIZE));
    const uint64_t th = static_cast<uint64_t>(tool_size(argv[6], MOST_SIZE));
    if (tw > w || th > h) {
        tool_die("the tile is larger than the frame");
    }
    if (w * h * 4 > SIZE_MAX) {
        tool_die("a frame of " + std::to_string(w) + " x " + std::to_string(h) +
                 " does not fit this machine's memory");
    }

    std::vector<uint8_t> frame;
    std::vector<uint8_t> tile;
    try {
        frame.resize(static_cast<size_t>(w * h * 4));
        tile.resize(static_cast<size_t>(tw * th * 4));
    } catch (const std::bad_alloc&) {
        tool_die("not enough memory for a frame of " + std::to_string(w) + " x " +
                 std::to_string(h));
    }

    FILE* in = std::fopen(argv[7], "rb");
    if (in == nullptr) {
        tool_die(std::string("cannot open ") + argv[7] + ": " + std::strerror(errno));
    }
    const size_t got = std::fread(frame.data(), 1, frame.size(), in);
    std::fclose(in);
    if (got != frame.size()) {
        tool_die(std::string(argv[7]) + " holds " + std::to_string(got) +
                 " bytes, not a frame of " + std::to_string(frame.size()));
    }

    for (uint64_t ty = 0; ty < th; ++ty) {
        const uint64_t y0 = ty * h / th;
        const uint64_t y1 = std::max(y0 + 1, (ty + 1) * h / th);
        for (uint64_t tx = 0; tx < tw; ++tx) {
            const uint64_t x0 = tx * w / tw;
            const uint64_t x1 = std::max(x0 + 1, (tx + 1) * w / tw);
            const uint8_t* best = &frame[(y0 * w + x0) * 4];
            uint32_t best_luma = luma(best);
            for (uint64_t y = y0; y < y1; ++y) {
                for (uint64_t x = x0; x < x1; ++x) {
                    const uint8_t* p = &frame[(y * w + x) * 4];
                    const uint32_t l = luma(p);
                    if (l > best_luma) {
                        best = p;
                        best_luma = l;
                    }
                }
            }
            std::memcpy(&tile[(ty * tw + tx) * 4], best, 4);
        }
    }

    const std::string part = std::string(argv[8]) + ".part";
    FILE* out = std::fopen(part.c_str(), "wb");
    if (out == nullptr) {
        tool_die("cannot write " + part + ": " + std::strerror(errno));
    }
    const bool ok = std::fwrite(tile.data(), 1, tile.size(), out) == tile.size();
    if (std::fclose(out) != 0 || !ok || std::rename(part.c_str(), argv[8]) != 0) {
        std::remove(part.c_str());
        tool_die(std::string("cannot write ") + argv[8]);
    }
    return 0;
}
