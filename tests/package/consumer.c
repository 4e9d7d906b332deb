/* A program on the library in the oldest C it accepts (C89; C99 and later, and C++, read it
 * too): both headers, the version the headers state and the one that runs, a bitmap drawn
 * and read back. It prints the two versions and exits 0 when they agree and the pixels are
 * right. */
#include <fbgfx/fire_filter.h>
#include <fbgfx/gfx_lib.h>
#include <stdio.h>
#include <stdlib.h>

#if FBGFX_VERSION != \
    FBGFX_VERSION_ENCODE(FBGFX_VERSION_MAJOR, FBGFX_VERSION_MINOR, FBGFX_VERSION_PATCH)
#error "FBGFX_VERSION is not the three parts encoded"
#endif

int main(void) {
    bitmap* b;
    int32_t* colours;
    int32_t corner;
    int32_t beside;
    const int32_t running = gfx_version();

    printf("built with %d.%d.%d (%d), running %d.%d.%d (%d)\n", FBGFX_VERSION_MAJOR,
           FBGFX_VERSION_MINOR, FBGFX_VERSION_PATCH, FBGFX_VERSION, (int)(running / 10000),
           (int)(running / 100 % 100), (int)(running % 100), (int)running);
    if (running < FBGFX_VERSION) {
        printf("the library is older than the headers\n");
        return 1;
    }
    b = gfx_create_buffer(4, 3);
    colours = Fire_Effect_Generate_ColTable(0xFF);
    if (b == NULL || colours == NULL || gfx_create_buffer(0, 3) != NULL) {
        printf("gfx_create_buffer or Fire_Effect_Generate_ColTable answered wrongly\n");
        return 1;
    }
    gfx_clear_buffer(b, (int32_t)0xFF102030);
    gfx_put_pixel(b, 3, 2, (int32_t)0xFFFFFFFF);
    gfx_put_pixel(b, 4, 2, 0); /* outside: nothing */
    corner = gfx_get_color_from_buffer(b, 3, 2);
    beside = gfx_get_color_from_buffer(b, 2, 2);
    gfx_free_bitmap(b);
    free(colours);
    if (corner != (int32_t)0xFFFFFFFF || beside != (int32_t)0xFF102030) {
        printf("the pixels are wrong: %08lx %08lx\n", (unsigned long)(uint32_t)corner,
               (unsigned long)(uint32_t)beside);
        return 1;
    }
    return 0;
}
