// The BMP loaders: pixel order and padding, both alpha modes, the diagnostic lines, files that
// end early and the files they refuse. Every picture goes through both: the loader of files
// and the quiet one over the same bytes in memory, which must give the same bitmap or the
// same refusal, its reason the text of the line the other prints, and print nothing.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bmp_write.h"
#include "fake_meminfo.h"
#include "gfx_lib.h"
#include "stdout_capture.h"
#include "test_support.h"

namespace {

// The key the pictures of the show are loaded with: white, whose pixels become transparent.
constexpr int32_t COLORKEY = 0x00FFFFFF;

// The two headers of a 24-bit file with its pixel array at `offset`.
std::string headers(int32_t width, int32_t height, uint32_t offset = 54, uint32_t size = 0) {
    return bmp_write_headers(width, height, {.offset = offset, .file_size = size});
}

// A whole file: stored_rows[0] is the bottom row of the picture; colours are 0x00RRGGBB.
// Padding bytes are `pad` (the loader must ignore their value).
std::string bmp_file(const std::vector<std::vector<uint32_t>>& stored_rows, char pad = '\0') {
    const int32_t width = static_cast<int32_t>(stored_rows.front().size());
    const auto rows = static_cast<int32_t>(stored_rows.size());
    std::string s = headers(width, rows);
    bmp_write_rows(
        s, width, rows, [&](int32_t x, int32_t r) { return stored_rows[r][x]; }, pad);
    return s;
}

uint32_t px(const bitmap* b, int x, int y) {
    return static_cast<uint32_t>(b->pBitmap[y * b->buffer_width + x]);
}

int open_descriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) {
            n++;
        }
        closedir(d);
    }
    return n;
}

struct loaded {
    bitmap* b = nullptr;
    std::string out;
    ~loaded() { gfx_free_bitmap(b); }
};

// What the quiet loader made of `bytes`, held in a heap block of exactly their size (so that
// a read past them is caught by the sanitizers). Its bitmap is copied and released at once,
// so that the memory it was charged is free again for the loader of files.
struct quiet_load {
    bool loaded = false;
    const char* reason = nullptr;
    bitmap fields{};
    std::vector<int32_t> pixels;
    std::string out;
};
quiet_load read_quietly(const std::string& bytes, int32_t alpha, int32_t key) {
    const std::vector<unsigned char> exact(bytes.begin(), bytes.end());
    quiet_load q;
    bitmap* b = nullptr;
    q.out = fbtest::capture_stdout(
        [&] { b = gfx_read_bitmap(exact.data(), exact.size(), alpha, key, &q.reason); });
    if (b != nullptr) {
        q.loaded = true;
        q.fields = *b;
        q.pixels.assign(b->pBitmap, b->pBitmap + static_cast<size_t>(b->width) * b->height);
        gfx_free_bitmap(b);
    }
    return q;
}

// The same bitmap or the same refusal as the loader of files, its reason the text of the
// line that the other printed last, and nothing printed.
void expect_alike(const loaded& r, const quiet_load& q) {
    EXPECT_EQ(q.out, "") << "the quiet loader printed";
    if (r.b == nullptr) {
        EXPECT_FALSE(q.loaded);
        ASSERT_NE(q.reason, nullptr) << "a refusal without a reason";
        const std::string line = std::string(q.reason) + "\n";
        EXPECT_TRUE(r.out.size() >= line.size() &&
                    r.out.compare(r.out.size() - line.size(), line.size(), line) == 0)
            << "reason \"" << q.reason << "\" after:\n"
            << r.out;
        return;
    }
    ASSERT_TRUE(q.loaded) << "refused: " << (q.reason != nullptr ? q.reason : "(no reason)");
    EXPECT_EQ(q.reason, nullptr);
    EXPECT_EQ(q.fields.width, r.b->width);
    EXPECT_EQ(q.fields.height, r.b->height);
    EXPECT_EQ(q.fields.buffer_width, r.b->buffer_width);
    EXPECT_EQ(q.fields.original, 1);
    EXPECT_EQ(q.fields.color_key, r.b->color_key);
    EXPECT_EQ(q.fields.color_key_in_use, r.b->color_key_in_use);
    EXPECT_TRUE(std::equal(q.pixels.begin(), q.pixels.end(), r.b->pBitmap)) << "pixels differ";
}

