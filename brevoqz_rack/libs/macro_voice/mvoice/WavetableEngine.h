#pragma once
// Engine 5 ("Wavetable"): scans 192 single cycles laid out as three 8 x 8 banks. Timbre and morph
// move across a bank's grid, harmonics between banks and, in its upper half, through a scrambled bank
// with positions snapping to whole waves. The waves are stored integrated: reading the running sum and
// differentiating it keeps the output band-limited. Aux is the same signal reduced to 1/32 steps.
#include "Engine.h"

namespace mvoice {

class WavetableEngine : public Engine {
  public:
    void Init(dsputil::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                bool* already_enveloped) override;

  private:
    float phase_;
    float x_, y_, z_;                                   // smoothed per block
    float x_lp_, y_lp_, z_lp_;                          // smoothed per sample
    float x_pre_lp_, y_pre_lp_, z_pre_lp_, frequency_;  // ramped across each block
    float differentiator_, previous_value_;
};

}  // namespace mvoice
