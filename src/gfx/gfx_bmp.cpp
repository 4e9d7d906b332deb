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
// gfx_read_bitmap runs the same parser over bytes in memory and prints nothing: it returns
// the same bitmap, or null with the same line's text as its reason (the file lines, "File"
// and a file that cannot be opened, have no counterpart there).
//
// A loaded picture's color_key and color_key_in_use describe how it was loaded: keyed, they
// are the key and 1; unkeyed, COLORKEY_NOT_IN_USE and 0 (a key with a non-zero top byte,
// which gfx_bitmap_copy_scaling never matches, so every pixel of such a picture is copied).
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The three records a load works with: the two headers, which live only during the call,
// and the result.
struct records {
    heap_ptr<bmp_fileheader> file_header = obtain<bmp_fileheader>();
    heap_ptr<bmp_info_header> info_header = obtain<bmp_info_header>();
    heap_ptr<bitmap> result = obtain<bitmap>();
    bool complete() const { return file_header && info_header && result; }
};

// Where the parser's lines go: standard output for the loader of files, nowhere for the
// quiet one. A refusal also leaves its text in *reason.
class voice {
  public:
    voice(bool speaks, const char** reason) : speaks_(speaks), reason_(reason) {}
    __attribute__((format(printf, 2, 3))) void say(const char* format, ...) const {
        if (speaks_) {
            va_list args;
            va_start(args, format);
            std::vprintf(format, args);
            va_end(args);
        }
    }
    std::nullptr_t refuse(const char* why) const {
        if (speaks_) {
            std::puts(why);
        }
        if (reason_ != nullptr) {
            *reason_ = why;
        }
        return nullptr;
    }

  private:
    bool speaks_;
    const char** reason_;
};

// A file opened by name. Positioning past its end is allowed (reads there find the end).
class file_source {
  public:
    explicit file_source(FILE* f) : f_(f) {}
    bool read(void* to, size_t n) { return std::fread(to, n, 1, f_) == 1; }
    // An offset beyond what a long holds (on a 32-bit system) lies past the end of any file
    // there: like a large offset on a 64-bit system, it leaves the whole pixel array missing.
    bool seek(uint32_t offset) {
        if constexpr (sizeof(long) < 8) {
            if (offset > static_cast<uint32_t>(LONG_MAX)) {
                return false;
            }
        }
        return std::fseek(f_, static_cast<long>(offset), SEEK_SET) == 0;
    }
    // The bytes after offset (the file is a regular one: it was opened only as such), or -1
    // when that cannot be known (a size that does not fit the system's off_t): such a file
    // counts as holding everything.
    int64_t bytes_after(uint32_t offset) const {
        struct stat st {};
        if (fstat(fileno(f_), &st) != 0) {
            return -1;
        }
        return std::max<int64_t>(0, static_cast<int64_t>(st.st_size) - offset);
    }
    // The next byte, or -1 at the end.
    int next() {
        const int c = std::fgetc(f_);
        return c == EOF ? -1 : c;
    }

  private:
    FILE* f_;
};

// Bytes in memory, read in place; nothing past data + size is touched.
class memory_source {
  public:
    memory_source(const void* data, size_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(data == nullptr ? 0 : size) {}
    bool read(void* to, size_t n) {
        if (size_ - at_ < n) {
            at_ = size_;
            return false;
        }
        std::memcpy(to, data_ + at_, n);
        at_ += n;
        return true;
    }
    bool seek(uint32_t offset) {
        at_ = std::min<size_t>(offset, size_);
        return true;
    }
    int64_t bytes_after(uint32_t offset) const {
        return offset >= size_ ? 0 : static_cast<int64_t>(size_ - offset);
    }
    int next() { return at_ < size_ ? data_[at_++] : -1; }

  private:
    const unsigned char* data_;
    size_t size_;
    size_t at_ = 0;
};

// Single-byte reads from the pixel array. A byte past the end of the source counts as 0xFF,
// and so does every byte of a pixel array that could not be reached by positioning.
template <typename Source>
class byte_reader {
  public:
    byte_reader(Source& in, bool reachable) : in_(in), at_end_(!reachable) {}
    bool ended() const { return at_end_; }
    uint32_t next() {
        if (at_end_) {
            return 0xFF;
        }
        const int c = in_.next();
        if (c < 0) {
            at_end_ = true;
            return 0xFF;
        }
        return static_cast<uint32_t>(c);
    }

