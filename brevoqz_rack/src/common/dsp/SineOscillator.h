#pragma once
// Oscillator type 1, and the engine's fallback type: up to 16 unison voices of a sine, bent by one
// of 28 wave shapes, with feedback, FM, pan spread, a low and a high cut and the patch's character
// filter. "Behavior" 0 keeps the renderer of old patches (rotating sine pairs, no feedback); any
// other value selects the current one (rational sine and cosine, four voices per vector).
//
// Blocks are 16 samples at twice the host rate. Phases and phase steps are double precision, the
// per-sample signal single precision.
#include <array>

#include "Oscillator.h"
#include "OscillatorCutFilters.h"
#include "OscillatorUtilities.h"
#include "PatchStorageTypes.h"

class SineOscillator : public Oscillator {
  public:
    enum Params {
        sine_shape = 0,
        sine_feedback,
        sine_behavior,
        sine_lowcut,
        sine_highcut,
        sine_unison_detune,
        sine_unison_voices,
    };
    static constexpr int max_unison = 16;
    static constexpr int block_size = 16;

    // One voice of the legacy renderer without FM: its sine and negated cosine, turned each sample by
    // the block's phase step.
    struct QuadratureVoice {
        float sine{0}, neg_cosine{-1}, step_cos{1}, step_sin{0};
    };

    // The Sine's glides, walks and filters round each multiply-add once.
    using Smoother = OnePoleSmoother<double, StepRounding::Fused>;
    using DriftSource = Brevo::Oscillator::DriftLFO<StepRounding::Fused>;
    using CurrentRenderer = void (SineOscillator::*)(float, float, float);
    using LegacyRenderer = void (SineOscillator::*)(float, float, bool, bool, float);
    // The current renderers of one shape, indexed by 2 stereo + FM.
    struct CurrentRendererRow {
        CurrentRenderer byStereoAndFM[4];
    };

    SineOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values);

    void init(float pitch, bool is_display = false, bool nonzero_drift = true) override;
    void init_ctrltypes() override;
    void init_default_values() override;
    void process_block(float pitch, float drift = 0.f, bool stereo = false, bool FM = false,
                       float fmdepth = 0.f) override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;

    void prepare_unison(int voices);
    // Runs the low and high cut over both output blocks in place.
    void applyFilter();

    template <int Shape, bool Stereo, bool FM>
    void process_block_internal(float pitch, float drift, float fmdepth);
    template <int Shape>
    void process_block_legacy(float pitch, float drift, bool stereo, bool FM, float fmdepth);

    // The value of shape 0..27 for one sine and cosine pair; 0 for any other shape number. The
    // Alias oscillator's table and the ring modulator use it too.
    static float valueFromSinAndCos(float s, float c, int shape);

    QuadratureVoice quadrature[max_unison];
    // Voice phases in -pi..pi: the current renderer and the legacy renderer with FM.
    double phase[max_unison]{};
    DriftSource drift_lfo[max_unison];
    Brevo::Oscillator::CharacterFilter<float, StepRounding::Fused> character_filter;
    float feedback_amount{0};
    float voice_gain[max_unison]{};
    float voice_gain_step{0};
    Smoother fm_depth_lag, feedback_lag;
    // A glide's value and target that its step leaves as they are, bit for bit: a block that finds
    // the glide there does not step it.
    struct GlideRest {
        bool known{false};
        double value{0}, target{0};
    };
    GlideRest fm_depth_rest, feedback_rest;
    int unison_count{0};
    float unison_attenuation{1};
    float detune_step{1};
    float detune_start{0};
    float pan_left[max_unison]{};
    float pan_right[max_unison]{};
    int shape_slot{0};
    int feedback_slot{0};
    int behavior_slot{0};
    int detune_slot{0};
    alignas(16) float prev_value_2[max_unison]{};
    alignas(16) float prev_value_1[max_unison]{};
    bool unison_fade_pending{true};
    OscillatorCutFilters cut;

  private:
    struct DetuneSettings {
        float amount;   // the block's extended "Unison Detune"
        bool absolute;  // an offset in hertz-like units instead of semitones
    };
    DetuneSettings detuneSettings(bool allowAbsolute) const;
    // Advances voice v's drift, then its phase step in radians per oversampled sample (at most pi).
    double nextPhaseStep(int v, float pitch, float drift, const DetuneSettings& detune);
    void writeSilence(bool stereo);
};

// The renderer tables, each filled where its renderers are instantiated: the current renderers of
// shapes 0..13 and 14..27, and the legacy ones.
extern const std::array<SineOscillator::CurrentRendererRow, 14> sine_current_renderers_low;
extern const std::array<SineOscillator::CurrentRendererRow, 14> sine_current_renderers_high;
extern const std::array<SineOscillator::LegacyRenderer, 28> sine_legacy_renderers;
