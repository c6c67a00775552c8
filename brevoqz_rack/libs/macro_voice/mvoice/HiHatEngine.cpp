#include "HiHatEngine.h"

#include <algorithm>
#include <iterator>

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
    uint32_t phase[6];
    std::copy(std::begin(phase_), std::end(phase_), phase);
    for (unsigned i = 0; i < size; ++i) {
        uint32_t high = 0;
        for (int k = 0; k < 6; ++k) {
            phase[k] += increment[k];
            high += phase[k] >> 31;
        }
        out[i] = 0.33f * static_cast<float>(high) - 1.f;
    }
    std::copy(std::begin(phase), std::end(phase), phase_);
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
    // Locals through the loop: members would be reloaded after every store to out.
    float current_frequency = frequency_, current_pw = pw_, phase = phase_;
    bool high = high_;
    dsputil::StoredRamp fm(current_frequency, frequency, size);
    dsputil::StoredRamp pwm(current_pw, 0.5f, size);
    float next_sample = next_sample_;
    for (unsigned i = 0; i < size; ++i) {
        const float f = fm.next();
        const float pw = pwm.next();
        float this_sample = next_sample;
        phase += f;
        if constexpr (kSquare) {
            next_sample = 0.f;
            const bool above = phase >= pw;
            if (high != above) {
                high = above;
                const float t = (phase - pw) / f;
                this_sample += ThisBlepSample(t);
                next_sample += NextBlepSample(t);
            }
            if (phase >= 1.f) {
                phase -= 1.f;
                high = false;
                const float t = phase / f;
                this_sample -= ThisBlepSample(t);
                next_sample -= NextBlepSample(t);
            }
            next_sample += phase >= pw ? 1.f : 0.f;
        } else {
            if (phase >= 1.f) {
                phase -= 1.f;
                const float t = phase / f;
                this_sample -= ThisBlepSample(t);
                next_sample = phase - NextBlepSample(t);
            } else {
                next_sample = phase;
            }
        }
        out[i] = 2.f * this_sample - 1.f;
    }
    next_sample_ = next_sample;
    frequency_ = current_frequency;
    pw_ = current_pw;
    phase_ = phase;
    high_ = high;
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

    // Locals through the loops: members would be reloaded after every store to out.
    dsputil::StateVariableFilter colour = colour_, high_pass = high_pass_;
    float envelope = envelope_, noise_clock = noise_clock_, noise_sample = noise_sample_;
    float gain_value = sustain_gain_;

    const float cutoff = std::min(PitchRatioFromSemitones(72.f * tone) * 0.003125f, 1.f / 3.f);
    const float g = dsputil::StateVariableFilter::Tan<dsputil::TanApproximation::Precise>(cutoff);
    colour.SetGR(g, kResonantColour ? 1.f / (3.f + 6.f * tone) : 1.f);
    high_pass.SetGR(g, 2.f);
    const float noise_mix = noisiness * noisiness;
    const float clock = std::clamp((16.f + 16.f * (1.f - noise_mix)) * f0, 0.f, 0.5f);
    dsputil::StoredRamp sustain_gain(gain_value, sustain ? accent * decay : gain_value, size);

    for (unsigned i = 0; i < size; ++i) {
        float x = colour.Process(out[i]).bp;

        noise_clock += clock;
        if (noise_clock >= 1.f) {
            noise_clock -= 1.f;
            noise_sample = dsputil::Random::GetFloat() - 0.5f;
        }
        x += noise_mix * (noise_sample - x);

        envelope *= envelope > 0.5f ? fast : slow;
        const float gain = sustain ? sustain_gain.next() : envelope;
        out[i] = high_pass.Process(VCA::Process(gain, x)).hp;
    }
    colour_ = colour;
    high_pass_ = high_pass;
    envelope_ = envelope;
    noise_clock_ = noise_clock;
    noise_sample_ = noise_sample;
    sustain_gain_ = gain_value;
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
