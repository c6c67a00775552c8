#pragma once
// Oscillator type 2: plays the slot's wavetable one table sample per step. Every step edge is a
// band-limited impulse whose height is the change of level; the leaky integrator rebuilds the
// stepped, band-limited wave. Morph crossfades frames; skew, saturation and formant shape the read.
#include "AbstractBlitOscillator.h"

class WavetableOscillator : public AbstractBlitOscillator {
  public:
    enum Params {
        wt_morph = 0,
        wt_skewv,
        wt_saturate,
        wt_formant,
        wt_skewh,
        wt_unison_detune,
        wt_unison_voices
    };

    WavetableOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values);

    void init(float pitch, bool is_display = false, bool random_drift_start = true) override;
    void init_ctrltypes() override;
    void init_default_values() override;
    void process_block(float pitch, float drift = 0.f, bool stereo = false, bool FM = false,
                       float FMdepth = 0.f) override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;

    // The mip level for a step length of w output samples per table sample and N samples per frame.
    static int mipLevelFor(float w, int N);

    OscillatorBlockRamp leak_ramp;
    float last_value[max_unison]{};
    int mip_level[max_unison]{};
    OnePoleSmoother<float> l_hskew, l_vskew, l_clip, l_shape;
    float formant_now{0}, formant_latched{0};
    float pitch{60};
    float frame_fraction{0}, frame_fraction_previous{0};
    float skew_h_latched{0};
    int frame_index{0};
    int fm_sample{0};
    int discrete_frames{0};
    float fm_rate_inverse{1};
    int one_shot_plays{0};
    int id_morph{0}, id_skewv{0}, id_saturate{0}, id_formant{0}, id_skewh{0}, id_detune{0};

  private:
    // Places voice's edges while its phase stays below `until`.
    template <bool FM>
    void convolute(int voice, bool stereo, float until);
    // Period of voice v in base cycles for this block (unison detune and drift).
    float voiceRatio(int v) const;
    float voice_ratio[max_unison]{};
    float unity_formant{1};
    void setTargets();
    float leakCoefficient() const;
    // Pair index and fraction of a morph position.
    void framePosition(float morph, int& index, float& fraction) const;
    float value(int id) const { return paramValues[id].f; }
    bool oneShot() const { return slotStorage->wavetable.flags & wtf_is_sample; }
};
