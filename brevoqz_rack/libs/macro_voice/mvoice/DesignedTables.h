#pragma once
// Tables of the engines that are designed rather than given by a formula: written by
// tools/make_korrel_tables.py into DesignedCurves.cpp and DesignedWaves.cpp.
#include <array>
#include <cstdint>

namespace mvoice {

// Odd waveshaping curves over x = (i - 128)/128, full scale 32767.
extern const std::array<int16_t, 257> lut_ws_inverse_tan;
extern const std::array<int16_t, 257> lut_ws_bump;

// Folding curves, odd about entry 256, indexed by (input + 0.5) x 512 and read with four-point
// interpolation one entry further on, hence the three entries past 512.
extern const std::array<float, 516> lut_fold;
extern const std::array<float, 516> lut_fold_2;

// 192 single cycles of 256 samples stored as running sums, each followed by a copy of its first 4
// samples so that a four-point read never wraps. A cycle plays at (difference of consecutive samples)
// x 0.95/512. Three banks of 8 x 8: wave = bank x 64 + 8 x row + column.
constexpr int kWaveLength = 260;
constexpr int kNumWaves = 192;
extern const std::array<int16_t, kNumWaves * kWaveLength> wav_integrated_waves;

}  // namespace mvoice
