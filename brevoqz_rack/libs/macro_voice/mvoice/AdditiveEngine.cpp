#include "AdditiveEngine.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Resources.h"

namespace mvoice {

const int32_t integer_harmonics[24] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                       12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
// Harmonics 1, 2, 3, 4, 6, 8, 10 and 12.
const int32_t organ_harmonics[8] = {0, 1, 2, 3, 5, 7, 9, 11};

namespace {
struct Bump {
    float width, ripple, spread, timbre;
};

// Moves one set of amplitudes a step toward the bump and normalises the set so that the level
// stays put however many partials the bump covers.
void UpdateAmplitudes(const Bump& bump, const int32_t* slots, int n, float* amplitudes) {
    const float center = bump.timbre * (static_cast<float>(n - 1) + bump.spread) - bump.spread * 0.5f;
    float sum = 0.001f;
    for (int i = 0; i < n; ++i) {
        const float d = std::fabs(static_cast<float>(i) - center) * bump.width;
        const float m = 2.f * std::max(0.f, 1.f - d);
        float target = 0.f;
        if (m > 0.f) {  // outside the bump the ripple is multiplied by 0: skip its sine
            const float v = (1.f + SineOfCycles(0.25f + bump.ripple * d)) * m * m;
            const float v2 = v * v;
            target = v2 * v2;
        }
        float& a = amplitudes[slots[i]];
        a += 0.001f * (target - a);
        sum += a;
    }
    const float norm = 1.f / sum;
    for (int i = 0; i < n; ++i) amplitudes[slots[i]] *= norm;
}
}  // namespace

void PartialBankOscillator::Init() {
    phase_ = frequency_ = 0.f;
    std::fill(amplitudes_, amplitudes_ + kNumPartials, 0.f);
}

void PartialBankOscillator::Render(int first_harmonic, float frequency, const float* amplitudes, float* out,
                                   bool add, unsigned size) {
    const float n = static_cast<float>(size);
    // Kept in locals for the block: out may not be assumed apart from the members.
    float amplitude[kNumPartials], increment[kNumPartials];
    for (int k = 0; k < kNumPartials; ++k) {
        const float harmonic = static_cast<float>(first_harmonic + k);
        // Partials at or above half the voice rate are silent.
        const float target = amplitudes[k] * (1.f - 2.f * std::min(harmonic * frequency, 0.5f));
        amplitude[k] = amplitudes_[k];
        increment[k] = (target - amplitude[k]) / n;
    }
    dsputil::StoredRamp f(frequency_, frequency, size);
    float phase = phase_;

    // Each sample's recurrence is a chain of dependent steps: four samples side by side keep the
    // processor busy. Every sample still sees exactly the operations of a sample-by-sample loop.
    auto render = [&](auto lanes, unsigned at) {
        constexpr int N = decltype(lanes)::value;
        float s[N], previous[N], current[N], sum[N];
#pragma GCC unroll 4
        for (int j = 0; j < N; ++j) {
            phase += f.next();
            if (phase >= 1.f) phase -= 1.f;
            s[j] = Sine(phase);
            if (first_harmonic == 1) {
                previous[j] = 1.f;
                current[j] = s[j];
            } else {
                const float h = static_cast<float>(first_harmonic);
                previous[j] = SineOfCycles((h - 1.f) * phase + 0.25f);
                current[j] = SineOfCycles(h * phase);
            }
            sum[j] = 0.f;
        }
        for (int k = 0; k < kNumPartials; ++k) {
            float a = amplitude[k];
#pragma GCC unroll 4
            for (int j = 0; j < N; ++j) {
                a += increment[k];
                sum[j] += a * current[j];
                const float next = 2.f * s[j] * current[j] - previous[j];
                previous[j] = current[j];
                current[j] = next;
            }
            amplitude[k] = a;
        }
#pragma GCC unroll 4
        for (int j = 0; j < N; ++j) out[at + j] = add ? out[at + j] + sum[j] : sum[j];
    };
    unsigned i = 0;
    for (; i + 4 <= size; i += 4) render(std::integral_constant<int, 4>{}, i);
    for (; i < size; ++i) render(std::integral_constant<int, 1>{}, i);
    phase_ = phase;
    std::copy(amplitude, amplitude + kNumPartials, amplitudes_);
}

void AdditiveEngine::Init(dsputil::BufferAllocator*) {
    for (auto& b : banks_) b.Init();
    std::fill(amplitudes_, amplitudes_ + kNumAmplitudes, 0.f);
}

void AdditiveEngine::Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                            bool*) {
    const float f0 = NoteFrequency(parameters.note);
    const float x = (1.f - 0.6f * parameters.harmonics) * parameters.morph;
    Bump bump;
    bump.width = 0.01f + 1.99f * x * x * x;
    bump.ripple = 16.f * parameters.harmonics * parameters.harmonics;
    bump.spread = (1.f / bump.width - 1.f) / (1.f + bump.ripple);
    bump.timbre = parameters.timbre;
    UpdateAmplitudes(bump, integer_harmonics, 24, amplitudes_);
    int32_t organ_slots[8];
    for (int j = 0; j < 8; ++j) organ_slots[j] = 24 + organ_harmonics[j];
    UpdateAmplitudes(bump, organ_slots, 8, amplitudes_);

    const float f = std::min(f0, 0.5f);
    banks_[0].Render(1, f, amplitudes_, out, false, size);
    banks_[1].Render(13, f, amplitudes_ + 12, out, true, size);
    banks_[2].Render(1, f, amplitudes_ + 24, aux, false, size);
}

}  // namespace mvoice
