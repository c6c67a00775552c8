#include "ParticleEngine.h"

#include <algorithm>
#include <cmath>

#include "Resources.h"
#include "dsputil/Random.h"

namespace mvoice {
namespace {
using dsputil::StateVariableFilter;
using dsputil::TanApproximation;

constexpr unsigned kMask = Diffuser::kSize - 1;
constexpr float kAllPassGain = 0.625f;

// Regions of the diffuser's line: base and length in samples, relative to the write position.
struct Region {
    unsigned base, length;
};
constexpr Region kAp1{0, 126}, kAp2{127, 180}, kAp3{308, 269}, kAp4{578, 444};
constexpr Region kDap1{1023, 1653}, kDap2{2677, 2010}, kLoop{4688, 3504};

// signal x 4096, truncated toward zero and saturated; NaN stores silence.
int16_t ToFixed(float x) {
    const float s = x * 4096.f;
    if (s != s) return 0;
    if (s >= 32767.f) return 32767;
    if (s <= -32768.f) return -32768;
    return static_cast<int16_t>(static_cast<int32_t>(s));
}
}  // namespace

void Diffuser::Init(int16_t* memory) {
    memory_ = memory;
    lfo_previous_ = 0.49999967f;
    lfo_current_ = 0.5f;
    lfo_coefficient_ = 1.9999987f;
    lp_ = 0.f;
    Reset();
}

void Diffuser::Reset() {
    std::fill(memory_, memory_ + kSize, int16_t{0});
    write_position_ = 0;
}

float Diffuser::Read(unsigned position) const {
    return static_cast<float>(memory_[(write_position_ + position) & kMask]) * (1.f / 4096.f);
}

void Diffuser::Write(unsigned position, float value) {
    memory_[(write_position_ + position) & kMask] = ToFixed(value);
}

// delay stays within 0..length - 1 of its region for every lfo value.
float Diffuser::Interpolate(unsigned base, float delay) const {
    const unsigned i = static_cast<unsigned>(delay);
    const float t = delay - static_cast<float>(i);
    const float x0 = Read(base + i);
    return x0 + t * (Read(base + i + 1) - x0);
}

float Diffuser::AllPass(unsigned base, unsigned length, float input) {
    const float t = Read(base + length - 1);
    const float v = input + kAllPassGain * t;
    Write(base, v);
    return t - kAllPassGain * v;
}

void Diffuser::Process(float amount, float reverb_time, float* buffer, unsigned size) {
    for (unsigned i = 0; i < size; ++i) {
        write_position_ = (write_position_ - 1) & kMask;
        if ((write_position_ & 31) == 0) {
            const float next = lfo_coefficient_ * lfo_current_ - lfo_previous_;
            lfo_previous_ = lfo_current_;
            lfo_current_ = next;
        }
        const float lfo = lfo_previous_ + 0.5f;

        const float x = buffer[i];
        float s = AllPass(kAp1.base, kAp1.length, x);
        s = AllPass(kAp2.base, kAp2.length, s);
        s = AllPass(kAp3.base, kAp3.length, s);
        const float t4 = Interpolate(kAp4.base, 400.f + 43.f * lfo);
        const float v4 = s + kAllPassGain * t4;
        Write(kAp4.base, v4);
        s = t4 - kAllPassGain * v4;

        const float y = s + reverb_time * Interpolate(kLoop.base, 3070.f + 340.f * lfo);
        lp_ += 0.75f * (y - lp_);

        const float t1 = Read(kDap1.base + kDap1.length - 1);
        const float v1 = lp_ - kAllPassGain * t1;
        Write(kDap1.base, v1);
        const float o1 = t1 + kAllPassGain * v1;
        const float o2 = AllPass(kDap2.base, kDap2.length, o1);
        Write(kLoop.base, o2);

        buffer[i] = x + amount * (2.f * o2 - x);
    }
}

void ParticleEngine::Init(dsputil::BufferAllocator* allocator) {
    for (auto& p : particles_) {
        p.gain = 0.f;
        p.filter.Init();
    }
    diffuser_.Init(allocator->Allocate<int16_t>(Diffuser::kSize));
    post_filter_.Init();
}

void ParticleEngine::Reset() {
    diffuser_.Reset();
}

void ParticleEngine::Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                            bool*) {
    const float f0 = NoteFrequency(parameters.note);
    const float fd = NoteFrequency(60.f + 72.f * parameters.timbre * parameters.timbre);
    const float density = fd * fd / 6.f;  // chance of an impulse per sample
    const float spread = 48.f * parameters.harmonics * parameters.harmonics;

    float q, diffusion;
    if (parameters.morph >= 0.5f) {
        const float ratio = dsputil::PitchRatioFromSemitones(120.f * (parameters.morph - 0.5f));
        q = 0.5f + ratio * ratio;
        diffusion = 0.f;
    } else {
        const float x = 2.f * (parameters.morph - 0.5f);
        q = 1.5f;
        diffusion = x * x;
    }

    std::fill(out, out + size, 0.f);
    std::fill(aux, aux + size, 0.f);
    const bool trigger = parameters.trigger & TRIGGER_RISING_EDGE;
    for (auto& p : particles_) {
        // A trigger makes every particle fire on the first sample, at full height.
        const float u = dsputil::Random::GetFloat();
        float d = trigger ? density : u;
        bool retuned = false;
        for (unsigned i = 0; i < size; ++i) {
            float c = 0.f;
            if (d <= density) {
                if (!retuned) {
                    retuned = true;
                    const float u1 = dsputil::Random::GetFloat();
                    const float f =
                        std::min(f0 * dsputil::PitchRatioFromSemitones((2.f * u1 - 1.f) * spread), 0.25f);
                    p.gain = 0.5f / std::sqrt(f * q * std::sqrt(density));
                    p.filter.SetGR(StateVariableFilter::Tan<TanApproximation::Fast>(f), 1.f / q);
                }
                c = d / density;
            }
            aux[i] += c;
            out[i] += p.filter.Process(c * p.gain).bp;
            d = dsputil::Random::GetFloat();
        }
    }

    post_filter_.SetGR(StateVariableFilter::Tan<TanApproximation::Fast>(std::min(f0, 0.49f)), 2.f);
    for (unsigned i = 0; i < size; ++i) out[i] = post_filter_.Process(out[i]).lp;

    diffuser_.Process(0.8f * diffusion * diffusion, 0.25f + 0.5f * diffusion, out, size);
}

}  // namespace mvoice
