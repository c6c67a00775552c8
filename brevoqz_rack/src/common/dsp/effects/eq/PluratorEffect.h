#pragma once
// Plurator (effect type 21): three resonant combs at a centre pitch and two further pitches, excited
// by the input plus noise that follows it, at twice the sample rate; panned, summed, soft-clipped,
// tone-filtered and mixed with the dry signal.

#include <cstdint>

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"
#include "basic_blocks/dsp/OnePoleSmoother.h"
#include "dsp/effects/EffectBiquad.h"
#include "dsp/effects/SlotTableEffect.h"
#include "effects/BlockRamp.h"
#include "filters/FilterCoefficientMaker.h"
#include "filters/HalfRateFilter.h"
#include "filters/QuadFilterUnitState.h"

class PluratorEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_plurator, "Plurator", "Plurator"};
    enum Param { ExtraNoise, Center, Pitch2, Pitch3, Feedback, Tone, Comb1, Comb2, Comb3, Pan2, Pan3, Mix };
    enum Lag {
        CenterNote,
        Comb2Note,
        Comb3Note,
        FeedbackLag,
        Level1,
        Level2,
        Level3,
        Pan2Lag,
        Pan3Lag,
        ToneLag,
        NoiseLag,
        n_lags
    };
    using Maker = vlk::filters::FilterCoefficientMaker<BrevoStorage>;
    using Biquad = EffectBiquad;

    static constexpr int os_block = 2 * block_size;
    static constexpr int pan_table_size = 4096;
    // The comb unit addresses its 4096 samples and the 12 that repeat the start.
    static constexpr int line_length = vlk::filters::comb_line_length + vlk::filters::comb_line_tail;

    PluratorEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "Plurator"; }
    void init() override;
    void suspend() override { init(); }
    void init_ctrltypes() override;
    void sampleRateReset() override;
    void takeSampleRate() override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;
    void setvars(bool initial);

    /** The comb's note after the tuning table, when the centre follows the tuning. */
    float retuned_note(float note) const;

    vlk::effects::core::BlockRamp mixSmoother;
    alignas(16) float wetL[block_size]{};
    alignas(16) float wetR[block_size]{};
    vlk::filters::QuadFilterUnitState combUnits[2];
    vlk::filters::HalfRate::HalfRateFilter downsampler{6, true}, upsampler{6, true};
    Maker combCoefficients[6];  // comb c, side s at 2c + s
    Biquad toneLowpass, toneHighpass;
    vlk::basic_blocks::dsp::OnePoleSmoother<float> controlLags[n_lags];
    float delayLines[6][line_length]{};
    float savedRegisters[6][vlk::filters::n_filter_registers]{};
    float savedWritePositions[6]{};
    float panTableL[pan_table_size]{}, panTableR[pan_table_size]{};
    float followerCoefficient{0.f};
    float followerL{0.f}, followerR{0.f};

  private:
    /** What the samples read of the lags, worked out again only when the lags step. */
    struct LaneControls {
        float noise, g1, g2, g3;
        float pan2[2], pan3[2];  // left, right
    };

    float value(int p) const { return *param_float[p]; }
    bool extended(int p) const { return fx_storage->p[p].extend_range; }

    // The steps of process, each inlined there as when they were one body: out of line, the comb
    // loop's controls would go through memory.
    /** Each comb's period and feedback for this block, into both sides' coefficient makers. */
    [[gnu::always_inline]] void tuneCombs();
    [[gnu::always_inline]] void loadCombUnits();
    /** The excitation (input plus input-following noise) through the combs at the doubled rate,
     * panned, summed and soft-clipped, in place. */
    [[gnu::always_inline]] void runCombs(float* __restrict upL, float* __restrict upR);
    [[gnu::always_inline]] void saveCombUnits();
    [[gnu::always_inline]] LaneControls laneControls() const;
    [[gnu::always_inline]] static float panSum(const LaneControls& k, const float* out, int side);
};
