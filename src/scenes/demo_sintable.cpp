// The integer sine table that every effect reads: entry i = sin(i * 2pi / 1024) * 1024,
// truncated toward zero, from the single-precision series (so entries 256 and 768 are
// 1023 and -1023, never 1024).
#include "demo.h"
#include "lutsin.h"

int32_t sin_table[1024];

void Init_SinTable() {
    for (int32_t a = 0; a < 1024; a++) {
        const float angle =
            static_cast<float>(static_cast<double>(a) * (2.0 * Pi) * (1.0 / 1024.0));
        sin_table[a] = static_cast<int32_t>(LUTSin_Sin(angle) * 1024.0f);
    }
}
