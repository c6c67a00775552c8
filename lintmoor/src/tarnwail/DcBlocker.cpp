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
    oneMinusK = 1.f - k;
    onePlusK = 1.f + k;
}

}  // namespace lintmoor
