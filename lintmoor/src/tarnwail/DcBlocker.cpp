#include "tarnwail/DcBlocker.hpp"

#include <numbers>

namespace lintmoor {

namespace {
constexpr float CUTOFF_HZ = 1.59f;
}

void DcBlocker::setSampleRate(float sampleRate) {
    const float normalised = CUTOFF_HZ / sampleRate;
    const float w = float(double(normalised) * 2.0 * std::numbers::pi);
    k = 2.f / w;
}

float DcBlocker::step(float x) {
    const float lp = (x + previousInput - (1.f - k) * lowpass) / (1.f + k);
    previousInput = x;
    lowpass = lp;
    return x - lp;
}

}  // namespace lintmoor
