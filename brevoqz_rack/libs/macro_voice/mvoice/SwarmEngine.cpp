#include "SwarmEngine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "BandLimited.h"
#include "Resources.h"
#include "dsputil/Random.h"

namespace mvoice {
namespace {
constexpr float kPi = 3.14159265f;

// A first guess from the bit pattern refined by one Newton step: close enough to pull the rotating
// pair back to unit length, and the same bits on every target.
float FastInverseSqrt(float x) {
    const uint32_t bits = 0x5F3759DFu - (std::bit_cast<uint32_t>(x) >> 1);
    const float g = std::bit_cast<float>(bits);
    return g * (1.5f - 0.5f * x * g * g);
}
}  // namespace

void SwarmVoice::Init(float rank) {
    rank_ = rank;
    random_value_ = 0.f;
    random_step_ = 1.f;
    grain_phase_ = 1.f;
    grain_speed_ = 0.f;
    envelope_ = 0.5f;
    previous_size_ = 0.f;
    // Read by the first block that plays continuously; any value in 0..0.475 keeps the smoothing
    // coefficient within 0.025..0.5.
    envelope_smoothing_ = 0.f;
    saw_phase_ = 0.f;
    saw_next_sample_ = 0.f;
    saw_frequency_ = 0.01f;
    saw_amplitude_ = 0.f;
    sine_x_ = 1.f;
    sine_y_ = 0.f;
    sine_rotation_ = 0.f;
    sine_amplitude_ = 0.f;
}

// A raised-cosine window of the grain phase, as wide as 2/size grain periods around the phase 0.5.
float SwarmVoice::GrainEnvelope(float size) const {
    if (size < 1.f) return 1.f;
    const float d = (grain_phase_ - 0.5f) * size;
    if (d < -1.f) return 0.f;
    // The window is even in d, so the sine is read at |d| and its phase never leaves 0.25..0.75.
    return (1.f + Sine(0.25f + std::fabs(std::min(d, 1.f)) * 0.5f)) * 0.5f;
}

void SwarmVoice::Render(float f0, int trigger, float density, float size, float spread, float* out,
                        float* aux, unsigned n) {
    bool new_grain = false;
    if (trigger & TRIGGER_RISING_EDGE) {
        grain_phase_ = 0.5f;
        grain_speed_ = 16.f;
        new_grain = true;
    } else {
        grain_phase_ += grain_speed_ * density;
        if (grain_phase_ >= 1.f) {
            grain_phase_ -= std::floor(grain_phase_);
            new_grain = true;
        }
    }
    if (new_grain) {
        random_value_ += random_step_;
        random_step_ = dsputil::Random::GetFloat() - random_value_;
        const float u = dsputil::Random::GetFloat();
        if (trigger & TRIGGER_UNPATCHED)
            grain_speed_ = 0.5f + 1.5f * u;
        else
            grain_speed_ *= 0.8f + 0.2f * u;
    }

    // Crossing between grains and continuous play eases the envelope in slowly, then the smoothing
    // quickens again.
    float coefficient;
    if ((size >= 1.f) != (previous_size_ >= 1.f)) {
        envelope_smoothing_ = 0.475f;
        coefficient = 0.025f;
    } else {
        envelope_smoothing_ *= 0.95f;
        coefficient = 0.5f - envelope_smoothing_;
    }
    envelope_ += coefficient * (GrainEnvelope(size) - envelope_);
    previous_size_ = size;

    const float detune =
        size >= 1.f ? random_value_ : 2.f * (random_value_ + random_step_ * grain_phase_) - 1.f;
    const float frequency = f0 * (1.f + 0.25f * rank_ * (rank_ + 0.01f) * spread) *
                            dsputil::PitchRatioFromSemitones(48.f * detune * spread * rank_);
    RenderSaw(frequency, out, n);
    RenderSine(frequency, aux, n);
}

void SwarmVoice::RenderSaw(float frequency, float* out, unsigned n) {
    dsputil::StoredRamp f(saw_frequency_, std::min(frequency, 0.25f), n);
    dsputil::StoredRamp amplitude(saw_amplitude_, 0.125f * envelope_, n);
    for (unsigned i = 0; i < n; ++i) {
        const float fi = f.next();
        const float a = amplitude.next();
        float this_sample = saw_next_sample_;
        saw_phase_ += fi;
        if (saw_phase_ >= 1.f) {
            saw_phase_ -= 1.f;
            const float t = saw_phase_ / fi;
            this_sample -= ThisBlepSample(t);
            saw_next_sample_ = saw_phase_ - NextBlepSample(t);
        } else {
            saw_next_sample_ = saw_phase_;
        }
        out[i] += a * (2.f * this_sample - 1.f);
    }
}

void SwarmVoice::RenderSine(float frequency, float* aux, unsigned n) {
    float amplitude_target, rotation_target;
    if (frequency >= 0.25f) {
        amplitude_target = 0.f;
        rotation_target = 1.41576493f;
    } else {
        const float w = kPi * frequency;
        amplitude_target = (1.f - 4.f * frequency) * 0.125f * envelope_;
        rotation_target = (2.f - 0.32f * w * w) * w;
    }
    // The pair's length drifts with rounding; pull it back before it strays far.
    const float norm = sine_x_ * sine_x_ + sine_y_ * sine_y_;
    if (norm <= 0.5f || norm >= 2.f) {
        const float s = FastInverseSqrt(norm);
        sine_x_ *= s;
        sine_y_ *= s;
    }
    dsputil::StoredRamp rotation(sine_rotation_, rotation_target, n);
    dsputil::StoredRamp amplitude(sine_amplitude_, amplitude_target, n);
    for (unsigned i = 0; i < n; ++i) {
        const float e = rotation.next();
        const float a = amplitude.next();
        sine_x_ += e * sine_y_;
        aux[i] += sine_x_ * a;
        sine_y_ -= e * sine_x_;
    }
}

void SwarmEngine::Init(dsputil::BufferAllocator*) {
    for (int v = 0; v < SwarmVoice::kNumVoices; ++v) voices_[v].Init(static_cast<float>(v) / 3.f - 1.f);
}

void SwarmEngine::Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                         bool*) {
    const float f0 = NoteFrequency(parameters.note);
    const float density = NoteFrequency(120.f * parameters.timbre) * 0.025f * static_cast<float>(size);
    const float spread = parameters.harmonics * parameters.harmonics * parameters.harmonics;
    float grain_size = 0.25f * dsputil::PitchRatioFromSemitones((1.f - parameters.morph) * 84.f);

    std::fill(out, out + size, 0.f);
    std::fill(aux, aux + size, 0.f);
    for (auto& voice : voices_) {
        voice.Render(f0, parameters.trigger, density, grain_size, spread, out, aux, size);
        grain_size *= 0.97f;
    }
}

}  // namespace mvoice
