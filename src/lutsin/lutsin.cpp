// The sine as a nine-term power series in single precision. Every rounding step below is
// part of the result: the table built from it fixes where rings, rays and balls land.
#include "lutsin.h"

double LUTSin_xx_2(int32_t n) {
    double r = 1.0;
    for (int32_t k = 2; k <= n; k++) {
        r *= static_cast<double>(k);
    }
    return r;
}

float LUTSin_Sin2(float Phase) {
    float out = 0.0f;
    float tmp = Phase;
    for (int32_t n = 1; n <= 17; n += 2) {
        // The term in double, the sum rounded to single; the power stays in single.
        out = static_cast<float>(static_cast<double>(out) +
                                 static_cast<double>(tmp) / LUTSin_xx_2(n));
        const float sq = (-Phase) * Phase;
        tmp = tmp * sq;
    }
    return out;
}

float LUTSin_Sin(float Phase) {
    int32_t sing = 1;
    if (Phase < 0) {
        Phase = -Phase;
        sing = -1;
    }
    const double two_pi = 2.0 * Pi;
    for (int32_t turns = 0; turns < 3 && static_cast<double>(Phase) > two_pi; turns++) {
        Phase = static_cast<float>(static_cast<double>(Phase) - two_pi);
    }
    if (static_cast<double>(Phase) > Pi) {
        Phase = static_cast<float>(static_cast<double>(Phase) - Pi);
        sing = -sing;
    }
    return LUTSin_Sin2(Phase) * static_cast<float>(sing);
}
