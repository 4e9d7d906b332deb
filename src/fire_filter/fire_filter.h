// The fire: a grid of cells from 0 (hottest, white) to 255 (cold, black), advanced one step at
// a time and painted, scaled, through a 256-entry colour table.
#pragma once

#include <cstdint>

#include "gfx_lib.h"

// 256 pixel words from the heap (release with free()), or null.
int32_t* Fire_Effect_Generate_ColTable(int32_t alpha);
// One simulation step in place; GenerateNewLine != 0 feeds new random fuel. Returns 1.
int32_t Fire_Effect_Math(bitmap* FireBuff, int32_t GenerateNewLine);
// Paints every pixel of Display from FireBuff, scaled to fit. Returns 1.
int32_t Fire_Effect_Draw(bitmap* Display, bitmap* FireBuff, int32_t* ColorBuff);
