// Writing 24-bit uncompressed BMP files, for the pictures generator and for the tests that
// hand the loader files of their own: the 14-byte file header, the 40-byte info header, then
// the rows from the bottom up, each padded to a multiple of 4 bytes. All fields little-endian.
#pragma once

#include <cstdint>
#include <string>

inline void bmp_write_16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void bmp_write_32(std::string& out, uint32_t v) {
    bmp_write_16(out, v & 0xFFFF);
    bmp_write_16(out, v >> 16);
}

// The bytes of one stored row of `width` pixels, padding included.
inline uint32_t bmp_write_row_bytes(int32_t width) {
    return (static_cast<uint32_t>(width) * 3 + 3) / 4 * 4;
}

// The header fields that a file may fill or leave 0 (a test may also set them to lie).
struct bmp_write_fields {
    uint32_t offset = 54;           // where the pixel array starts
    uint32_t file_size = 0;         // the file's size in bytes
    uint32_t image_size = 0;        // the pixel array's size in bytes
    uint32_t pixels_per_metre = 0;  // both resolutions
};

// The two headers of a 24-bit uncompressed file of width x height pixels.
inline std::string bmp_write_headers(int32_t width, int32_t height,
                                     const bmp_write_fields& f = {}) {
    std::string out;
    bmp_write_16(out, 0x4D42);  // "BM"
    bmp_write_32(out, f.file_size);
    bmp_write_32(out, 0);
    bmp_write_32(out, f.offset);
    bmp_write_32(out, 40);
    bmp_write_32(out, static_cast<uint32_t>(width));
    bmp_write_32(out, static_cast<uint32_t>(height));
    bmp_write_16(out, 1);   // planes
    bmp_write_16(out, 24);  // bits per pixel
    bmp_write_32(out, 0);   // no compression
    bmp_write_32(out, f.image_size);
    bmp_write_32(out, f.pixels_per_metre);
    bmp_write_32(out, f.pixels_per_metre);
    bmp_write_32(out, 0);  // colours in the palette: none
    bmp_write_32(out, 0);  // important colours: all
    return out;
}

// Appends `rows` stored rows of `width` pixels, stored row 0 (the picture's bottom row)
// first: color(x, r) is pixel x of stored row r as 0x00RRGGBB, stored blue, green, red. The
// padding bytes are `pad` (a loader must ignore their value).
template <typename Color>
void bmp_write_rows(std::string& out, int32_t width, int32_t rows, Color color, char pad = '\0') {
    for (int32_t r = 0; r < rows; r++) {
        for (int32_t x = 0; x < width; x++) {
            const uint32_t c = color(x, r);
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>((c >> 8) & 0xFF));
            out.push_back(static_cast<char>((c >> 16) & 0xFF));
        }
        out.append(bmp_write_row_bytes(width) - static_cast<uint32_t>(width) * 3, pad);
    }
}
