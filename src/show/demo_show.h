// The show sequence that the program entry plays between creating the frame and tearing down.
#pragma once

#include <cstdio>

#include "gfx_lib.h"

// Loads the three pictures into *Welcome_bitmap, *Ending_bitmap and *Tiles_bitmap (the caller
// releases them at the teardown), then plays the whole show into Frame_bitmap and onto
// Frame_Buffer. Returns false, after printing its status line, when a required step fails:
// the tile picture could not be loaded (no frame has been presented then), or the fire buffer
// or its colour table could not be created. The caller then ends the program at once.
bool Show_Sequence(bitmap* Frame_bitmap, FILE* Frame_Buffer, bitmap** Welcome_bitmap,
                   bitmap** Ending_bitmap, bitmap** Tiles_bitmap);
