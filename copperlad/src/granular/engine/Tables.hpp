#pragma once
// The engine's lookup tables: they replace sin and pow on the audio path. Built once at load. The
// semitone-to-ratio tables, which Pelmo's voice reads as well, are in common/PitchRatio.hpp.
#include "common/PitchRatio.hpp"
#include "common/TableIndex.hpp"

#include <cstdint>

namespace rivor {
// sin(2 pi i / 1024) over one and a quarter cycles, so cosine and interpolation need no wrap.
extern float lut_sine[1281];
// The 256 mu-law codes decoded to the engine's unit scale (5 decimal places).
extern float lut_ulaw_f[256];
// Delay-mode interval ratios, indexed by interval x 20.
extern const float kRatio[22];
// Clock divisions of the trigger generator.
extern const int32_t kDivisionRatios[8];

// Linear interpolation in lut_sine at phase x 1024; phase in [0, 1.25).
inline float InterpolateSine(float phase) {
    float x = phase * 1024.0f;
    int32_t i = copperlad::tableIndex(x, 1279);
    return lut_sine[i] + (x - static_cast<float>(i)) * (lut_sine[i + 1] - lut_sine[i]);
}

// G.711 mu-law encoder of a 16-bit sample; the code of 0 (255) is the 8-bit storage's silence.
inline uint8_t Lin2MuLaw(int16_t x) {
    int32_t m = static_cast<int32_t>(x) >> 2;
    int32_t mask = 255;
    if (m < 0) {
        m = -m;
        mask = 127;
    }
    if (m > 8159) return mask == 127 ? 0 : 128;
    m += 33;
    int32_t segment = 0;
    while (segment < 8 && m >= (64 << segment)) ++segment;
    if (segment == 8) return mask == 127 ? 0 : 128;
    return static_cast<uint8_t>(mask ^ ((segment << 4) | ((m >> (segment + 1)) & 15)));
}

// Smoothstep, S(x) = x^2 (3 - 2x).
inline float Smoothstep(float x) {
    return x * x * (3.0f - 2.0f * x);
}
}  // namespace rivor