// Loads `bytes` from a file of that content, capturing the loader's lines; the quiet loader
// must agree.
void load(loaded& r, const std::string& bytes, int32_t alpha, int32_t key) {
    const quiet_load q = read_quietly(bytes, alpha, key);
    fbtest::TempDir dir;
    const std::string path = dir.file("picture.bmp");
    fbtest::write_file(path, bytes);
    r.out = fbtest::capture_stdout([&] { r.b = gfx_load_bitmap(path.c_str(), alpha, key); });
    expect_alike(r, q);
}

constexpr uint32_t C_WHITE = 0xFFFFFF, C_RED = 0xFF0000, C_GREEN = 0x00FF00, C_BLUE = 0x0000FF;
// Bottom row white, red; top row blue, green.
const std::vector<std::vector<uint32_t>> TWO_BY_TWO = {{C_WHITE, C_RED}, {C_BLUE, C_GREEN}};

TEST(BmpLoader, TwoByTwoKeyedOnWhiteIsBottomUpWithWhiteTransparent) {
    const std::string file = bmp_file(TWO_BY_TWO, '\x5A');
    ASSERT_EQ(file.size(), 54u + 2 * 8);  // two rows of 6 pixel bytes and 2 padding bytes
    loaded r;
    load(r, file, 0x12, COLORKEY);
    ASSERT_NE(r.b, nullptr);
    EXPECT_EQ(r.b->width, 2);
    EXPECT_EQ(r.b->height, 2);
    EXPECT_EQ(r.b->buffer_width, 2);
    EXPECT_EQ(r.b->original, 1);
    EXPECT_EQ(r.b->color_key, COLORKEY);
    EXPECT_EQ(r.b->color_key_in_use, 1);
    EXPECT_EQ(px(r.b, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(px(r.b, 1, 0), 0xFF00FF00u);
    EXPECT_EQ(px(r.b, 0, 1), 0x00FFFFFFu);
    EXPECT_EQ(px(r.b, 1, 1), 0xFFFF0000u);
}

TEST(BmpLoader, UnkeyedGivesEveryPixelTheLowByteOfAlpha) {
    struct row {
        int32_t alpha;
        uint32_t byte;
    };
    for (const row& c : {row{0x80, 0x80}, row{0x1FF, 0xFF}, row{0, 0}, row{-1, 0xFF}}) {
        loaded r;
        load(r, bmp_file(TWO_BY_TWO), c.alpha, COLORKEY_NOT_IN_USE);
        ASSERT_NE(r.b, nullptr);
        const uint32_t a = c.byte << 24;
        EXPECT_EQ(px(r.b, 0, 0), a | C_BLUE) << "alpha " << c.alpha;
        EXPECT_EQ(px(r.b, 1, 0), a | C_GREEN) << "alpha " << c.alpha;
        EXPECT_EQ(px(r.b, 0, 1), a | C_WHITE) << "alpha " << c.alpha;
        EXPECT_EQ(px(r.b, 1, 1), a | C_RED) << "alpha " << c.alpha;
        EXPECT_EQ(r.b->color_key, COLORKEY_NOT_IN_USE);
        EXPECT_EQ(r.b->color_key_in_use, 0);
    }
}

TEST(BmpLoader, KeysWithANonZeroTopByteMatchNothing) {
    for (int32_t key : {0x01FFFFFF, -1, static_cast<int32_t>(0x80FFFFFF)}) {
        loaded r;
        load(r, bmp_file(TWO_BY_TWO), 0, key);
        ASSERT_NE(r.b, nullptr);
        EXPECT_EQ(px(r.b, 0, 1), 0xFFFFFFFFu) << std::hex << key;
        EXPECT_EQ(px(r.b, 1, 1), 0xFFFF0000u) << std::hex << key;
    }
}

TEST(BmpLoader, KeyedModeMatchesTheWholeColorExactly) {
    loaded r;
    load(r, bmp_file({{0x123456, 0x123457, 0x000000}}), 0, 0x123456);
    ASSERT_NE(r.b, nullptr);
    EXPECT_EQ(px(r.b, 0, 0), 0x00123456u);
    EXPECT_EQ(px(r.b, 1, 0), 0xFF123457u);
    EXPECT_EQ(px(r.b, 2, 0), 0xFF000000u);
}

TEST(BmpLoader, RowPaddingIsSkippedForEveryWidth) {
    struct row {
        int32_t width;
        size_t row_bytes;
    };
    for (const row& c : {row{1, 4}, row{4, 12}, row{5, 16}, row{2, 8}, row{3, 12}}) {
        std::vector<std::vector<uint32_t>> rows;
        for (int y = 0; y < 3; y++) {
            std::vector<uint32_t> r;
            for (int x = 0; x < c.width; x++) {
                r.push_back(static_cast<uint32_t>(0x101010 * (y + 1) + x * 0x030507));
            }
            rows.push_back(r);
        }
        const std::string file = bmp_file(rows, '\xA5');
        ASSERT_EQ(file.size(), 54 + 3 * c.row_bytes) << "width " << c.width;
        loaded r;
        load(r, file, 0xFF, COLORKEY_NOT_IN_USE);
        ASSERT_NE(r.b, nullptr);
        for (int y = 0; y < 3; y++) {
            for (int x = 0; x < c.width; x++) {
                EXPECT_EQ(px(r.b, x, 2 - y), 0xFF000000u | rows[y][x])
                    << "width " << c.width << " at " << x << "," << 2 - y;
            }
        }
    }
}

TEST(BmpLoader, PrintsItsDiagnosticLinesInOrder) {
    fbtest::TempDir dir;
    const std::string path = dir.file("vga.bmp");
    fbtest::write_file(path, headers(640, 480, 54, 921654));
    bitmap* b = nullptr;
    const std::string out =
        fbtest::capture_stdout([&] { b = gfx_load_bitmap(path.c_str(), 0xFF, COLORKEY); });
    ASSERT_NE(b, nullptr);
    gfx_free_bitmap(b);
    EXPECT_EQ(out, "File " + path +
                       "\n"
                       "size of bmp_fileheader: 14\n"
                       "size of bmp_info_header: 40\n"
                       "bmp.type:     0x4d42\n"
                       "bmp.size:     0xe1036\n"
                       "bmp.reserved: 0x0\n"
                       "bmp.offset:   0x36\n"
                       "bmp.height:  480\n"
                       "bmp.width:   640\n"
                       "buffer size:   0x12c000\n"
                       "buffer size:     1228800\n");
}

TEST(BmpLoader, BytesPastTheEndOfTheFileCountAsFF) {
    // Bottom row: red, then a pixel of which only its blue byte (0x10) is in the file.
    std::string cut = headers(2, 2);
    cut += std::string("\x00\x00\xFF\x10", 4);
    struct row {
        std::string file;
        int32_t key;
        uint32_t top_left, bottom_left, bottom_right;
    };
    const std::string far_offset = headers(2, 2, 0xFFFFFFFFu) + std::string(16, '\0');
    for (const row& c : {
             row{cut, COLORKEY, 0x00FFFFFF, 0xFFFF0000, 0xFFFFFF10},
             row{cut, COLORKEY_NOT_IN_USE, 0xFFFFFFFF, 0xFFFF0000, 0xFFFFFF10},
             row{headers(2, 2), COLORKEY, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF},
             // A pixel array beyond the end of the file is missing as a whole.
             row{far_offset, COLORKEY, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF},
         }) {
        loaded r;
        load(r, c.file, 0xFF, c.key);
        ASSERT_NE(r.b, nullptr);
        EXPECT_EQ(px(r.b, 0, 0), c.top_left);
        EXPECT_EQ(px(r.b, 1, 0), c.top_left);
        EXPECT_EQ(px(r.b, 0, 1), c.bottom_left);
        EXPECT_EQ(px(r.b, 1, 1), c.bottom_right);
        EXPECT_EQ(r.out.find("failed"), std::string::npos);
    }
}

TEST(BmpLoader, RefusesFilesItCannotUseAndReleasesEverything) {
    struct row {
        const char* what;
        std::string file;
        const char* last_line;
    };
    const std::string whole = bmp_file(TWO_BY_TWO);
    const std::vector<row> rows = {
        {"empty file", "", "bmp header incomplete\n"},
        {"one byte short of the headers", whole.substr(0, 53), "bmp header incomplete\n"},
        {"file header only", whole.substr(0, 14), "bmp header incomplete\n"},
        {"zero width", headers(0, 2), "bmp.width:   0\nbmp size not supported\n"},
        {"zero height", headers(2, 0), "bmp.width:   2\nbmp size not supported\n"},
        {"negative width", headers(-2, 2), "bmp.width:   -2\nbmp size not supported\n"},
        {"top-down (negative height)", headers(2, -2), "bmp.width:   2\nbmp size not supported\n"},
        {"2^31 bytes", headers(32768, 16384), "bmp.width:   32768\nbmp size too large\n"},
        {"wraps to a small count", headers(65536, 16385), "bmp size too large\n"},
        // Regression: height * width * 4 once overflowed even 64 bits here and was let through.
        {"largest sizes", headers(INT32_MAX, INT32_MAX), "bmp size too large\n"},
    };
    const int fds = open_descriptors();
    for (const row& c : rows) {
        loaded r;
        load(r, c.file, 0xFF, COLORKEY);
        EXPECT_EQ(r.b, nullptr) << c.what;
        const std::string tail = c.last_line;
        ASSERT_GE(r.out.size(), tail.size()) << c.what;
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << c.what << ":\n" << r.out;
        EXPECT_EQ(r.out.find("buffer size"), std::string::npos) << c.what;
        EXPECT_EQ(open_descriptors(), fds) << c.what << ": the file was left open";
    }
}

// Headers of `width` x `height` followed by `held` bytes of pixel array, all 0 (black).
std::string promising(int32_t width, int32_t height, size_t held) {
    return headers(width, height) + std::string(held, '\0');
}

// A header may not promise a pixel array of more than 16 MiB that is more than eight times
// what its file holds; below either bound a file cut short loads, the rest of it white.
TEST(BmpLoader, RefusesHeadersThatPromiseFarMoreThanTheFileHolds) {
    struct row {
        const char* what;
        std::string file;
        bool refused;
    };
    // Rows of 4 pixels are 12 bytes: 1398102 of them are 16 MiB and 8 bytes.
    const size_t just_over = 1398102 * 12;
    const std::vector<row> rows = {
        // Regression: 54 bytes once made the loader set aside and fill 2.1 GB, byte by byte.
        {"54 bytes declaring 23170 x 23170", headers(23170, 23170), true},
        {"2 MB of an 18 MB array", promising(3000, 2000, 2000000), true},
        {"an eighth of just over 16 MiB", promising(4, 1398102, just_over / 8), false},
        {"a byte less than that", promising(4, 1398102, just_over / 8 - 1), true},
        {"4 bytes under 16 MiB, with nothing", promising(4, 1398101, 0), false},
        // Rows of 1365 pixels are 4095 bytes and one of padding: 4096 of them are 16 MiB.
        {"16 MiB exactly, with nothing", promising(1365, 4096, 0), false},
        {"one row more than 16 MiB, with nothing", promising(1365, 4097, 0), true},
        {"a third of an array over 16 MiB", promising(2400, 2400, 2400 * 7200 / 3), false},
    };
    for (const row& c : rows) {
        loaded r;
        load(r, c.file, 0xFF, COLORKEY_NOT_IN_USE);
        EXPECT_EQ(r.b == nullptr, c.refused) << c.what;
        const std::string line = "bmp size larger than the file\n";
        EXPECT_EQ(r.out.find(line) != std::string::npos, c.refused) << c.what << ":\n" << r.out;
        if (c.refused) {
            // The line ends the output and follows the buffer-size lines: nothing allocated.
            ASSERT_GE(r.out.size(), line.size());
            EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line) << c.what;
            EXPECT_NE(r.out.find("buffer size:     "), std::string::npos) << c.what;
        }
    }
}

TEST(BmpLoader, AFileCutShortAtAThirdOfItsRowsLoadsTheRestWhite) {
    // 7 pixels a row (21 bytes + 3 of padding), 9 rows; the file holds the bottom 3 rows and
    // one pixel of the fourth.
    const int32_t w = 7, h = 9;
    for (const int32_t key : {COLORKEY, COLORKEY_NOT_IN_USE}) {
        loaded r;
        load(r, promising(w, h, 3 * 24 + 3), 0x80, key);
        ASSERT_NE(r.b, nullptr);
        const uint32_t black = key == COLORKEY ? 0xFF000000u : 0x80000000u;
        const uint32_t white = key == COLORKEY ? 0x00FFFFFFu : 0x80FFFFFFu;
        for (int32_t y = 0; y < h; y++) {
            for (int32_t x = 0; x < w; x++) {
                const bool stored = y >= h - 3 || (y == h - 4 && x == 0);
                EXPECT_EQ(px(r.b, x, y), stored ? black : white) << x << ", " << y;
            }
        }
    }
}

TEST(BmpLoader, APictureLargerThanTheAvailableMemoryIsABufferAllocationFailure) {
    using fbtest::BOUNDARY_HEIGHT;
    using fbtest::BOUNDARY_KIB;
    using fbtest::BOUNDARY_WIDTH;
    const std::string file =
        promising(BOUNDARY_WIDTH, BOUNDARY_HEIGHT, BOUNDARY_WIDTH * BOUNDARY_HEIGHT * 3);
    for (const uint64_t kib : {BOUNDARY_KIB - 1, BOUNDARY_KIB}) {
        auto memory = fbtest::FakeMeminfo::available_kib(kib);
        loaded r;
        load(r, file, 0xFF, COLORKEY);
        EXPECT_EQ(r.b == nullptr, kib < BOUNDARY_KIB) << kib << " KiB";
        const std::string tail = "buffer size:     1920000\nbuffer allocation failed\n";
        EXPECT_EQ(r.out.size() >= tail.size() && r.out.substr(r.out.size() - tail.size()) == tail,
                  kib < BOUNDARY_KIB)
            << r.out;
    }
}

// The same bound under a unit's own limit (memory.max less memory.current of its group).
TEST(BmpLoader, APixelBufferLargerThanTheGroupsRoomIsNotAllocated) {
    const std::string file = promising(800, 600, 800 * 600 * 3);
    for (const uint64_t room : {uint64_t{1919999}, uint64_t{1920000}}) {
        auto memory = fbtest::FakeMeminfo::unit_group(1 << 20, 8 << 20, (8 << 20) - room);
        loaded r;
        load(r, file, 0xFF, COLORKEY);
        EXPECT_EQ(r.b == nullptr, room < 1920000) << room;
        EXPECT_EQ(r.out.find("buffer allocation failed\n") != std::string::npos, room < 1920000);
    }
}

TEST(BmpLoader, QuietLoaderTakesNoDataAsAnEmptyPictureAndTheReasonIsOptional) {
    bitmap* b = reinterpret_cast<bitmap*>(1);
    const char* reason = nullptr;
    const std::string out = fbtest::capture_stdout([&] {
        b = gfx_read_bitmap(nullptr, 54, 0xFF, COLORKEY, &reason);
        EXPECT_EQ(gfx_read_bitmap(nullptr, 0, 0xFF, COLORKEY, nullptr), nullptr);
    });
    EXPECT_EQ(b, nullptr);
    EXPECT_STREQ(reason, "bmp header incomplete");
    EXPECT_EQ(out, "");
}

// A file that cannot be opened, and (regression: the open of a FIFO once waited for ever for
// a writer, and /dev/zero was read without end) anything that is no regular file: only the
// File line, and no wait.
TEST(BmpLoader, MissingFileOrNoRegularFilePrintsOnlyItsFileLine) {
    fbtest::TempDir dir;
    const std::string fifo = dir.file("fifo.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path :
         {dir.file("no such picture.bmp"), fifo, dir.path(), std::string("/dev/zero")}) {
        bitmap* b = reinterpret_cast<bitmap*>(1);
        const std::string out =
            fbtest::capture_stdout([&] { b = gfx_load_bitmap(path.c_str(), 0xFF, COLORKEY); });
        EXPECT_EQ(b, nullptr) << path;
        EXPECT_EQ(out, "File " + path + "\n");
    }
}

// The program's own pictures: they load with our loader, and the ball of the tile sheet is
// opaque on a background that the key makes transparent.
TEST(BmpLoader, LoadsTheProgramsOwnPictures) {
    struct row {
        const char* name;
        int32_t width, height;
    };
    for (const row& c : {row{"Welcome.bmp", 800, 600}, row{"Ending.bmp", 800, 600}}) {
        const std::string path = std::string(FBDEMO_SOURCE_DIR) + "/assets/" + c.name;
        bitmap* b = nullptr;
        fbtest::capture_stdout(
            [&] { b = gfx_load_bitmap(path.c_str(), 0xFF, COLORKEY_NOT_IN_USE); });
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->width, c.width);
        EXPECT_EQ(b->height, c.height);
        gfx_free_bitmap(b);
    }
    const std::string tiles = std::string(FBDEMO_SOURCE_DIR) + "/assets/Tiles_1.bmp";
    bitmap* b = nullptr;
    fbtest::capture_stdout([&] { b = gfx_load_bitmap(tiles.c_str(), 0xFF, COLORKEY); });
    ASSERT_NE(b, nullptr);
    ASSERT_GE(b->width, 32);
    ASSERT_GE(b->height, 32);
    int opaque = 0;
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) {
            const uint32_t p = px(b, x, y);
            EXPECT_TRUE(p == 0x00FFFFFFu || p >> 24 == 0xFF) << x << "," << y;
            opaque += p >> 24 == 0xFF ? 1 : 0;
        }
    }
    EXPECT_EQ(px(b, 0, 0), 0x00FFFFFFu);
    EXPECT_EQ(px(b, 31, 31), 0x00FFFFFFu);
    EXPECT_EQ(px(b, 16, 16) >> 24, 0xFFu);
    EXPECT_GT(opaque, 600);  // a ball of radius 15 covers about 707 pixels
    gfx_free_bitmap(b);
}

}  // namespace
