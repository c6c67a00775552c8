#pragma once
// EQ (effect type 6): three parametric peaking bands (gain, centre, bandwidth), each switched off
// through its gain, then an output gain and a dry/wet mix that may go negative.

#include "dsp/effects/eq/BandDesignMemo.h"
#include "dsp/effects/EffectBiquad.h"
#include "dsp/effects/SlotTableEffect.h"
#include "effects/BlockRamp.h"

class ParametricEQ3BandEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_eq, "EQ", "EQ"};
    enum Param { Gain1, Freq1, BW1, Gain2, Freq2, BW2, Gain3, Freq3, BW3, OutputGain, Mix };
    static constexpr int n_bands = 3;
    using Biquad = EffectBiquad;

    ParametricEQ3BandEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "EQ"; }
    void init() override;
    void init_ctrltypes() override;
    void suspend() override { init(); }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;

    vlk::effects::core::BlockRamp output_gain, mix;
    alignas(16) float wetL[block_size]{};
    alignas(16) float wetR[block_size]{};
    Biquad bands[n_bands];
    BandDesignMemo designs[n_bands];
    int block_counter{0};

  private:
    void setvars(bool initial);
};
