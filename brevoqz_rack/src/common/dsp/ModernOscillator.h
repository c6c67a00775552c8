#pragma once
// Oscillator type 8: sawtooth, variable pulse and a third wave (triangle, square or sine) of one
// phase, made by third-order differentiated polynomial waveforms in double precision, with hard
// sync, unison, drift, phase modulation and a sub-octave mode for the third wave.
#include "Oscillator.h"
#include "OscillatorUtilities.h"
#include "PatchStorageTypes.h"

class ModernOscillator : public Oscillator {
  public:
    enum Params {
        mo_saw_mix = 0,
        mo_pulse_mix,
        mo_tri_mix,
        mo_pulse_width,
        mo_sync,
        mo_unison_detune,
        mo_unison_voices
    };
    enum mo_multitypes { momt_triangle = 0, momt_square = 1, momt_sine = 2 };
    // Deform bits of the third-wave parameter beside the wave in bits 0..3.
    static constexpr int sub_flag = 0x400;
    static constexpr int sub_skips_sync_flag = 0x800;
    static constexpr int max_unison = 16;

    ModernOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values);

    void init(float pitch, bool is_display = false, bool random_drift_start = true) override;
    void init_ctrltypes(int, int) override { init_ctrltypes(); }
    void init_ctrltypes() override;
    void init_default_values() override;
    void process_block(float pitch, float drift = 0.f, bool stereo = false, bool FM = false,
                       float FMdepth = 0.f) override;

    template <int Shape, bool Sub, bool FM>
    void process_sblk(float pitch, float drift, bool stereo, float FMdepth);

    using Smoother = OnePoleSmoother<double>;
    uint8_t cached_shape{0};
    Smoother saw_level, third_level, pulse_level, pulse_width, sync_amount;
    Smoother voice_increment[max_unison], voice_sync_increment[max_unison];
    Smoother sub_increment, sub_sync_increment, phase_mod_depth;
    Brevo::Oscillator::CharacterFilter<double> character_filter;
    int voice_count{1};
    double master_phase[max_unison]{}, slave_phase[max_unison]{}, last_output[max_unison]{};
    double sync_blend[max_unison]{}, sync_hold[max_unison]{};
    double sub_master_phase{0}, sub_slave_phase{0};
    bool sync_toggle[max_unison]{};
    double detune_offset[max_unison]{};
    double pan_left[max_unison]{}, pan_right[max_unison]{};
    Brevo::Oscillator::DriftLFO<> drift_sources[max_unison];
    int cached_flags{-1};

  private:
    /** What a block's settings switch on or off for every sample of it. */
    struct BlockSwitches {
        bool synced = false;
        bool subIgnoresSync = false;
        bool pulse = false;
        bool third = false;
    };
    /** Sets the block's smoothed targets (increments, levels, width, FM depth). */
    template <bool Sub>
    BlockSwitches setBlockTargets(float pitch, float drift, float FMdepth);
    /** One sample of voice v, advancing its phases and hard sync. */
    template <int Shape, bool FM>
    double renderVoice(int v, int k, const BlockSwitches& on);
    /** One sample of the sub-oscillator, advancing its phases. */
    template <int Shape, bool FM>
    double renderSub(int k, bool subIgnoresSync);
    // Runs the instance of the block's wave, sub-oscillator mode and phase modulation.
    template <int Shape>
    void dispatch(int shape, bool sub, bool pm, float pitch, float drift, bool stereo, float FMdepth) {
        if constexpr (Shape <= momt_sine) {
            if (shape != Shape) return dispatch<Shape + 1>(shape, sub, pm, pitch, drift, stereo, FMdepth);
            if (sub)
                pm ? process_sblk<Shape, true, true>(pitch, drift, stereo, FMdepth)
                   : process_sblk<Shape, true, false>(pitch, drift, stereo, FMdepth);
            else
                pm ? process_sblk<Shape, false, true>(pitch, drift, stereo, FMdepth)
                   : process_sblk<Shape, false, false>(pitch, drift, stereo, FMdepth);
        }
    }
    float value(int i) const { return paramValues[slotStorage->param[i].id].f; }
    // Frequency in Hz of a note under the active tuning.
    double frequency(double note) const;
};

extern const char mo_multitype_names[3][16];

// Names the third-wave parameter after the selected wave, with " Sub" in the sub-octave mode.
struct ModernTriName : public ParameterDynamicNameFunction {
    const char* getName(const Parameter* p) const override;
};
extern ModernTriName dpwTriName;
