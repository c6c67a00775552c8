#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace lintmoor {

// Frequency of a 0 V pitch (middle C), Hz.
constexpr float PITCH_REFERENCE_HZ = 261.6256f;

// 2^p for p in [-8, 8] by a fifth-order polynomial on the fraction and the exponent bits of a float.
inline float fastExp2(float p) {
    // Bias by the float exponent offset so that the integer part is never negative.
    const float x = p + 127.f;
    const int i = int(x);
    const float f = x - float(i);
    const float poly =
        1.f + f * (0.693151712f +
                   f * (0.240159601f + f * (0.0558179095f + f * (0.0089916978f + f * 0.00187910069f))));
    const float powerOfTwo = std::bit_cast<float>(uint32_t(i) << 23);
    return poly * powerOfTwo;
}

// Phase increment per sample of a voice at `pitch` volts (1 V/octave around middle C): the pitch is
// held within +/-8 V and the frequency within 1 Hz and 0.45 x the sample rate.
inline float phaseStep(float pitch, float sampleRate, float sampleTime) {
    // Held within +/-8 V as fmax(fmin(pitch, 8), -8) holds it, a NaN pitch going to the upper
    // bound so it cannot poison the voices' phases; written as comparisons, which compile inline
    // where fmin and fmax are library calls.
    const float p = pitch < 8.f ? (pitch > -8.f ? pitch : -8.f) : 8.f;
    float frequency = PITCH_REFERENCE_HZ * fastExp2(p);
    frequency = std::min(frequency, 0.45f * sampleRate);
    frequency = std::max(frequency, 1.f);
    return frequency * sampleTime;
}

// The phase step of one voice, computed again only when its pitch moves: a held note costs a
// comparison. A NaN pitch never compares equal, so it is simply computed every time. The owner
// calls forget() whenever the rate moves, so that the next step is computed at the new one.
class PhaseStepMemo {
  public:
    float operator()(float pitch, float sampleRate, float sampleTime) {
        if (pitch != pitch_) {
            pitch_ = pitch;
            step_ = phaseStep(pitch, sampleRate, sampleTime);
        }
        return step_;
    }
    void forget() { pitch_ = std::numeric_limits<float>::quiet_NaN(); }

  private:
    float pitch_ = std::numeric_limits<float>::quiet_NaN();
    float step_ = 0.f;
};

}  // namespace lintmoor
