/* A program on the library in the oldest C it accepts (C89; C99 and later, and C++, read it
 * too): both headers, a bitmap drawn and read back. It exits 0 when the pixels are right. */
#include <fbgfx/fire_filter.h>
#include <fbgfx/gfx_lib.h>
#include <stdio.h>
#include <stdlib.h>

int main(void) {
    bitmap* b;
    int32_t* colours;
    int32_t corner;
    int32_t beside;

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
