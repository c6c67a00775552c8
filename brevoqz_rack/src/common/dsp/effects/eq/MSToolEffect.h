#pragma once
// Mid-Side Tool (effect type 26): left/right to mid/side and back, with a low cut, a peaking band and
// a high cut on each of mid and side, mid and side gains and an output balance. The matrix setting
// makes it a full mid-side processor, an encoder only or a decoder only.

#include "dsp/effects/eq/BandDesignMemo.h"
#include "dsp/effects/EffectBiquad.h"
#include "dsp/effects/SlotTableEffect.h"
#include "effects/BlockRamp.h"

class MSToolEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_mstool, "Mid-Side Tool", "Mid-Side Tool"};
    enum Param {
        Matrix,
        MidLowCut,
        MidGain,
        MidFreq,
        MidHighCut,
        SideLowCut,
        SideGain,
        SideFreq,
        SideHighCut,
        MidLevel,
        SideLevel,
        Balance
    };
    enum MatrixMode { EncodeDecode, EncodeOnly, DecodeOnly };
    using Biquad = EffectBiquad;

    MSToolEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "Mid-Side Tool"; }
    void init() override;
    void init_ctrltypes() override;
    void suspend() override { init(); }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;

    vlk::effects::core::BlockRamp mid_gain, side_gain, left_gain, right_gain;
    // One chain per signal, run in this order: low cut, peaking band, high cut.
    struct Chain {
        Biquad low_cut, peak, high_cut;
        BandDesignMemo low_cut_design, peak_design, high_cut_design;
        explicit Chain(BrevoStorage* s) : low_cut(s), peak(s), high_cut(s) {}
    };
    Chain mid, side;

  private:
    void setvars(bool initial);
    // Radians per sample of a slot's note (semitones from 440 Hz), tuning ignored.
    double omegaOf(int slot) const;
    void designChain(Chain& c, int lowCut, int gain, int freq, int highCut);
    void runChain(Chain& c, float* block, int lowCut, int gain, int highCut);
};
