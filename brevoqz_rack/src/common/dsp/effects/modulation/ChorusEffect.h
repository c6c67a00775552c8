#pragma once
// The engine's chorus: the stereo input, summed with feedback into one long delay line, is read by
// voices whose delays triangle LFOs sweep around a base time (12-tap sinc reads); the voices are
// spread across the stereo field, filtered, set in width and mixed with the dry input.

#include <cstdint>

#include "basic_blocks/dsp/OnePoleSmoother.h"
#include "dsp/effects/EffectBiquad.h"
#include "dsp/effects/SlotTableEffect.h"
#include "effects/BlockRamp.h"

template <int v>
class ChorusEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_chorus4, "Chorus", "Chorus"};
    static constexpr int voices = v;
    static constexpr int lineLength = 1 << 18;  // a power of two: positions wrap with a mask
    static constexpr int lineMask = lineLength - 1;
    static constexpr int taps = 12;     // also the guard after the line, so reads never wrap
    static constexpr int minDelay = 8;  // one block: every read lies in earlier blocks
    static constexpr int maxDelay = lineLength - 13;

    enum Param { Time, Rate, Depth, Feedback, LowCut, HighCut, Mix, Width };

    ChorusEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "chorus"; }
    void init() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;
    void suspend() override { init(); }
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;

    /** The per-block controls; at init they come from the slot's stored values and jump. */
    void setvars(bool init);

    vlk::effects::core::BlockRamp feedback_ramp;
    vlk::effects::core::BlockRamp mix_ramp;
    vlk::effects::core::BlockRamp width_ramp;
    alignas(16) float voice_pan_left[v][4];
    alignas(16) float voice_pan_right[v][4];
    alignas(16) float delay_buffer[lineLength + taps];
    vlk::basic_blocks::dsp::OnePoleSmoother<float> delay_time[v];  // samples
    int32_t write_pos;
    EffectBiquad high_cut_filter;
    EffectBiquad low_cut_filter;
    double lfo_phase[v];

  private:
    float value(int i, bool fromSlot) const;
};

extern template class ChorusEffect<4>;
