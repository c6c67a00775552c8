#pragma once
// Engine 4 ("Harmonic"): 24 harmonic partials under a movable bump of adjustable width and ripple
// (main output) and an organ-like set of 8 partials under the same bump (auxiliary output).
#include <cstdint>

#include "Engine.h"

namespace mvoice {

extern const int32_t integer_harmonics[24];
extern const int32_t organ_harmonics[8];

// Twelve consecutive harmonics of one sine, built by the Chebyshev recurrence.
class PartialBankOscillator {
  public:
    static constexpr int kNumPartials = 12;

    void Init();
    // first_harmonic is 1 or 13; frequency in cycles per voice sample (at most 0.5). Overwrites out,
    // or adds to it when add is set.
    void Render(int first_harmonic, float frequency, const float* amplitudes, float* out, bool add,
                unsigned size);

  private:
    float phase_, frequency_;
    float amplitudes_[kNumPartials];
};

class AdditiveEngine : public Engine {
  public:
    static constexpr int kNumAmplitudes = 36;  // 24 integer partials, then the organ set's 12 slots

    void Init(dsputil::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                bool* already_enveloped) override;

    const float* amplitudes() const { return amplitudes_; }

  private:
    PartialBankOscillator banks_[3];  // harmonics 1-12 and 13-24 of out, 1-12 of aux
    float amplitudes_[kNumAmplitudes];
};

}  // namespace mvoice
