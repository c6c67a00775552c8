#pragma once
// Dravik (effect type 15): a distortion by a gated recurrent cell per channel whose memory is its own
// output read back through a modulated comb delay, at four times the sample rate; a DC-blocking
// high-pass, loudness compensation, stereo width and output gain follow. No dry/wet mix.

#include <memory>

#include "dsp/effects/EffectBiquad.h"
#include "dsp/effects/SlotTableEffect.h"
#include "dsp/effects/kest/KestBlocks.h"
#include "effects/BlockRamp.h"
#include "filters/HalfRateFilter.h"

namespace kestdsp {

/** The block-rate modulation source: six shapes, free-running, tempo-synced or set by hand. */
struct DravikModulator {
    static constexpr int table_size = 8192;

    DravikModulator();

    float sample_rate{0.f}, sample_rate_inv{0.f};
    // The shape value and the depth, each a step an eighth of the way a sample behind its update.
    vlk::effects::core::StepRamp value, depth;
    float phase{0.f};
    float held_random{0.f};
    int held_step{-1};  // the hand-set step of the random shapes; a change draws anew
    float table[table_size];

    /** A random value over [-1, 0), never above 0, from the process-wide generator. */
    static float draw();
    /** Takes a new shape value and depth; the block after uses those of the update before. */
    void take(float v, float d);
    void advance() {
        value.advance();
        depth.advance();
    }
    /** The comb delays' factor for the coming block. */
    float factor() const { return 1.f + 0.5f * value.value * depth.value; }
};

class DravikEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_dravik, "Dravik", "Dravik"};
    enum Param {
        Drive,
        Squash,
        Stab,
        Asymmetry,
        Bias,
        Frequency,
        Separation,
        Waveform,
        Rate,
        Depth,
        Width,
        Gain
    };
    using HalfRate = vlk::filters::HalfRate::HalfRateFilter;
    using Biquad = EffectBiquad;
    using Smoother = SmoothedValue<float, ValueSmoothingTypes::Linear>;
    using Comb = DelayLine<float, DelayLineInterpolationTypes::Linear>;
    static constexpr int smoothing_steps = 200;
    static constexpr int max_comb_delay = 262144;
    /** The DC blocker's Q: its alpha is sin(omega) / 1.414, not / sqrt(2). */
    static constexpr double kDcBlockerQ = 0.707;

    DravikEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "Dravik"; }
    void init() override;
    void prepareBuffers() override;
    void takeSampleRate() override;
    void suspend() override { init(); }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;

    Smoother input_weight{0.5f}, drive_weight{0.5f}, state_weight{0.5f}, asymmetry_weight{0.5f};
    Smoother gate_bias{0.f}, delay_left{0.f}, delay_right{0.f};
    float state_left{0.f}, state_right{0.f};
    Biquad dc_blocker{nullptr};
    vlk::effects::core::BlockRamp gain_ramp, width_ramp, output_ramp;
    Comb comb_left{max_comb_delay}, comb_right{max_comb_delay};
    std::unique_ptr<HalfRate> upsamplers[2];
    std::unique_ptr<HalfRate> downsamplers[2];
    alignas(16) float os_left[4 * block_size]{};
    alignas(16) float os_right[4 * block_size]{};
    DravikModulator modulator;

  private:
    void update_parameters();
    void update_modulator();
    float cell(float x, float h);
};

}  // namespace kestdsp
