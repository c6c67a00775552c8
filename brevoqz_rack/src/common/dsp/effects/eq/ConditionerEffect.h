#pragma once
// Conditioner (effect type 8): bass and treble bands, a mid/side stage (width, low cut of the side,
// balance), a limiter with 128 samples of look-ahead and an output gain, with level meters before
// and after the limiter and a gain-reduction meter.

#include <cmath>

#include "dsp/effects/eq/BandDesignMemo.h"
#include "dsp/effects/EffectBiquad.h"
#include "dsp/effects/SlotTableEffect.h"
#include "effects/BlockRamp.h"

class ConditionerEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_conditioner, "Conditioner", "Conditioner"};
    enum Param { Bass, Treble, Width, Balance, Threshold, Attack, Release, Gain, SideLowCut };
    static constexpr int lookahead = 128;
    using Biquad = EffectBiquad;

    ConditionerEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "conditioner"; }
    void init() override;
    int vu_type(int id) override;
    int vu_ypos(int id) override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    int get_ringout_decay() override { return 100; }
    void process(float* dataL, float* dataR) override;
    void process_only_control() override;
    void suspend() override { init(); }
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;

    vlk::effects::core::BlockRamp left_gain, right_gain, width, output_gain;
    Biquad bass_band, treble_band, side_low_cut;
    BandDesignMemo bass_design, treble_design, side_design;
    // Squared peaks of the look-ahead window: 128 leaves, then each level of maxima up to the root at
    // 254, so the window's largest peak costs seven comparisons per sample.
    float peak_tree[2 * lookahead]{};
    float lookahead_left[lookahead]{};
    float lookahead_right[lookahead]{};
    int write_index{0};
    float attack_state{1.f};
    float release_state{1.f};
    float limiter_gain{1.f};
    float gain_source{NAN};  // the level limiter_gain was last estimated from

    // One block through the look-ahead limiter with attack and release rates per sample.
    void limit(float* dataL, float* dataR, float ka, float kr);

  private:
    void setvars();
    void fallMeters();
    static float squaredRate(float base, float x) {
        const float t = 1.f + 0.9f * x;
        return base * (t * t);
    }
};
