#pragma once
// The building blocks every stage of the granular processor shares: frame types, the 16-bit and
// mu-law sample conversions, fixed tables, the process-wide random draws in the three shapes the
// stages use, the semitone ratio, a soft saturator and a fast inverse square root.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "dsputil/DspUtil.h"
#include "dsputil/Random.h"

namespace grainfx {

struct FloatFrame {
    float l, r;
};
struct ShortFrame {
    int16_t l, r;
};

// Truncates toward zero, then saturates. Written out so NaN and out-of-range values are defined.
inline int16_t clip16(float x) {
    if (!(x > -32768.f)) return x != x ? 0 : -32768;
    if (x >= 32767.f) return 32767;
    return static_cast<int16_t>(static_cast<int32_t>(x));
}

// G.711 mu-law compression of a 16-bit sample, as the common reference encoder computes it.
uint8_t encodeULaw(int16_t sample);

extern const std::array<int16_t, 256> lut_ulaw;
extern const std::array<float, 1281> lut_sin;
extern const std::array<float, 4097> lut_window;
extern const std::array<float, 257> lut_grain_size;
extern const std::array<float, 17> lut_xfade_in;
extern const std::array<float, 17> lut_xfade_out;
// Symmetric, zero at 0, one at 2048 and power complementary over half its length.
extern const std::array<float, 4096> lut_sine_window_4096;

// Linear table read at x, held inside the table: at or below 0 (and NaN) the first entry, at or
// beyond the last index the last entry, which a read of the pair (i, i + 1) would overrun.
template <std::size_t N>
inline float interpolate(const std::array<float, N>& table, float x) {
    static_assert(N >= 2);
    if (!(x > 0.f)) return table[0];
    if (x >= static_cast<float>(N - 1)) return table[N - 1];
    const int i = static_cast<int>(x);
    const float t = x - static_cast<float>(i);
    return table[i] + t * (table[i + 1] - table[i]);
}

// Valid for -128 < s < 128.
inline float SemitonesToRatio(float s) {
    return dsputil::PitchRatioFromSemitones(s);
}

inline float SoftSaturate(float x) {
    return x * (27.f + x * x) / (27.f + 9.f * x * x);
}

// For x > 0.
inline float FastInverseSqrt(float x) {
    float y = std::bit_cast<float>(1597463007u - (std::bit_cast<uint32_t>(x) >> 1));
    return y * (1.5f - 0.5f * x * y * y);
}

// The shared generator's draws: a 16-bit word, a float in [0, 1) and a signed 16-bit sample.
inline uint32_t RandomWord() {
    return dsputil::Random::GetWord() >> 16;
}
inline float RandomFloat() {
    return dsputil::Random::GetFloat();
}
inline int32_t RandomSample() {
    return static_cast<int32_t>(dsputil::Random::GetWord()) >> 16;
}

// The processor's two-pole state-variable filter, tuned with the accurate tangent.
using TwoPoleFilter = dsputil::StateVariableFilter;
constexpr auto kFilterTan = dsputil::TanApproximation::Accurate;

}  // namespace grainfx
