#include "common/PitchRatio.hpp"

#include <cmath>

namespace copperlad_dsputil {
float lut_pitch_ratio_high[257];
float lut_pitch_ratio_low[257];

namespace {
// Built while the library loads, before init runs and before any module exists.
struct PitchRatioBuilder {
    PitchRatioBuilder() {
        for (int i = 0; i < 256; ++i) {
            lut_pitch_ratio_high[i] = static_cast<float>(std::exp2((i - 128) / 12.0));
            lut_pitch_ratio_low[i] = static_cast<float>(std::exp2(i / 3072.0));
        }
        lut_pitch_ratio_high[256] = 0.0f;
        lut_pitch_ratio_low[256] = 0.0f;
    }
};
const PitchRatioBuilder kPitchRatioBuilder;
}  // namespace
}  // namespace copperlad_dsputil
