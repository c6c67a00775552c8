#include "ModalVoice.h"

#include <algorithm>
#include <cmath>

#include "StringVoice.h"

namespace mvoice {
namespace {
using dsputil::StateVariableFilter;
using dsputil::TanApproximation;

// The stiffness at a structure of 0..1. The table's last two entries are equal, so a structure of
// exactly 1 is read at the end of its last segment rather than one entry past the table.
float Stiffness(float structure) {
    const float p = std::min(std::max(structure * 64.f, 0.f), 64.f);
    const int i = std::min(static_cast<int>(p), 63);
    const float t = p - static_cast<float>(i);
    return lut_stiffness[i] + t * (lut_stiffness[i + 1] - lut_stiffness[i]);
}
}  // namespace

// clang-format off
const std::array<float, 65> lut_stiffness = {
    -0.0625f, -0.05859375f, -0.0546875f, -0.05078125f, -0.046875f, -0.04296875f, -0.0390625f,
    -0.03515625f, -0.03125f, -0.02734375f, -0.0234375f, -0.01953125f, -0.015625f, -0.01171875f,
    -0.0078125f, -0.00390625f, 0.f, 0.f, 0.f, 0.f, 0.0010095821f, 0.0024160764f, 0.0040022531f,
    0.0057910662f, 0.007808404f, 0.01008346f, 0.012649159f, 0.015542631f, 0.018805748f, 0.022485737f,
    0.026635848f, 0.031316146f, 0.036594357f, 0.042546872f, 0.04925983f, 0.056830384f, 0.065368086f,
    0.074996501f, 0.085854955f, 0.098100603f, 0.11191066f, 0.12748496f, 0.14504892f, 0.1648567f,
    0.18719497f, 0.212387f, 0.24079734f, 0.27283716f, 0.30897012f, 0.34971914f, 0.3956739f,
    0.44749951f, 0.50594592f, 0.57185894f, 0.64619249f, 0.73002225f, 0.82456148f, 0.93117821f,
    1.0000377f, 1.0056392f, 1.0480053f, 1.1839906f, 1.4571013f, 2.f, 2.f,
};
// clang-format on

void Resonator::Init(float position, int resolution) {
    resolution_ = std::min(resolution, kMaxModes);
    // c = 2 cos(2 pi position), from a parabola per quarter period.
    float y = position - 0.25f;
    float x, s;
    if (y < 0.f) {
        x = -y;
        s = 16.f;
    } else if (y > 0.5f) {
        x = y - 0.5f;
        s = 16.f;
    } else {
        x = y;
        s = -16.f;
    }
    const float c = s * x * (1.f - 2.f * x);
    // w(n) = cos(2 pi position n) / 2 by the Chebyshev recursion.
    float previous = c * 0.25f, current = 0.5f;
    for (int n = 0; n < resolution_; ++n) {
        mode_amplitude_[n] = (current + 0.5f) * 0.25f;
        const float next = c * current - previous;
        previous = current;
        current = next;
    }
    for (auto& g : groups_)
        for (int j = 0; j < kGroupSize; ++j) g.state_1[j] = g.state_2[j] = 0.f;
}

void Resonator::Process(float f0, float structure, float brightness, float damping, const float* in,
                        float* out, unsigned size) {
    float stiffness = Stiffness(structure);
    const float k = stiffness < 0.f ? 0.93f : 0.98f;
    const float harmonic = f0 / (1.f + stiffness + k * stiffness);
    brightness = brightness * (1.f - 0.3f * structure) * (1.f - 0.3f * damping);
    const float q_loss = 0.15f + 0.85f * brightness * (2.f - brightness);
    const float q_ratio = dsputil::PitchRatioFromSemitones(79.7f * damping);
    float q = 500.f * q_ratio * q_ratio;

    float stretch_factor = 1.f;
    float g[kGroupSize], r[kGroupSize], h[kGroupSize], amplitude[kGroupSize];
    for (int n = 0; n < resolution_; ++n) {
        const int j = n % kGroupSize;
        const float f = std::min(harmonic * static_cast<float>(n + 1) * stretch_factor, 0.499f);
        g[j] = StateVariableFilter::Tan<TanApproximation::Accurate>(f);
        r[j] = 1.f / (1.f + f * q);
        h[j] = 1.f / (1.f + r[j] * g[j] + g[j] * g[j]);
        amplitude[j] = (1.f - 2.f * f) * mode_amplitude_[n];
        stretch_factor += stiffness;
        stiffness *= k;
        q *= q_loss;
        if (j != kGroupSize - 1) continue;

        Group& group = groups_[n / kGroupSize];
        for (unsigned i = 0; i < size; ++i) {
            const float x = in[i];
            float sum = 0.f;
            for (int m = 0; m < kGroupSize; ++m) {
                float& s1 = group.state_1[m];
                float& s2 = group.state_2[m];
                const float hp = (x - r[m] * s1 - g[m] * s1 - s2) * h[m];
                const float bp = g[m] * hp + s1;
                s1 = g[m] * hp + bp;
                const float lp = g[m] * bp + s2;
                s2 = g[m] * bp + lp;
                sum += bp * amplitude[m];
            }
            out[i] += sum;
        }
    }
}

void ModalVoice::Init() {
    excitation_filter_.Init();
    resonator_.Init(0.015f, Resonator::kMaxModes);
}

void ModalVoice::Render(bool sustain, bool trigger, float accent, float f0, float structure, float brightness,
                        float damping, float* temp, float* out, float* aux, unsigned size) {
    const float density = brightness * brightness * brightness * brightness * 0.99995f + 0.00005f;
    brightness += 0.25f * accent * (1.f - brightness);
    damping += 0.25f * accent * (1.f - damping);

    const float range = sustain ? 36.f : 60.f;
    const float f = sustain ? 4.f * f0 : 2.f * f0;
    const float cutoff = std::min(
        f * dsputil::PitchRatioFromSemitones(range * (brightness * (2.f - brightness) - 0.5f)), 0.499f);
    float r;
    if (sustain) {
        RenderDust(density, 4.f - 3.f * density, accent, temp, size);
        r = 1.4285715f;  // Q 0.7
    } else {
        std::fill(temp, temp + size, 0.f);
        // A strike: one impulse, louder for dark (low cutoff) strikes so their energy holds up.
        if (trigger)
            temp[0] = dsputil::PitchRatioFromSemitones(24.f * cutoff * cutoff) * (1.f - 0.5f * damping) *
                      (0.12f + 0.08f * accent) / cutoff;
        r = 0.6666667f;  // Q 1.5
    }
    excitation_filter_.SetGR(StateVariableFilter::Tan<TanApproximation::Accurate>(cutoff), r);
    for (unsigned i = 0; i < size; ++i) {
        temp[i] = excitation_filter_.Process(temp[i]).lp;
        aux[i] += temp[i];
    }
    resonator_.Process(f0, structure, brightness, damping, temp, out, size);
}

}  // namespace mvoice
