/* A short program on the fbgfx library: it loads a picture, draws a filled polygon and a fan
 * of lines, copies the picture's keyed tile over them at a growing size, and presents each
 * frame to the frame-buffer device named by FRAMEBUFFER (default /dev/fb0).
 *
 *   picture FILE.bmp [WIDTH HEIGHT [FRAMES]]
 *
 * The device must show lines of WIDTH 32-bit pixels (default 640 x 480, 60 frames). White
 * pixels of the picture are transparent. */
#include <fbgfx/gfx_lib.h>
#include <stdio.h>
#include <stdlib.h>

static int size_arg(const char* text, int fallback) {
    char* end = NULL;
    const long v = text != NULL ? strtol(text, &end, 10) : fallback;
    if (text != NULL && (*end != '\0' || v <= 0 || v > 8192)) {
        fprintf(stderr, "picture: not a size from 1 to 8192: %s\n", text);
        exit(2);
    }
    return (int)v;
}

/* A filled polygon: its outline in dots, one colour, then each row filled between them. */
static void polygon(bitmap* dst, const int32_t* xy, int n, int32_t colour) {
    for (int i = 0; i < n; i++) {
        const int j = (i + 1) % n;
        gfx_draw_line_dots(dst, xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1], colour);
    }
    gfx_fill_areas(dst);
}

int main(int argc, char** argv) {
    if (argc < 2 || argc == 3 || argc > 5) {
        fprintf(stderr, "usage: picture FILE.bmp [WIDTH HEIGHT [FRAMES]]\n");
        return 2;
    }
    const int w = size_arg(argc > 2 ? argv[2] : NULL, 640);
    const int h = size_arg(argc > 3 ? argv[3] : NULL, 480);
    const int frames = size_arg(argc > 4 ? argv[4] : NULL, 60);
    const char* device = getenv("FRAMEBUFFER") != NULL ? getenv("FRAMEBUFFER") : "/dev/fb0";

    FILE* file = fopen(argv[1], "rb");
    static unsigned char bytes[1 << 22];
    const size_t size = file != NULL ? fread(bytes, 1, sizeof bytes, file) : 0;
    if (file == NULL) {
        perror(argv[1]);
        return 1;
    }
    fclose(file);
    const char* why = NULL;
    bitmap* tile = gfx_read_bitmap(bytes, size, 0xFF, 0x00FFFFFF, &why);
    bitmap* frame = gfx_create_buffer(w, h);
    bitmap* shape = gfx_create_buffer(w, h);
    FILE* fb = fopen(device, "wb");
    if (tile == NULL || frame == NULL || shape == NULL || fb == NULL) {
        fprintf(stderr, "picture: %s\n", tile == NULL ? why : fb == NULL ? device : "no memory");
        return 1;
    }

    const int32_t corners[] = {w / 2, h / 8, w - w / 8, h / 2, w / 2, h - h / 8, w / 8, h / 2};
    for (int f = 0; f < frames; f++) {
        gfx_clear_buffer(frame, (int32_t)0xFF102040);
        gfx_clear_buffer(shape, 0);
        polygon(shape, corners, 4, (int32_t)0x80F0C020);
        gfx_bitmap_copy_with_alpha(shape, frame);
        for (int i = 0; i <= 8; i++) {
            gfx_draw_line(frame, w / 2, h - 1, i * (w - 1) / 8, 0, (int32_t)0xFFFFFFFF);
        }
        /* The tile, keyed, from a quarter of the height to the whole of it. */
        const int side = h / 4 + (h - h / 4) * f / (frames > 1 ? frames - 1 : 1);
        bitmap* place = gfx_map_bitmap_from_buffer(frame, (w - side) / 2 > 0 ? (w - side) / 2 : 0,
                                                   (h - side) / 2, side < w ? side : w, side);
        if (place != NULL) {
            gfx_bitmap_copy_scaling_with_key(tile, place);
            gfx_free_bitmap(place);
        }
        gfx_update_frame(fb, frame);
    }

    fclose(fb);
    gfx_free_bitmap(shape);
    gfx_free_bitmap(frame);
    gfx_free_bitmap(tile);
    return 0;
}
