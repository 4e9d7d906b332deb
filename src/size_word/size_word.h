// A size word of the show's command line, read as the integer conversion "%i" of formatted
// input reads it: optional white space and sign, then decimal digits, octal digits after a
// leading 0, or hexadecimal digits after a leading 0x; it stops at the first character that
// does not fit. Values beyond the 32-bit range saturate to INT32_MIN or INT32_MAX, as "%i"
// does on the 32-bit board, whose long is 32 bits wide. The time taken grows with the
// word's length alone: one pass over it, however many digits it has.
//
// The show (fbdemo -D W H) and the launcher, which must know the size the show will draw
// before it starts it, both read with this one function.
#pragma once

#include <cstdint>

// Reads `text` into *value. A word that does not begin with a number leaves *value as it was
// and gives false.
bool fbdemo_read_size(const char* text, int32_t* value);
