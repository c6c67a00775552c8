#include "NoiseEngine.h"

#include <algorithm>
#include <cmath>

#include "BandLimited.h"
#include "Resources.h"
#include "Voice.h"
#include "dsputil/Random.h"
#include "basic_blocks/dsp/Clamp.h"

namespace mvoice {
namespace {
using dsputil::StateVariableFilter;
using dsputil::TanApproximation;
using vlk::basic_blocks::dsp::clampNanLow;
}  // namespace

void ClockedNoise::Init() {
    phase_ = 0.f;
    value_ = 0.f;
    next_sample_ = 0.f;
    frequency_ = 0.001f;
}

void ClockedNoise::Render(float frequency, float* out, unsigned size) {
    dsputil::StoredRamp f(frequency_, frequency, size);
    for (unsigned i = 0; i < size; ++i) {
        const float fi = f.next();
        const float raw = 2.f * dsputil::Random::GetFloat() - 1.f;
        const float smoothness = clampNanLow((fi - 0.25f) * 4.f, 0.f, 1.f);
        float this_sample;
        phase_ += fi;
        if (phase_ >= 1.f) {
            phase_ -= 1.f;
            const float t = phase_ / fi;
            const float d = raw - value_;
            this_sample = next_sample_ + d * ThisBlepSample(t);
            next_sample_ = raw + d * NextBlepSample(t);
            value_ = raw;
        } else {
            this_sample = next_sample_;
            next_sample_ = value_;
        }
        out[i] = this_sample + (raw - this_sample) * smoothness;
    }
}

void NoiseEngine::Init(dsputil::BufferAllocator* allocator) {
    for (auto& n : clocked_noise_) n.Init();
    lp_bp_hp_.Init();
    for (auto& f : bp_) f.Init();
    f0_ = f1_ = q_ = mode_ = 0.f;
    temp_buffer_ = allocator->Allocate<float>(Voice::kMaxBlockSize);
}

void NoiseEngine::Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                         bool*) {
    const float f0 = NoteFrequency(parameters.note);
    const float f1 = NoteFrequency(parameters.note + 48.f * parameters.harmonics - 24.f);
    const float clock = (parameters.trigger & TRIGGER_UNPATCHED)
                            ? NoteFrequency(128.f * parameters.timbre)
                            : NoteFrequency(152.f * parameters.timbre - 24.f);
    const float clock_1 = clampNanLow(clock * f1 / f0, 0.f, 1.f);
    const float q = 0.5f * dsputil::PitchRatioFromSemitones(120.f * parameters.morph);

    if (parameters.trigger & TRIGGER_RISING_EDGE) {
        clocked_noise_[0].Restart();
        clocked_noise_[1].Restart();
    }
    // aux holds the first source until the filters overwrite it, sample by sample.
    float* noise_0 = aux;
    float* noise_1 = temp_buffer_;
    clocked_noise_[0].Render(clampNanLow(clock, 0.f, 1.f), noise_0, size);
    clocked_noise_[1].Render(clock_1, noise_1, size);

    dsputil::StoredRamp f0_ramp(f0_, f0, size);
    dsputil::StoredRamp f1_ramp(f1_, f1, size);
    dsputil::StoredRamp q_ramp(q_, q, size);
    dsputil::StoredRamp mode_ramp(mode_, parameters.harmonics, size);
    for (unsigned i = 0; i < size; ++i) {
        const float fi0 = f0_ramp.next();
        const float fi1 = f1_ramp.next();
        const float qi = q_ramp.next();
        const float m = mode_ramp.next();
        // Keeps the level steady as the resonance and the frequency rise.
        const float gain = 1.f / std::sqrt((qi + 0.5f) * 40.f * fi0);
        const float r = 1.f / qi;
        const float g0 = StateVariableFilter::Tan<TanApproximation::Precise>(fi0);
        const float g1 = StateVariableFilter::Tan<TanApproximation::Precise>(fi1);
        lp_bp_hp_.SetGR(g0, r);
        bp_[0].SetGR(g0, r);
        bp_[1].SetGR(g1, r);

        const float in_0 = noise_0[i] * gain;
        const float in_1 = noise_1[i] * gain;
        const auto a = lp_bp_hp_.Process(in_0);
        out[i] = a.bp * (1.f - 2.f * std::fabs(m - 0.5f)) + a.hp * std::min(1.f - 2.f * m, 0.f) +
                 a.lp * std::max(1.f - 2.f * m, 0.f);
        aux[i] = bp_[0].Process(in_0).bp + bp_[1].Process(in_1).bp;
    }
}

}  // namespace mvoice
