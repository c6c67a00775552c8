#pragma once
// Windowed-sinc (Blackman) interpolation tables: 256 sub-sample positions and one more row.
#include <cstdint>

namespace vlk::filters::utilities {

class SincTable {
  public:
    static constexpr int FIRipol_M = 256;
    static constexpr int FIRipol_N = 12;
    static constexpr int FIRipolI16_N = 8;

    SincTable();

    // 12 taps at cutoff 0.455, each row followed by its 12 differences to the next row / 65536.
    float SincTableF32[(FIRipol_M + 1) * FIRipol_N * 2];
    // 12 taps at cutoff 0.85.
    float SincTableF32WideLowpass[(FIRipol_M + 1) * FIRipol_N];
    // 8 taps, values x 16384.
    int16_t SincTableI16[(FIRipol_M + 1) * FIRipolI16_N];
};

}  // namespace vlk::filters::utilities