  private:
    Source& in_;
    bool at_end_;
};

// The one parser of both loaders, from the two headers to the last pixel row.
template <typename Source>
bitmap* parse(Source& in, records& r, int32_t alpha, int32_t colorkey, const voice& v) {
    v.say("size of bmp_fileheader: %i\n", static_cast<int>(sizeof(bmp_fileheader)));
    const bool got_file = in.read(r.file_header.get(), sizeof(bmp_fileheader));
    v.say("size of bmp_info_header: %i\n", static_cast<int>(sizeof(bmp_info_header)));
    const bool got_info = in.read(r.info_header.get(), sizeof(bmp_info_header));
    if (!got_file || !got_info) {
        return v.refuse("bmp header incomplete");
    }

    const bmp_fileheader& bmp = *r.file_header;
    v.say("bmp.type:     0x%x\n", static_cast<unsigned>(bmp.type));
    v.say("bmp.size:     0x%x\n", static_cast<unsigned>(bmp.size));
    v.say("bmp.reserved: 0x%x\n", static_cast<unsigned>(bmp.reserved));
    v.say("bmp.offset:   0x%x\n", static_cast<unsigned>(bmp.offset));

    const bool reachable = in.seek(bmp.offset);

    const int32_t height = r.info_header->height;
    const int32_t width = r.info_header->width;
    v.say("bmp.height:  %i\n", height);
    v.say("bmp.width:   %i\n", width);
    if (width <= 0 || height <= 0) {
        return v.refuse("bmp size not supported");
    }
    // The pixel count fits 64 bits for any two 32-bit sizes; its byte count need not.
    const int64_t pixel_count = static_cast<int64_t>(height) * width;
    if (pixel_count > GFX_MOST_BUFFER_BYTES / 4) {
        return v.refuse("bmp size too large");
    }
    const int32_t buffer_size = static_cast<int32_t>(pixel_count * 4);
    v.say("buffer size:   0x%x\n", static_cast<unsigned>(buffer_size));
    v.say("buffer size:     %i\n", buffer_size);

    const int32_t padding = (4 - (width * 3) % 4) % 4;
    const int64_t promised =
        static_cast<int64_t>(height) * (static_cast<int64_t>(width) * 3 + padding);
    const int64_t held = reachable ? in.bytes_after(bmp.offset) : 0;
    if (held >= 0 && promised > PROMISE_FLOOR && promised > PROMISE_FACTOR * held) {
        return v.refuse("bmp size larger than the file");
    }

    auto* pixels =
        static_cast<int32_t*>(gfx_memory_alloc(static_cast<uint64_t>(buffer_size), false));
    if (pixels == nullptr) {
        return v.refuse("buffer allocation failed");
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
    // blue, green, red; each row is padded to a multiple of 4 bytes. Once the source has
    // ended every byte left reads as 0xFF: the rest of this row and the rows above it are
    // white.
    byte_reader<Source> bytes(in, reachable);
    for (int32_t fr = 0; fr < height; fr++) {
        const int32_t y = height - 1 - fr;
        int32_t* row = pixels + static_cast<intptr_t>(y) * width;
        int32_t x = 0;
        for (; x < width && !bytes.ended(); x++) {
            const uint32_t blue = bytes.next();
            const uint32_t green = bytes.next();
            const uint32_t red = bytes.next();
            row[x] = to_word((red << 16) | (green << 8) | blue);
        }
        if (bytes.ended()) {
            const int32_t white = to_word(0x00FFFFFFu);
            std::fill(row + x, row + width, white);
            std::fill(pixels, row, white);
            break;
        }
        for (int32_t i = 0; i < padding; i++) {
            bytes.next();
        }
    }

    bitmap* b = r.result.release();
    b->pBitmap = pixels;
    b->buffer_width = width;
    b->height = height;
    b->width = width;
    b->original = 1;
    b->color_key = keyed ? colorkey : COLORKEY_NOT_IN_USE;
    b->color_key_in_use = keyed ? 1 : 0;
    return b;
}

}  // namespace

bitmap* gfx_load_bitmap(const char* FileName, int32_t alpha, int32_t colorkey) {
    const voice v(true, nullptr);
    records r;
    if (!r.complete()) {
        return v.refuse("allocations failed");
    }
    v.say("File %s\n", FileName);
    const char* kind = nullptr;
    std::unique_ptr<FILE, file_closer> file(gfx_open_regular_file(FileName, "rb", &kind));
    if (!file) {
        return nullptr;
    }
    file_source in(file.get());
    return parse(in, r, alpha, colorkey, v);
}

bitmap* gfx_read_bitmap(const void* data, size_t size, int32_t alpha, int32_t colorkey,
                        const char** reason) {
    const voice v(false, reason);
    records r;
    if (!r.complete()) {
        return v.refuse("allocations failed");
    }
    memory_source in(data, size);
    return parse(in, r, alpha, colorkey, v);
}
