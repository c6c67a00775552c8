#include "granular/engine/RandomizedParameter.hpp"

#include "common/Random.hpp"
#include "granular/engine/Tables.hpp"

#include <algorithm>
#include <cmath>

namespace rivor {

using copperlad_dsputil::Random;

float RandomWalkModulation::Advance(uint32_t samples, float speed) {
    phase += static_cast<float>(samples) * rate * speed;
    if (phase >= 1.0f) {
        phase -= 1.0f;
        start = end;
        end = Random::GetSignedFloat();
    }
    return start + (end - start) * Smoothstep(phase);
}

float RandomizedParameter::value(RandomWalkModulation* modulation, uint32_t samples, float range,
                                 bool clamp) const {
    float result;
    if (!cv_patched) {
        if (modulation) {
            // Positive amounts wander sixteen times faster than negative ones.
            float w = modulation->Advance(samples, amount > 0.0f ? 4.0f : 0.25f);
            result = base + range * amount * w;
        } else {
            float a = amount;
            if (amount <= 0.0f) {
                float u1 = Random::GetFloat();
                float depth = u1 * std::fabs(amount);
                a = depth < 1.0f / 3.0f ? 3.0f * depth : 1.0f;
            }
            if (clamp) {
                float u2 = Random::GetFloat();
                result = base + a * (u2 * range - base);
            } else {
                float u2 = Random::GetSignedFloat();
                result = base + a * range * u2;
            }
        }
    } else if (amount >= 0.0f) {
        result = base + cv * amount;
    } else {
        // The input sets the depth of randomness; negative inputs give none.
        float w;
        if (modulation) {
            w = modulation->Advance(samples, 4.0f);
        } else {
            float u = Random::GetFloat();
            w = 4.0f * u * u * u - 6.0f * u * u + 4.0f * u - 1.0f;
        }
        result = base - amount * std::max(cv, 0.0f) * w;
    }
    if (clamp) result = std::clamp(result, 0.0f, 1.0f);
    return result;
}

float RandomizedParameter::pitch_value() const {
    return copperlad_dsputil::SemitonesToRatio(value(nullptr, 0, 24.0f, false));
}

}  // namespace rivor
