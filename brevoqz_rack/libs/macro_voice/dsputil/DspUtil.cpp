#include "DspUtil.h"

#include <algorithm>
#include <cmath>

namespace dsputil {
namespace {
// Computed in double and rounded once, so both targets hold the same bits.
std::array<float, 257> ratioTable(double stepsPerOctave, int offset) {
    std::array<float, 257> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<float>(std::exp2((i - offset) / stepsPerOctave));
    t[256] = 0.f;
    return t;
}

std::array<int16_t, 513> angleTable() {
    std::array<int16_t, 513> t{};
    for (int i = 0; i <= 512; ++i)
        t[static_cast<size_t>(i)] = static_cast<int16_t>(
            std::min(16383.0, std::floor(32768.0 * std::asin(i / 512.0) / 3.14159265358979323846)));
    return t;
}
}  // namespace

// Built during the library's static initialisation, before any voice exists; read only afterwards.
const std::array<float, 257> lut_pitch_ratio_high = ratioTable(12.0, 128);
const std::array<float, 257> lut_pitch_ratio_low = ratioTable(3072.0, 0);
const std::array<int16_t, 513> atan_lut = angleTable();

}  // namespace dsputil
