// The BMP loader: 24-bit uncompressed pictures behind a 14-byte file header and a 40-byte
// info header, rows stored bottom-up and padded to a multiple of 4 bytes.
//
// While it works the loader prints its diagnostic lines on standard output:
//   File <name>
//   size of bmp_fileheader: 14
//   size of bmp_info_header: 40
//   bmp.type, bmp.size, bmp.reserved, bmp.offset (hexadecimal)
//   bmp.height, bmp.width (decimal, height first)
//   buffer size (hexadecimal, then decimal)
// A file it cannot use is refused with a null result, everything it obtained released and
// the file closed, after one line that says why:
//   "allocations failed"         a header or result record could not be had (file not opened)
//   (nothing more)               the file could not be opened, or it is no regular file (a
//                                FIFO, a device, a directory: refused before it is opened
//                                for reading, gfx_file.h): only its "File" line shows
//   "bmp header incomplete"      the file is shorter than the two headers (54 bytes)
//   "bmp size not supported"     width or height is 0 or negative (top-down files included)
//   "bmp size too large"         height * width * 4 does not fit a signed 32-bit value
//   "bmp size larger than the file"
//                                the header promises far more pixels than the file holds:
//                                a pixel array (rows times padded row bytes) of more than
//                                16 MiB and more than eight times the bytes after the offset
//   "buffer allocation failed"   the pixel buffer could not be had, or it is larger than the
//                                memory the process may still have (gfx_memory.h)
// The two size refusals come right after the height and width lines, before the buffer-size
// lines, since those would show a product that does not exist; the last two come after them.
// So a 54-byte file cannot make the loader set aside and fill gigabytes, while a picture that
// is merely cut short still loads: what the file lacks reads as white (0xFF bytes), the rest
// of the picture filled at once when the file ends. The bytes a file holds are the size of
// the regular file past the offset.
//
// A loaded picture's color_key and color_key_in_use describe how it was loaded: keyed, they
// are the key and 1; unkeyed, COLORKEY_NOT_IN_USE and 0 (a key with a non-zero top byte,
// which gfx_bitmap_copy_scaling never matches, so every pixel of such a picture is copied).
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "gfx_file.h"
#include "gfx_lib.h"
#include "gfx_memory.h"

namespace {

// A header may promise at most this many bytes of pixel array beyond what its file could
// hold eight times over: files that are cut short, even badly, still load up to this size.
constexpr int64_t PROMISE_FLOOR = int64_t{16} << 20;
constexpr int64_t PROMISE_FACTOR = 8;

struct free_deleter {
    void operator()(void* p) const { std::free(p); }
};
struct file_closer {
    void operator()(FILE* f) const { std::fclose(f); }
};
template <typename T>
using heap_ptr = std::unique_ptr<T, free_deleter>;

template <typename T>
heap_ptr<T> obtain() {
    return heap_ptr<T>(static_cast<T*>(std::malloc(sizeof(T))));
}

// Single-byte reads from the pixel array. A byte past the end of the file counts as 0xFF, and
// so does every byte of a pixel array that could not be reached by positioning the file.
class byte_reader {
  public:
    byte_reader(FILE* f, bool reachable) : f_(f), at_end_(!reachable) {}
    bool ended() const { return at_end_; }
    uint32_t next() {
        if (at_end_) {
            return 0xFF;
        }
        const int c = std::fgetc(f_);
        if (c == EOF) {
            at_end_ = true;
            return 0xFF;
        }
        return static_cast<uint32_t>(c);
    }

  private:
    FILE* f_;
    bool at_end_;
};

// Positions the file at the pixel array. An offset beyond what a long holds (on a 32-bit
// system) lies past the end of any file there: like a large offset on a 64-bit system, it
// leaves the whole pixel array missing.
bool seek_to(FILE* f, uint32_t offset) {
    if constexpr (sizeof(long) < 8) {
        if (offset > static_cast<uint32_t>(LONG_MAX)) {
            return false;
        }
    }
    return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0;
}

// The bytes a file holds after the pixel offset, or -1 when that cannot be known (a size that
// does not fit the system's off_t): such a file counts as holding everything.
int64_t bytes_after(FILE* f, uint32_t offset, bool reachable) {
    if (!reachable) {
        return 0;
    }
    struct stat st {};
    if (fstat(fileno(f), &st) != 0) {
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        return 0;
    }
    return std::max<int64_t>(0, static_cast<int64_t>(st.st_size) - offset);
}

}  // namespace

