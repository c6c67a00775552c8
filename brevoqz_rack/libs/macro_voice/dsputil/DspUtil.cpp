#include "DspUtil.h"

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
}  // namespace

// Built during the library's static initialisation, before any voice exists; read only afterwards.
const std::array<float, 257> lut_pitch_ratio_high = ratioTable(12.0, 128);
const std::array<float, 257> lut_pitch_ratio_low = ratioTable(3072.0, 0);

}  // namespace dsputil
