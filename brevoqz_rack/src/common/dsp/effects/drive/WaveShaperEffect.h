#pragma once
// The WaveShaper: an optional high and low cut, then one of the engine's waveshapers at twice the
// host rate with drive and bias, a second high and low cut, an output gain and a dry/wet mix.

#include "basic_blocks/dsp/OnePoleSmoother.h"
#include "dsp/effects/EffectBiquad.h"
#include "dsp/effects/ShaperCutFilters.h"
#include "dsp/effects/SlotTableEffect.h"
#include "effects/BlockRamp.h"
#include "filters/HalfRateFilter.h"
#include "waveshapers/QuadWaveshaper.h"

class WaveShaperEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_waveshaper, "Waveshaper", "Waveshaper"};
    enum Param { PreLowCut, PreHighCut, Shape, Bias, Drive, PostLowCut, PostHighCut, Gain, Mix };
    using Biquad = EffectBiquad;

    WaveShaperEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "WaveShaper"; }
    void init() override { setvars(true); }
    void suspend() override { init(); }
    void init_ctrltypes() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;

    /** Linear drive of a Drive value: 2^(x/6), at most 8. */
    static float driveGain(float x);
    /** Linear output gain of a Gain value: 2^(x/18), at most 2. */
    static float outputGain(float x);

    void setvars(bool initial);

    int last_shape{0};
    vlk::waveshapers::QuadWaveshaperState shaper_state;
    vlk::filters::HalfRate::HalfRateFilter downsampler{6, true};
    vlk::filters::HalfRate::HalfRateFilter upsampler{6, true};
    Biquad pre_high_cut, pre_low_cut, post_high_cut, post_low_cut;
    shapercuts::CutDesign pre_high_design, pre_low_design, post_high_design, post_low_design;
    vlk::effects::core::BlockRamp mix_ramp, gain_ramp;
    vlk::basic_blocks::dsp::OnePoleSmoother<float> drive_lag, bias_lag;
};
