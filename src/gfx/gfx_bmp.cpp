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
//   (nothing more)               the file could not be opened: only its "File" line shows
//   "bmp header incomplete"      the file is shorter than the two headers (54 bytes)
//   "bmp size not supported"     width or height is 0 or negative (top-down files included)
//   "bmp size too large"         height * width * 4 does not fit a signed 32-bit value
//   "buffer allocation failed"   the pixel buffer could not be had
// The size refusals come right after the height and width lines, before the buffer-size
// lines, since those would show a product that does not exist.
//
// A loaded picture's color_key and color_key_in_use describe how it was loaded: keyed, they
// are the key and 1; unkeyed, COLORKEY_NOT_IN_USE and 0 (a key with a non-zero top byte,
// which gfx_bitmap_copy_scaling never matches, so every pixel of such a picture is copied).
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "gfx_lib.h"

namespace {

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
    std::unique_ptr<FILE, file_closer> file(std::fopen(FileName, "rb"));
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
    if (pixel_count > INT32_MAX / 4) {
        std::puts("bmp size too large");
        return nullptr;
    }
    const int32_t buffer_size = static_cast<int32_t>(pixel_count * 4);
    std::printf("buffer size:   0x%x\n", static_cast<unsigned>(buffer_size));
    std::printf("buffer size:     %i\n", buffer_size);

    auto* pixels = static_cast<int32_t*>(std::malloc(static_cast<size_t>(buffer_size)));
    if (pixels == nullptr) {
        std::puts("buffer allocation failed");
        return nullptr;
    }

    // Rows lie bottom-up: file row r is picture row height - 1 - r. Each stored pixel is
    // blue, green, red; each row is padded to a multiple of 4 bytes.
    const bool keyed = colorkey != COLORKEY_NOT_IN_USE;
    const uint32_t fixed_alpha = (static_cast<uint32_t>(alpha) & 0xFFu) << 24;
    const int32_t padding = (4 - (width * 3) % 4) % 4;
    byte_reader in(file.get(), reachable);
    for (int32_t r = 0; r < height; r++) {
        int32_t* row = pixels + static_cast<intptr_t>(height - 1 - r) * width;
        for (int32_t x = 0; x < width; x++) {
            const uint32_t blue = in.next();
            const uint32_t green = in.next();
            const uint32_t red = in.next();
            const uint32_t colour = (red << 16) | (green << 8) | blue;
            uint32_t word;
            if (!keyed) {
                word = colour | fixed_alpha;
            } else if (static_cast<int32_t>(colour) == colorkey) {
                word = colour;
            } else {
                word = colour | 0xFF000000u;
            }
            row[x] = static_cast<int32_t>(word);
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
