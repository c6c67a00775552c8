#pragma once
// The Distortion: a peaking pre-equaliser, a drive gain, then at four times the host rate a feedback
// loop around one of eight waveshapers with a second-order high cut before and after it, two
// half-band decimators back to the host rate, a smoothed output gain and a peaking post-equaliser.

#include "dsp/effects/EffectBiquad.h"
#include "dsp/effects/SlotTableEffect.h"
#include "effects/BlockRamp.h"
#include "filters/HalfRateFilter.h"
#include "waveshapers/QuadWaveshaper.h"

class DistortionEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_distortion, "Distortion", "Distortion"};
    enum Param {
        PreGain,
        PreFrequency,
        PreBandwidth,
        PreHighCut,
        Drive,
        Feedback,
        PostGain,
        PostFrequency,
        PostBandwidth,
        PostHighCut,
        OutputGain,
        Model
    };
    using Biquad = EffectBiquad;
    static constexpr int models = 8;
    // The shaper type of each Model value.
    static constexpr vlk::waveshapers::WaveshaperType shaperTypes[models] = {
        vlk::waveshapers::WaveshaperType::wst_soft,      vlk::waveshapers::WaveshaperType::wst_hard,
        vlk::waveshapers::WaveshaperType::wst_asym,      vlk::waveshapers::WaveshaperType::wst_sine,
        vlk::waveshapers::WaveshaperType::wst_digital,   vlk::waveshapers::WaveshaperType::wst_ojd,
        vlk::waveshapers::WaveshaperType::wst_fwrectify, vlk::waveshapers::WaveshaperType::wst_fuzzsoft};
    // Blocks without input before the output has faded out and processing stops.
    static constexpr int ringout_blocks = 1600;

    DistortionEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "distortion"; }
    void init() override;
    void restartAfterNonFinite() override;
    void suspend() override { init(); }
    int get_ringout_decay() override { return ringout_blocks; }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;
    void process(float* dataL, float* dataR) override;

    /** The shaper type for a Model value: Soft for anything outside 0..7. */
    static vlk::waveshapers::WaveshaperType shaperFor(int model);
    /** Equaliser designs and smoother targets; the initial call reads the stored values and leaves
     * the high cuts alone. */
    void setvars(bool initial);

    vlk::filters::HalfRate::HalfRateFilter firstDecimator{3, false};
    vlk::filters::HalfRate::HalfRateFilter secondDecimator{3, true};
    vlk::effects::core::BlockRamp driveSmoother;
    vlk::effects::core::BlockRamp outputSmoother;
    vlk::waveshapers::QuadWaveshaperState shaperState;
    Biquad preEqBand, postEqBand, preHighCut, postHighCut;
    int blockCounter{0};
    float feedbackL{0.f}, feedbackR{0.f};

  private:
    float value(int slot, bool stored) const;
    /** A gain slot's value v in dB, extended where the slot is. */
    float gain(int slot, float v) const;
    void shapeOversampled(float* dataL, float* dataR, float driveFrom, float driveTo, float* outL,
                          float* outR);
};
