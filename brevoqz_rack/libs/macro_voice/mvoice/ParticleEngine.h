#pragma once
// Engine 10 ("Particle Noise"): six particles emit random impulses (dust) at a density set by timbre;
// each rings a band-pass whose pitch is drawn around the note (spread by harmonics) in every block it
// fires. The sum is low-passed at the note and, for morph below one half, diffused by a modulated
// all-pass reverberator. The raw impulses go to the auxiliary output.
#include <cstdint>

#include "Engine.h"
#include "dsputil/DspUtil.h"

namespace mvoice {

// Four all-passes in series feeding a loop of two all-passes and a delay, all in one 8,192-sample
// line of 16-bit fixed point (4096 per unit) that the engine lends. A slow cosine sways two taps.
class Diffuser {
  public:
    static constexpr unsigned kSize = 8192;

    void Init(int16_t* memory);
    void Reset();
    // Processes buffer in place: amount is the wet share, reverb_time the loop's feedback.
    void Process(float amount, float reverb_time, float* buffer, unsigned size);

  private:
    float Read(unsigned position) const;
    void Write(unsigned position, float value);
    float Interpolate(unsigned base, float delay) const;
    float AllPass(unsigned base, unsigned length, float input);

    unsigned write_position_;
    int16_t* memory_;
    float lfo_previous_, lfo_current_, lfo_coefficient_;
    float lp_;
};

class ParticleEngine : public Engine {
  public:
    void Init(dsputil::BufferAllocator* allocator) override;
    // Clears the reverberator's memory and position.
    void Reset() override;
    void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                bool* already_enveloped) override;

  private:
    struct Particle {
        float gain;
        dsputil::StateVariableFilter filter;
    };
    static constexpr int kNumParticles = 6;

    Particle particles_[kNumParticles];
    Diffuser diffuser_;
    dsputil::StateVariableFilter post_filter_;
};

}  // namespace mvoice
