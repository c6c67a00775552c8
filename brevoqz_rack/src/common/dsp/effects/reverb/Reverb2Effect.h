#pragma once
// Reverb 2 (effect type 11): the mono input through a pre-delay and four diffusing allpasses into a
// ring of four blocks (two allpasses, damping and a modulated delay line each); the outputs are taps
// into the four lines, then width and mix.

#include <cstdint>

#include "dsp/OscillatorUtilities.h"
#include "dsp/effects/SlotTableEffect.h"
#include "dsp/effects/ValueRamp.h"
#include "effects/BlockRamp.h"

class Reverb2Effect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_reverb2, "Reverb 2", "Reverb 2"};
    enum Param {
        PreDelay,
        RoomSize,
        DecayTime,
        Diffusion,
        Buildup,
        Modulation,
        LFDamping,
        HFDamping,
        Width,
        Mix
    };

    static constexpr int ring_size = 1 << 17;
    static constexpr int ring_mask = ring_size - 1;
    static constexpr int predelay_size = 1152000;

    struct Allpass {
        int32_t length{1};
        int32_t position{0};
        float ring[ring_size]{};

        float step(float x, float c) {
            // At or above: Room Size shortens the length between blocks.
            if (++position >= length) position = 0;
            const float d = ring[position];
            const float w = x - c * d;
            ring[position] = w;
            return d + c * w;
        }
    };
    struct DelayLine {
        int32_t length{1};
        int32_t position{0};
        float ring[ring_size]{};
    };

    Reverb2Effect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "reverb2"; }
    void init() override;
    void restartAfterNonFinite() override;
    void suspend() override { init(); }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    int get_ringout_decay() override { return ringout_blocks; }
    void process(float* dataL, float* dataR) override;

    /** Every delay length for the delay scale `scale` (2^Room Size). */
    void calc_size(float scale);

    vlk::effects::core::BlockRamp mix_ramp, width_ramp;
    int32_t ringout_blocks{0};
    Allpass input_allpasses[4];
    Allpass block_allpasses[8];
    float damping_state[8]{};
    DelayLine block_delays[4];
    int32_t predelay_position{0};
    float predelay_buffer[predelay_size]{};
    int32_t tap_time_left[4]{}, tap_time_right[4]{};
    float tap_gain_left[4]{}, tap_gain_right[4]{};
    float loop_feedback{0.f};
    ValueRamp loop_gain_glide, diffusion_glide, buildup_glide, hf_damping_glide, lf_damping_glide,
        modulation_glide;
    QuadratureOscillator lfo;  // (r, i) starts at (0, -1)
    float last_decay_time{0.f};
    bool ringout_known{false};

  private:
    float value(Param p) const { return *param_float[p]; }
    /** 0.7 times the slot, the allpasses' coefficient, held below 1 in magnitude (NaN as 0): an
     *  allpass is stable while its coefficient is, so only Diffusion and Buildup modulated past
     *  1/0.7 either way are held, at the largest magnitude below 1. */
    float allpassCoefficient(Param p) const;
    /** Silence in every line, filter and the loop, so a non-finite sample that got in is gone. */
    void clear_signal();
    /** Seconds of pre-delay, tempo-synced when the parameter says so. */
    float predelay_seconds() const;
};
