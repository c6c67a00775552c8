#pragma once
// Tape (effect type 23): a tape machine in three switchable groups in series, hysteresis (tone,
// magnetic hysteresis at four times the rate, +9 dB), loss (head losses and bump) and degrade (chew,
// noise, jittered low-pass and gain), then a dry/wet mix.

#include <cstdint>

#include "dsp/effects/SlotTableEffect.h"
#include "dsp/effects/kest/HysteresisProcessor.h"
#include "dsp/effects/kest/LossFilter.h"
#include "dsp/effects/kest/TapeWear.h"
#include "dsp/effects/kest/ToneControl.h"
#include "effects/BlockRamp.h"

namespace kestdsp {

class TapeEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_tape, "Tape", "Tape"};
    enum Param {
        Drive,
        Saturation,
        Bias,
        Tone,
        Speed,
        Gap,
        Spacing,
        Thickness,
        Depth,
        Amount,
        Variance,
        Mix
    };
    static constexpr float hysteresis_gain = 2.8183827f;  // +9 dB

    TapeEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);
    /** The same with the random start values given, so a run repeats. */
    TapeEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values, uint32_t seed);

    const char* get_effectname() override { return "Tape"; }
    void init() override;
    void init_ctrltypes() override;
    void suspend() override {}
    void sampleRateReset() override { prepare(); }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;

    vlk::effects::core::BlockRamp mix_ramp;
    vlk::effects::core::BlockRamp gain_ramp;
    alignas(16) float wet_left[block_size]{};
    alignas(16) float wet_right[block_size]{};
    HysteresisProcessor hysteresis;
    ToneControl tone;
    LossFilter loss;
    DegradeProcessor degrade;
    ChewProcessor chew;

  private:
    void prepare();
    bool off(int i) const;
};

}  // namespace kestdsp
