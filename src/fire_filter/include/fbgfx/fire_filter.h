/* fbgfx: the fire. A grid of cells from 0 (hottest, white) to 255 (cold, black), held in a
 * bitmap's words, advanced one step at a time and painted, scaled, through a 256-entry colour
 * table. The new fuel comes from the C library's rand(): seed it (or not) to choose the fire. */
#ifndef FBGFX_FIRE_FILTER_H
#define FBGFX_FIRE_FILTER_H

#include <stdint.h>

#include "gfx_lib.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The fire's 256 colours, white through yellow and red to black, each with the alpha byte
 * alpha & 0xFF: a new heap array the caller releases with free(), or null. */
FBGFX_API int32_t* Fire_Effect_Generate_ColTable(int32_t alpha);
/* One step of FireBuff in place (cells 0 to 255; the bottom row is the fuel row):
 * GenerateNewLine != 0 feeds new random fuel, 0 puts cold fuel and the fire dies down.
 * Returns 1. */
FBGFX_API int32_t Fire_Effect_Math(bitmap* FireBuff, int32_t GenerateNewLine);
/* Paints every pixel of Display from FireBuff stretched to fit, nearest cell, through the 256
 * words of ColorBuff. An empty Display or FireBuff is left as it is. Returns 1. */
FBGFX_API int32_t Fire_Effect_Draw(bitmap* Display, bitmap* FireBuff, int32_t* ColorBuff);

#ifdef __cplusplus
}
#endif

#endif
