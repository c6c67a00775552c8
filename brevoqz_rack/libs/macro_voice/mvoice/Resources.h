#pragma once
// Tables and conversions every macro-oscillator engine shares: the sine table, the phase lag of the
// band-limiting state-variable filter, and the note-to-frequency conversion.
#include <array>
#include <cstdint>

#include "basic_blocks/dsp/Clamp.h"
#include "dsputil/DspUtil.h"

namespace mvoice {

// One period of 1024 steps plus a quarter, so a cosine reads 256 entries further on.
extern const std::array<float, 1281> lut_sine;
// Fraction of a period left after the phase lag of a low-pass filter (r = 2) whose cutoff lies i
// semitones above the signal.
extern const std::array<float, 257> lut_svf_shift;

// A note (semitones, 69 = A 440 Hz) as a phase increment per voice sample (48 kHz). Notes below the
// tables' range are taken at their bottom, above at their top; a NaN note is taken at the bottom, so
// no value a port can carry becomes a table index out of range.
inline float NoteFrequency(float note) {
    const float x = vlk::basic_blocks::dsp::clampNanLow(note - 9.f, -128.f, 127.f) + 128.f;
    const int i = static_cast<int>(x);
    const int f = static_cast<int>((x - static_cast<float>(i)) * 256.f);
    return dsputil::lut_pitch_ratio_high[i] * dsputil::lut_pitch_ratio_low[f] * 0.00028645832f;
}

inline float Sine(uint32_t phase) {
    const uint32_t i = phase >> 22;
    const float t = static_cast<float>(phase << 10) * (1.f / 4294967296.f);
    return lut_sine[i] + t * (lut_sine[i + 1] - lut_sine[i]);
}

// A phase in [0, 1).
inline float Sine(float phase) {
    return dsputil::TableLerp(lut_sine.data(), phase, 1024.f);
}

// Any number of cycles of magnitude below 2^31. Truncation (then a wrap for negative values) rather
// than floor, which is a library call on baseline x86-64.
inline float SineOfCycles(float x) {
    float f = x - static_cast<float>(static_cast<int32_t>(x));
    if (f < 0.f) f += 1.f;
    return Sine(f);
}

}  // namespace mvoice
