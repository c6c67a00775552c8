#include "HiHatEngine.h"

#include <algorithm>

#include "BandLimited.h"
#include "Resources.h"
#include "Voice.h"
#include "dsputil/Random.h"

namespace mvoice {
namespace {
using dsputil::PitchRatioFromSemitones;
}  // namespace

void SquareNoise::Init() {
    for (auto& p : phase_) p = 0u;
}

void SquareNoise::Render(float f0, float*, float*, float* out, unsigned size) {
    // Inharmonic ratios of a metal plate's partials.
    static constexpr float kRatios[6] = {1.f, 1.304f, 1.466f, 1.787f, 1.932f, 2.536f};
    uint32_t increment[6];
    for (int k = 0; k < 6; ++k) {
        const float f = std::min(2.f * f0 * kRatios[k], 0.499f);
        increment[k] = static_cast<uint32_t>(f * 4294967296.f);
    }
    for (unsigned i = 0; i < size; ++i) {
        uint32_t high = 0;
        for (int k = 0; k < 6; ++k) {
            phase_[k] += increment[k];
            high += phase_[k] >> 31;
        }
        out[i] = 0.33f * static_cast<float>(high) - 1.f;
    }
}

template <bool kSquare>
void RingModOscillator<kSquare>::Init() {
    phase_ = 0.5f;
    next_sample_ = 0.f;
    high_ = true;
    frequency_ = 0.001f;
    pw_ = 0.5f;
}

template <bool kSquare>
void RingModOscillator<kSquare>::Render(float frequency, float* out, unsigned size) {
    dsputil::BlockRamp fm(frequency_, frequency, size);
    dsputil::BlockRamp pwm(pw_, 0.5f, size);
    float next_sample = next_sample_;
    for (unsigned i = 0; i < size; ++i) {
        const float f = fm.Next();
        const float pw = pwm.Next();
        float this_sample = next_sample;
        phase_ += f;
        if constexpr (kSquare) {
            next_sample = 0.f;
            const bool above = phase_ >= pw;
            if (high_ != above) {
                high_ = above;
                const float t = (phase_ - pw) / f;
                this_sample += ThisBlepSample(t);
                next_sample += NextBlepSample(t);
            }
            if (phase_ >= 1.f) {
                phase_ -= 1.f;
                high_ = false;
                const float t = phase_ / f;
                this_sample -= ThisBlepSample(t);
                next_sample -= NextBlepSample(t);
            }
            next_sample += phase_ >= pw ? 1.f : 0.f;
        } else {
            if (phase_ >= 1.f) {
                phase_ -= 1.f;
                const float t = phase_ / f;
                this_sample -= ThisBlepSample(t);
                next_sample = phase_ - NextBlepSample(t);
            } else {
                next_sample = phase_;
            }
        }
        out[i] = 2.f * this_sample - 1.f;
    }
    next_sample_ = next_sample;
}

void RingModNoise::Init() {
    for (auto& o : square_) o.Init();
    for (auto& o : saw_) o.Init();
}

void RingModNoise::Render(float f0, float* temp_1, float* temp_2, float* out, unsigned size) {
    static constexpr float kSquareRatios[3] = {0.004166667f, 0.010625f, 0.015208334f};
    static constexpr float kSawRatios[3] = {0.156875f, 0.16822916f, 0.21875f};
    // Rises steeply from 0 and levels off toward 1 for high notes, so the pairs stay in band.
    const float f = 2.f * f0 / (2.f * f0 + 0.01f);
    for (unsigned i = 0; i < size; ++i) out[i] = 0.f;
    for (int k = 0; k < 3; ++k) {
        square_[k].Render(std::clamp(f * kSquareRatios[k], 0.000001f, 0.25f), temp_1, size);
        saw_[k].Render(std::clamp(f * kSawRatios[k], 0.000001f, 0.25f), temp_2, size);
        for (unsigned i = 0; i < size; ++i) out[i] += temp_1[i] * temp_2[i];
    }
}

template <typename MetallicNoise, typename VCA, bool kResonantColour>
void HiHat<MetallicNoise, VCA, kResonantColour>::Init() {
    envelope_ = noise_clock_ = noise_sample_ = sustain_gain_ = 0.f;
    metallic_noise_.Init();
    colour_.Init();
    high_pass_.Init();
}

template <typename MetallicNoise, typename VCA, bool kResonantColour>
void HiHat<MetallicNoise, VCA, kResonantColour>::Render(bool sustain, bool trigger, float accent, float f0,
                                                        float tone, float decay, float noisiness,
                                                        float* temp_1, float* temp_2, float* out,
                                                        unsigned size) {
    // Fast while the envelope is above one half (the choke), slow for the tail.
    const float fast = 1.f - 0.003f * PitchRatioFromSemitones(-84.f * decay);
    const float slow = 1.f - 0.0025f * PitchRatioFromSemitones(-36.f * decay);
    if (trigger) envelope_ = (1.5f + 0.5f * (1.f - decay)) * (0.3f + 0.7f * accent);

    metallic_noise_.Render(f0, temp_1, temp_2, out, size);

    const float cutoff = std::min(PitchRatioFromSemitones(72.f * tone) * 0.003125f, 1.f / 3.f);
    const float g = dsputil::StateVariableFilter::Tan<dsputil::TanApproximation::Precise>(cutoff);
    colour_.SetGR(g, kResonantColour ? 1.f / (3.f + 6.f * tone) : 1.f);
    for (unsigned i = 0; i < size; ++i) out[i] = colour_.Process(out[i]).bp;

    const float noise_mix = noisiness * noisiness;
    const float clock = std::clamp((16.f + 16.f * (1.f - noise_mix)) * f0, 0.f, 0.5f);
    for (unsigned i = 0; i < size; ++i) {
        noise_clock_ += clock;
        if (noise_clock_ >= 1.f) {
            noise_clock_ -= 1.f;
            noise_sample_ = dsputil::Random::GetFloat() - 0.5f;
        }
        out[i] += noise_mix * (noise_sample_ - out[i]);
    }

    dsputil::BlockRamp sustain_gain(sustain_gain_, sustain ? accent * decay : sustain_gain_, size);
    for (unsigned i = 0; i < size; ++i) {
        envelope_ *= envelope_ > 0.5f ? fast : slow;
        const float gain = sustain ? sustain_gain.Next() : envelope_;
        out[i] = VCA::Process(gain, out[i]);
    }

    high_pass_.SetGR(g, 2.f);
    for (unsigned i = 0; i < size; ++i) out[i] = high_pass_.Process(out[i]).hp;
}

template class HiHat<SquareNoise, SoftSaturatingVCA, true>;
template class HiHat<RingModNoise, LinearVCA, false>;

void HiHatEngine::Init(dsputil::BufferAllocator* allocator) {
    square_hat_.Init();
    ring_mod_hat_.Init();
    temp_buffer_[0] = allocator->Allocate<float>(Voice::kMaxBlockSize);
    temp_buffer_[1] = allocator->Allocate<float>(Voice::kMaxBlockSize);
}

void HiHatEngine::Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                         bool*) {
    const float f0 = NoteFrequency(parameters.note);
    const bool sustain = (parameters.trigger & TRIGGER_UNPATCHED) != 0;
    const bool trigger = (parameters.trigger & TRIGGER_RISING_EDGE) != 0;
    square_hat_.Render(sustain, trigger, parameters.accent, f0, parameters.timbre, parameters.morph,
                       parameters.harmonics, temp_buffer_[0], temp_buffer_[1], out, size);
    ring_mod_hat_.Render(sustain, trigger, parameters.accent, f0, parameters.timbre, parameters.morph,
                         parameters.harmonics, temp_buffer_[0], temp_buffer_[1], aux, size);
}

}  // namespace mvoice
