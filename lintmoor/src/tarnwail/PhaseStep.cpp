#include "tarnwail/PhaseStep.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace lintmoor {

float fastExp2(float p) {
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

float phaseStep(float pitch, float sampleRate, float sampleTime) {
    // fmin/fmax also turn a NaN pitch into a bound, so it cannot poison the voices' phases.
    const float p = std::fmax(std::fmin(pitch, 8.f), -8.f);
    float frequency = PITCH_REFERENCE_HZ * fastExp2(p);
    frequency = std::min(frequency, 0.45f * sampleRate);
    frequency = std::max(frequency, 1.f);
    return frequency * sampleTime;
}

}  // namespace lintmoor
