#pragma once
// Rotary Speaker (effect type 4): the mono sum, optionally driven, split at 800 Hz; the upper band
// swings past two microphones in a horn (Doppler delay and level per microphone), the lower band
// fades between two low-passed tones as the rotor turns; then width and mix.

#include <cstdint>

#include "basic_blocks/dsp/OnePoleSmoother.h"
#include "dsp/OscillatorUtilities.h"
#include "dsp/effects/EffectBiquad.h"
#include "dsp/effects/SlotTableEffect.h"
#include "dsp/effects/ValueRamp.h"
#include "effects/BlockRamp.h"
#include "waveshapers/QuadWaveshaper.h"

class RotarySpeakerEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_rotaryspeaker, "Rotary Speaker", "Rotary"};
    enum Param { HornRate, Doppler, Tremolo, RotorRate, Drive, Model, Width, Mix };
    using Biquad = EffectBiquad;

    static constexpr int ring_size = 1 << 18;
    static constexpr int ring_mask = ring_size - 1;

    /** A drive model: its waveshaper, output gain, threshold and slope, and whether the drive is
     * squared before the threshold. */
    struct DriveModel {
        vlk::waveshapers::WaveshaperType shape;
        float gain, threshold, slope;
        bool squared;
    };
    /** The model of a "Model" value; values outside 0..7 take the soft row. */
    static const DriveModel& drive_model(int model);

    RotarySpeakerEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "rotary"; }
    void init() override;
    void suspend() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    int get_ringout_decay() override { return 8192; }
    void process(float* dataL, float* dataR) override;
    void process_only_control() override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;
    void setvars(bool init);

    vlk::effects::core::BlockRamp width_ramp, mix_ramp;
    vlk::waveshapers::QuadWaveshaperState shaper_state;
    float delay_buffer[ring_size]{};
    int32_t write_position{0};
    Biquad crossover_filter, low_band_filter;
    QuadratureOscillator horn;   // direction (r, i) from (0, -1); c, s: the turn per block
    QuadratureOscillator rotor;  // the same, turning per sample
    ValueRamp left_delay, right_delay, left_level, right_level;
    vlk::basic_blocks::dsp::OnePoleSmoother<float> drive_smoother;

  private:
    float value(Param p) const { return *param_float[p]; }
    /** Horn frequency in Hz, tempo-synced when the parameter says so. */
    float horn_hz() const;
    void clear_audio();
};
