#pragma once
// Semitones to a frequency ratio from two lookup tables instead of pow on the audio path, shared by
// the granular engine and Pelmo's voice. Built once at load.
#include "common/TableIndex.hpp"

#include <cstdint>

namespace copperlad_dsputil {
// 2^((i - 128) / 12) for i = 0..255, then 0.
extern float lut_pitch_ratio_high[257];
// 2^(i / 3072) for i = 0..255 (steps of 1/256 semitone), then 0.
extern float lut_pitch_ratio_low[257];

// 2^(semitones / 12) for semitones in [-128, 128), from the two tables; past the ends (and for
// NaN) the tables' end entries.
inline float SemitonesToRatio(float semitones) {
    float y = semitones + 128.0f;
    if (copperlad::inTableRange(y, 256.0f)) [[likely]] {
        // Here the fraction lies in [0, 1), so its index lies in [0, 255].
        int32_t integral = static_cast<int32_t>(y);
        float fractional = y - static_cast<float>(integral);
        return lut_pitch_ratio_high[integral] *
               lut_pitch_ratio_low[static_cast<int32_t>(fractional * 256.0f)];
    }
    int32_t integral = copperlad::tableIndex(y, 256);
    float fractional = y - static_cast<float>(integral);
    return lut_pitch_ratio_high[integral] *
           lut_pitch_ratio_low[copperlad::tableIndex(fractional * 256.0f, 256)];
}
}  // namespace copperlad_dsputil
