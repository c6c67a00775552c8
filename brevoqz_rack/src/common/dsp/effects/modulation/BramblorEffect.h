#pragma once
// Bramblor (effect type 24): follows the pitch of each input channel from the spacing of upward zero
// crossings of a band-limited copy, and plays a sine at that pitch whose level follows the input's
// envelope, faded toward the sine times the input. After each block it leaves the followed pitch
// (octaves above MIDI note 0) and the envelope of both channels, per sample, for its owner.

#include "dsp/OscillatorUtilities.h"
#include "dsp/effects/EffectBiquad.h"
#include "dsp/effects/SlotTableEffect.h"
#include "effects/BlockRamp.h"

class BramblorEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_bramblor, "Bramblor", "Bramblor"};
    enum Param { Threshold, Speed, LowCut, HighCut, Pitch, RingModulation, Width, Mix };
    using Biquad = EffectBiquad;
    static constexpr double note0_hz = 8.17579891564371;

    BramblorEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "Bramblor"; }
    void init() override { setvars(true); }
    void suspend() override { init(); }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;

    void setvars(bool init);

    vlk::effects::core::BlockRamp ring_modulation_ramp, width_ramp, mix_ramp;
    QuadratureOscillator left_oscillator, right_oscillator;
    float wet[2][block_size]{};
    float detected_pitch[2][block_size]{};
    float envelope_level[2][block_size]{};
    // Per channel, left then right.
    float crossing_counter[2]{}, previous_filtered[2]{}, measured_period[2]{}, smoothed_period[2]{};
    bool first_detection[2]{};
    Biquad high_cut_filter, low_cut_filter;
    double attack_coefficient{0}, release_coefficient{0};
    // Whether both lie within [0, 1], as every positive sample rate gives them.
    bool follower_coefficients_bounded{false};
    float envelope[2]{};

  private:
    void setCutCoefficients();
    // Channel c's band-limited sample u: a rising zero crossing above `threshold` measures the period.
    void countCrossing(int c, float u, float threshold);
    // Whether no sample of the block can turn the envelope followers non-finite.
    bool followerStaysFinite(const float* dataL, const float* dataR) const;
    // The followers, the crossings and the sines of one block; `guarded` tests every followed
    // sample for a non-finite value.
    template <bool guarded>
    void followBlock(float* const (&data)[2], const float* const (&band)[2], float threshold,
                     float (&follower)[2][block_size]);
};
