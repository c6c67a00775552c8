#pragma once
// Engine 8 ("Granular Cloud"): eight voices spread in pitch around the note, each a band-limited saw
// (main output) and a sine (auxiliary output) under a grain envelope. Grains start at random times
// whose mean rate follows timbre; morph sets the grain length, and below one grain per period the
// voices play continuously with a slowly wandering detune. A trigger restarts every grain at once.
#include "Engine.h"

namespace mvoice {

class SwarmVoice {
  public:
    static constexpr int kNumVoices = 8;

    // rank spreads the voices in pitch: voice v gets v/3 - 1.
    void Init(float rank);
    // density: grain-clock increment per block; size: the grain clock's period over the grain's
    // length (below 1: no grains). Adds n samples to out and aux.
    void Render(float f0, int trigger, float density, float size, float spread, float* out, float* aux,
                unsigned n);

  private:
    float GrainEnvelope(float size) const;
    void RenderSaw(float frequency, float* out, unsigned n);
    void RenderSine(float frequency, float* aux, unsigned n);

    float rank_;
    // The detune wanders from random_value_ towards random_value_ + random_step_ over one grain.
    float random_value_, random_step_;
    float grain_phase_, grain_speed_;
    float envelope_, previous_size_, envelope_smoothing_;
    float saw_phase_, saw_next_sample_, saw_frequency_, saw_amplitude_;
    // A rotating pair: (x, y) turns by about 2 pi f per sample.
    float sine_x_, sine_y_, sine_rotation_, sine_amplitude_;
};

class SwarmEngine : public Engine {
  public:
    void Init(dsputil::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                bool* already_enveloped) override;

  private:
    SwarmVoice voices_[SwarmVoice::kNumVoices];
};

}  // namespace mvoice