bitmap* gfx_load_bitmap(const char* FileName, int32_t alpha, int32_t colorkey) {
    auto file_header = obtain<bmp_fileheader>();
    auto info_header = obtain<bmp_info_header>();
    auto result = obtain<bitmap>();
    if (!file_header || !info_header || !result) {
        std::puts("allocations failed");
        return nullptr;
    }

    std::printf("File %s\n", FileName);
    const char* kind = nullptr;
    std::unique_ptr<FILE, file_closer> file(gfx_open_regular_file(FileName, "rb", &kind));
    if (!file) {
        return nullptr;
    }

    std::printf("size of bmp_fileheader: %i\n", static_cast<int>(sizeof(bmp_fileheader)));
    const size_t got_file = std::fread(file_header.get(), sizeof(bmp_fileheader), 1, file.get());
    std::printf("size of bmp_info_header: %i\n", static_cast<int>(sizeof(bmp_info_header)));
    const size_t got_info = std::fread(info_header.get(), sizeof(bmp_info_header), 1, file.get());
    if (got_file != 1 || got_info != 1) {
        std::puts("bmp header incomplete");
        return nullptr;
    }

    const bmp_fileheader& bmp = *file_header;
    std::printf("bmp.type:     0x%x\n", static_cast<unsigned>(bmp.type));
    std::printf("bmp.size:     0x%x\n", static_cast<unsigned>(bmp.size));
    std::printf("bmp.reserved: 0x%x\n", static_cast<unsigned>(bmp.reserved));
    std::printf("bmp.offset:   0x%x\n", static_cast<unsigned>(bmp.offset));

    const bool reachable = seek_to(file.get(), bmp.offset);

    const int32_t height = info_header->height;
    const int32_t width = info_header->width;
    std::printf("bmp.height:  %i\n", height);
    std::printf("bmp.width:   %i\n", width);
    if (width <= 0 || height <= 0) {
        std::puts("bmp size not supported");
        return nullptr;
    }
    // The pixel count fits 64 bits for any two 32-bit sizes; its byte count need not.
    const int64_t pixel_count = static_cast<int64_t>(height) * width;
    if (pixel_count > GFX_MOST_BUFFER_BYTES / 4) {
        std::puts("bmp size too large");
        return nullptr;
    }
    const int32_t buffer_size = static_cast<int32_t>(pixel_count * 4);
    std::printf("buffer size:   0x%x\n", static_cast<unsigned>(buffer_size));
    std::printf("buffer size:     %i\n", buffer_size);

    const int32_t padding = (4 - (width * 3) % 4) % 4;
    const int64_t promised =
        static_cast<int64_t>(height) * (static_cast<int64_t>(width) * 3 + padding);
    const int64_t held = bytes_after(file.get(), bmp.offset, reachable);
    if (held >= 0 && promised > PROMISE_FLOOR && promised > PROMISE_FACTOR * held) {
        std::puts("bmp size larger than the file");
        return nullptr;
    }

    auto* pixels =
        static_cast<int32_t*>(gfx_memory_alloc(static_cast<uint64_t>(buffer_size), false));
    if (pixels == nullptr) {
        std::puts("buffer allocation failed");
        return nullptr;
    }

    const bool keyed = colorkey != COLORKEY_NOT_IN_USE;
    const uint32_t fixed_alpha = (static_cast<uint32_t>(alpha) & 0xFFu) << 24;
    const auto to_word = [&](uint32_t color) {
        if (!keyed) {
            return static_cast<int32_t>(color | fixed_alpha);
        }
        if (static_cast<int32_t>(color) == colorkey) {
            return static_cast<int32_t>(color);
        }
        return static_cast<int32_t>(color | 0xFF000000u);
    };

    // Rows lie bottom-up: file row r is picture row height - 1 - r. Each stored pixel is
    // blue, green, red; each row is padded to a multiple of 4 bytes. Once the file has ended
    // every byte left reads as 0xFF: the rest of this row and the rows above it are white.
    byte_reader in(file.get(), reachable);
    for (int32_t r = 0; r < height; r++) {
        const int32_t y = height - 1 - r;
        int32_t* row = pixels + static_cast<intptr_t>(y) * width;
        int32_t x = 0;
        for (; x < width && !in.ended(); x++) {
            const uint32_t blue = in.next();
            const uint32_t green = in.next();
            const uint32_t red = in.next();
            row[x] = to_word((red << 16) | (green << 8) | blue);
        }
        if (in.ended()) {
            const int32_t white = to_word(0x00FFFFFFu);
            std::fill(row + x, row + width, white);
            std::fill(pixels, row, white);
            break;
        }
        for (int32_t i = 0; i < padding; i++) {
            in.next();
        }
    }

    bitmap* b = result.release();
    b->pBitmap = pixels;
    b->buffer_width = width;
    b->height = height;
    b->width = width;
    b->original = 1;
    b->color_key = keyed ? colorkey : COLORKEY_NOT_IN_USE;
    b->color_key_in_use = keyed ? 1 : 0;
    return b;
}
