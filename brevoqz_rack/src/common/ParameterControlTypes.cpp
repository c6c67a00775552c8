// Parameter::set_type: the range, default and display constants of every control type, one
// function per family of types.

#include <climits>
#include <cmath>
#include <cstdio>

#include "Parameter.h"
#include "dsp/OscillatorChoiceNames.h"
#include "dsp/effects/EffectChoiceNames.h"

namespace {
class TypeRow {
  public:
    explicit TypeRow(Parameter& p) : p(p) {}

    TypeRow& floats(float mn, float mx, float def) {
        p.valtype = valtype_float;
        p.min_value.f = mn;
        p.max_value.f = mx;
        p.default_value.f = def;
        return *this;
    }
    TypeRow& ints(int mn, int mx, int def) {
        p.valtype = valtype_int;
        p.min_value.i = mn;
        p.max_value.i = mx;
        p.default_value.i = def;
        return *this;
    }
    TypeRow& boolean() {
        p.valtype = valtype_bool;
        p.min_value.i = 0;
        p.max_value.i = 1;
        p.default_value.i = 0;
        return *this;
    }
    TypeRow& kind(uint8_t k, const char* unit = "") {
        p.display_kind = k;
        std::snprintf(p.display_info.unit, sizeof(p.display_info.unit), "%s", unit);
        return *this;
    }
    TypeRow& linear(const char* unit = "", float scale = 1.f) {
        kind(Parameter::display_linear, unit);
        p.display_info.scale = scale;
        return *this;
    }
    TypeRow& percent() { return linear("%", 100.f); }
    TypeRow& exponential(const char* unit, float base = 1.f, float exponentScale = 1.f) {
        kind(Parameter::display_exponential, unit);
        p.display_info.base = base;
        p.display_info.exponent_scale = exponentScale;
        return *this;
    }
    TypeRow& frequency(float base = 440.f) {
        exponential("Hz", base, 1.f / 12.f);
        p.display_info.flags |= ParameterDisplayInfo::typedModulationDepth;
        noteEntry();
        return *this;
    }
    TypeRow& noteEntry() {
        p.display_info.note_entry = true;
        p.display_info.note_entry_limit = 880.f * std::pow(2.f, p.max_value.f / 12.f);
        return *this;
    }
    TypeRow& seconds(uint64_t flags = 0x208) {
        exponential("s");
        p.display_info.flags = flags;
        return *this;
    }
    TypeRow& rate(float editRate) {
        exponential("Hz");
        p.display_info.decimals = 3;
        p.display_info.note_entry_limit = 4096.f;
        // A synced rate shows the note length of one period.
        p.display_info.rate_sign = -1.f;
        p.edit_rate = editRate;
        return *this;
    }
    TypeRow& flags(uint64_t f) {
        p.display_info.flags = f;
        return *this;
    }
    TypeRow& extendFactor(float f) {
        p.display_info.extend_factor = f;
        return *this;
    }
    TypeRow& absoluteIn(const char* unit, float factor) {
        std::snprintf(p.display_info.absolute_unit, sizeof(p.display_info.absolute_unit), "%s", unit);
        p.display_info.absolute_factor = factor;
        return *this;
    }
    TypeRow& labels(const char* minLabel, const char* maxLabel, const char* defaultLabel = "") {
        std::snprintf(p.display_info.min_label, sizeof(p.display_info.min_label), "%s", minLabel);
        std::snprintf(p.display_info.max_label, sizeof(p.display_info.max_label), "%s", maxLabel);
        std::snprintf(p.display_info.default_label, sizeof(p.display_info.default_label), "%s", defaultLabel);
        return *this;
    }
    TypeRow& decimals(int d) {
        p.display_info.decimals = d;
        return *this;
    }
    TypeRow& scale(float s) {
        p.display_info.scale = s;
        return *this;
    }
    TypeRow& editRate(float r) {
        p.edit_rate = r;
        return *this;
    }

  private:
    Parameter& p;
};

// Unit and bipolar amounts: percentages, balances and pans.
bool amountTypes(TypeRow& row, int t) {
    switch (t) {
        case ctl_percent:
        case ctl_percent_deactivatable:
        case ctl_percent_with_deform:
        case ctl_percent_extendable_deform:
        case ctl_percent_extendable:
        case ctl_percent_extendable_fixed_default:
        case ctl_alias_threshold:
        case ctl_morph:
        case ctl_rotary_drive:
        case ctl_osc_drift:
        case ctl_alias_mask:
        case ctl_tape_drive:
        case ctl_lfo_phase:
            row.floats(0.f, 1.f, 0.f).percent();
            return true;
        case ctl_percent_bipolar:
        case ctl_percent_bipolar_deactivatable:
        case ctl_percent_bipolar_with_deform:
        case ctl_noise_color:
        case ctl_lfo_deform:
        case ctl_percent_bipolar_named:
            row.floats(-1.f, 1.f, 0.f).percent();
            return true;
        case ctl_feedback_bipolar:
        case ctl_sine_feedback:
            row.floats(-1.f, 1.f, 0.f).percent().extendFactor(4.f);
            return true;
        case ctl_fm_feedback:
            row.floats(0.f, 1.f, 0.f).percent().extendFactor(4.f);
            return true;
        case ctl_stereo_balance:
            row.floats(-1.f, 1.f, 0.f)
                .percent()
                .flags(0x7)
                .labels("-100.00 % (Left)", "100.00 % (Right)", "0.00 % (Stereo)");
            return true;
        case ctl_string_balance:
            row.floats(-1.f, 1.f, 0.f)
                .percent()
                .flags(0x7)
                .labels("-100.00 % (String 1)", "100.00 % (String 2)", "0.00 % (Strings 1+2)");
            return true;
        case ctl_pan:
            row.floats(-1.f, 1.f, 0.f)
                .percent()
                .flags(0x7)
                .labels("-100.00 % (Left)", "100.00 % (Right)", "0.00 % (Center)");
            return true;
        case ctl_percent_bipolar_dynamic:
        case ctl_percent_bipolar_dynamic_extendable:
            row.floats(-1.f, 1.f, 0.f).percent().flags(ParameterDisplayInfo::unipolarUnlessBipolar);
            return true;
        default:
            return false;
    }
}

// Pitches and ratios.
bool pitchTypes(TypeRow& row, int t) {
    switch (t) {
        case ctl_octave:
            row.ints(-3, 3, 0);
            return true;
        case ctl_pitch_semitones:
            row.floats(-7.f, 7.f, 0.f).linear().flags(0xA0).extendFactor(12.f).editRate(0.5f);
            return true;
        case ctl_osc_pitch:
            row.floats(-7.f, 7.f, 0.f)
                .linear()
                .flags(0xA0)
                .absoluteIn("Hz", 10.f)
                .extendFactor(12.f)
                .editRate(0.5f);
            return true;
        case ctl_pitch_semitones_wide:
        case ctl_pitch_semitones_wide_extendable:
            row.floats(-60.f, 60.f, 0.f).linear().flags(0xA0);
            return true;
        case ctl_fm_ratio:
            row.floats(0.f, 32.f, 1.f).editRate(0.5f);
            return true;
        case ctl_fm_ratio_int:
            row.ints(1, 32, 1);
            return true;
        case ctl_pitchbend_range:
            row.ints(0, 24, 2).flags(ParameterDisplayInfo::semitonesOrKeys);
            return true;
        case ctl_sync_pitch:
            row.floats(0.f, 60.f, 0.f).linear().flags(0xA0);
            return true;
        default:
            return false;
    }
}

// Levels: amplitudes and decibels.
bool levelTypes(TypeRow& row, int t) {
    switch (t) {
        case ctl_amplitude:
        case ctl_amplitude_deactivatable:
        case ctl_amplitude_ringmod:
            row.floats(0.f, 1.f, 1.f).kind(Parameter::display_decibel, "dB");
            return true;
        case ctl_send_level:
            row.floats(0.f, 1.5874f, 0.f).kind(Parameter::display_decibel, "dB");
            return true;
        case ctl_reverb_shape:
        case ctl_resonator_mode:
        case ctl_tarrow_mode:
            row.ints(0, 3, t == ctl_reverb_shape ? 0 : 1);
            return true;
        case ctl_decibel:
        case ctl_decibel_extendable:
        case ctl_decibel_deactivatable:
            row.floats(-48.f, 48.f, 0.f).linear("dB").extendFactor(3.f);
            return true;
        case ctl_decibel_narrow:
        case ctl_decibel_narrow_deactivatable:
        case ctl_decibel_narrow_ext3_deform:
            row.floats(-24.f, 24.f, 0.f).linear("dB").extendFactor(3.f);
            return true;
        case ctl_decibel_narrow_ext5:
            row.floats(-24.f, 24.f, 0.f).linear("dB").extendFactor(5.f);
            return true;
        case ctl_decibel_narrow_ext2:
            row.floats(-24.f, 24.f, 0.f).linear("dB").extendFactor(2.f);
            return true;
        case ctl_decibel_extra_narrow:
        case ctl_decibel_extra_narrow_deactivatable:
            row.floats(-12.f, 12.f, 0.f).linear("dB").extendFactor(3.f);
            return true;
        case ctl_decibel_attenuation:
        case ctl_global_volume:
            row.floats(-48.f, 0.f, 0.f).linear("dB").extendFactor(3.f);
            return true;
        case ctl_decibel_attenuation_large:
            row.floats(-96.f, 0.f, 0.f).linear("dB").extendFactor(3.f);
            return true;
        case ctl_decibel_minus48_plus12:
            row.floats(-48.f, 12.f, 0.f).linear("dB").extendFactor(3.f);
            return true;
        case ctl_decibel_minus48_plus24:
            row.floats(-48.f, 24.f, 0.f).linear("dB").extendFactor(3.f);
            return true;
        default:
            return false;
    }
}

// Frequencies, frequency offsets and bandwidths.
bool frequencyTypes(TypeRow& row, int t) {
    switch (t) {
        case ctl_freq_audible:
        case ctl_freq_audible_deactivatable:
        case ctl_freq_audible_extendable:
            row.floats(-60.f, 70.f, 3.f).frequency();
            return true;
        case ctl_freq_audible_deactivatable_low:
            row.floats(-60.f, 70.f, -60.f).frequency();
            return true;
        case ctl_freq_audible_deactivatable_high:
            row.floats(-60.f, 70.f, 70.f).frequency();
            return true;
        case ctl_freq_audible_very_low:
            row.floats(-117.376f, 70.f, 3.f).frequency();
            return true;
        case ctl_freq_middle_c:
            row.floats(-60.f, 70.f, 3.f).frequency(261.626f);
            return true;
        case ctl_envmod_bipolar:
            row.floats(-96.f, 96.f, 0.f).linear().flags(ParameterDisplayInfo::semitonesOrKeys).editRate(0.5f);
            return true;
        case ctl_freq_highpass:
            row.floats(-72.f, 15.f, -72.f).frequency();
            return true;
        case ctl_freq_shift:
            row.floats(-10.f, 10.f, 0.f).linear("Hz", 10.f).extendFactor(100.f);
            return true;
        case ctl_freq_offset:
            row.floats(-10.f, 10.f, 0.f).linear("Hz").extendFactor(100.f);
            return true;
        case ctl_freq_vocoder_low:
            row.floats(-36.f, 36.f, -3.f).frequency();
            return true;
        case ctl_freq_vocoder_high:
            row.floats(0.f, 60.f, 49.f).frequency();
            return true;
        case ctl_bandwidth:
            row.floats(0.f, 5.f, 1.f).linear("octaves");
            return true;
        default:
            return false;
    }
}

// Times, rates and the modulators' own choices.
bool timeTypes(TypeRow& row, int t) {
    switch (t) {
        case ctl_envtime:
        case ctl_envtime_deformable:
        case ctl_envtime_deactivatable:
        case ctl_delay_time:
            row.floats(-8.f, 5.f, 0.f).seconds();
            return true;
        case ctl_envtime_with_forever:
            row.floats(-8.f, 5.f, 0.f).seconds(0x20A).labels("", "Forever");
            return true;
        case ctl_env_shape:
        case ctl_env_attack_shape:
            row.ints(0, 2, 0);
            return true;
        case ctl_env_mode:
        case ctl_scene_select:
        case ctl_sine_behavior:
        case ctl_tarrow_switch:
        case ctl_int_toggle:
            row.ints(0, 1, 0);
            return true;
        case ctl_time_short:
        case ctl_chorus_time:
            row.floats(-11.f, -3.f, -6.f).seconds();
            return true;
        case ctl_reverb_time:
            row.floats(-4.f, 6.f, 1.f).seconds();
            return true;
        case ctl_reverb_predelay:
            row.floats(-8.f, 1.f, -2.f).seconds();
            return true;
        case ctl_portamento_time:
            row.floats(-8.f, 2.f, -8.f).seconds();
            return true;
        case ctl_lfo_rate:
        case ctl_lfo_rate_deactivatable:
            row.floats(-7.f, 9.f, 0.f).rate(0.33f);
            return true;
        case ctl_ensemble_lfo_rate:
            row.floats(-6.64386f, 4.32193f, 0.f).rate(0.5f);
            return true;
        case ctl_lfo_shape:
            row.ints(0, 9, 0);
            return true;
        case ctl_lfo_trigger_mode:
        case ctl_scene_mode:
            row.ints(0, t == ctl_lfo_trigger_mode ? 2 : 3, 0);
            return true;
        default:
            return false;
    }
}

// Selectors, switches and counts.
bool choiceTypes(TypeRow& row, int t) {
    switch (t) {
        case ctl_detune_cents:
            row.floats(0.f, 2.f, 0.f).linear("cents", 100.f).extendFactor(6.f);
            return true;
        case ctl_osc_type:
            row.ints(0, 11, 0);
            return true;
        case ctl_fx_type:
            row.ints(0, 29, 0);
            return true;
        case ctl_fx_bypass_mode:
        case ctl_fm_routing:
        case ctl_flanger_mode:
        case ctl_vocoder_input:
        case ctl_granular_mode:
        case ctl_granular_quality:
            row.ints(0, 3, 0);
            return true;
        case ctl_filter_config:
        case ctl_distortion_model:
            row.ints(0, 7, 0);
            return true;
        case ctl_filter_type:
            row.ints(0, 33, 0);
            return true;
        case ctl_filter_subtype:
            row.ints(0, 15, 0);
            return true;
        case ctl_waveshaper_type:
            row.ints(0, 42, 0);
            return true;
        case ctl_window_shape:
            row.ints(0, 8, 0);
            return true;
        case ctl_unison_voices:
            row.ints(1, 16, 1);
            return true;
        case ctl_unison_detune:
            row.floats(0.f, 1.f, 0.1f)
                .linear("cents", 100.f)
                .flags(ParameterDisplayInfo::ratiosAndTones)
                .absoluteIn("Hz", 0.16f)
                .extendFactor(12.f);
            return true;
        case ctl_string_detune:
            row.floats(-1.f, 1.f, 0.f).linear("cents", 100.f).absoluteIn("Hz", 0.16f).extendFactor(12.f);
            return true;
        case ctl_play_mode:
            row.ints(0, 5, 0);
            return true;
        case ctl_polyphony_limit:
            row.ints(2, 64, 16);
            return true;
        case ctl_midi_key:
        case ctl_split_point:
            row.ints(0, 127, 60);
            return true;
        case ctl_bool:
        case ctl_bool_relative:
        case ctl_bool_link_resonance:
        case ctl_bool_keytrack:
        case ctl_bool_retrigger:
        case ctl_bool_unipolar:
        case ctl_bool_mute:
        case ctl_bool_solo:
            row.boolean();
            return true;
        case ctl_osc_route:
            row.ints(0, 2, 1);
            return true;
        case ctl_angle_degrees:
            row.floats(0.f, 120.f, 90.f).linear("º");
            return true;
        case ctl_character:
            row.ints(0, 2, 1);
            return true;
        case ctl_sine_shape:
            row.ints(0, 27, 0);
            return true;
        case ctl_ringmod_shape:
            row.ints(0, 28, 0);
            return true;
        case ctl_vocoder_bands:
            row.ints(4, 20, 20);
            return true;
        default:
            return false;
    }
}

// The effects' own control types.
bool effectTypes(TypeRow& row, int t) {
    switch (t) {
        case ctl_flanger_pitch:
            row.floats(0.f, 127.f, 60.f).linear().flags(ParameterDisplayInfo::semitonesOrKeys);
            return true;
        case ctl_fx_lfo_wave:
            row.ints(0, 5, 0);
            return true;
        case ctl_flanger_voices:
            row.floats(1.f, 4.f, 4.f).linear("Voices");
            return true;
        case ctl_flanger_spacing:
            row.floats(0.f, 12.f, 0.f)
                .linear()
                .flags(ParameterDisplayInfo::semitonesOrKeys)
                .extendFactor(12.f);
            return true;
        case ctl_rotor_rate:
            row.floats(0.f, 2.f, 0.f).percent();
            return true;
        case ctl_phaser_stages:
            row.ints(1, 16, 4);
            return true;
        case ctl_lfo_amplitude:
            row.floats(0.f, 1.f, 1.f).percent();
            return true;
        case ctl_ventoria_fx:
            row.ints(0, 10, 0);
            return true;
        case ctl_ventoria_param:
        case ctl_ventoria_param_bipolar:
            row.floats(0.f, 1.f, 0.f).kind(Parameter::display_external).decimals(3);
            return true;
        case ctl_ventoria_param_int:
            row.ints(0, 1, 0).kind(Parameter::display_external).decimals(3);
            return true;
        case ctl_unit_interval:
            row.floats(0.f, 1.f, 0.5f);
            return true;
        case ctl_resonator_freq_low:
            row.floats(-34.4936f, -6.6305f, -18.6305f).frequency();
            return true;
        case ctl_resonator_freq_mid:
            row.floats(-6.6305f, 21.2327f, 8.03822f).frequency();
            return true;
        case ctl_resonator_freq_high:
            row.floats(21.2327f, 49.0958f, 35.9013f).frequency();
            return true;
        case ctl_resonance_extendable:
            row.floats(0.f, 1.f, 0.75f).percent();
            return true;
        case ctl_compressor_ratio:
            row.floats(1.f, 20.f, 10.f);
            return true;
        case ctl_granular_pitch:
            row.floats(-48.f, 48.f, 0.f).linear().flags(0xA0);
            return true;
        case ctl_off_on:
            row.floats(0.f, 1.f, 0.f).kind(Parameter::display_none, "%").labels("Off", "On");
            row.scale(100.f);
            return true;
        case ctl_dynamics_attack:
            row.floats(0.f, 1.f, 0.5f).exponential("ms", 1.f, 6.64386f);
            return true;
        case ctl_dynamics_release:
            row.floats(0.f, 1.f, 0.5f).exponential("ms", 10.f, 6.64386f);
            return true;
        case ctl_ringmod_frequency:
            row.floats(0.f, 127.f, 60.f).frequency(8.1758f);
            return true;
        default:
            return false;
    }
}

// The later oscillators' and effects' types: exciters, engines, ensemble, tape, mid-side, spring.
bool laterEngineTypes(TypeRow& row, int t) {
    switch (t) {
        case ctl_string_exciter:
            row.ints(0, stringosc_excitations_count() - 1, 0);
            return true;
        case ctl_korrel_engine:
            row.ints(0, 15, 0);
            return true;
        case ctl_ensemble_stages:
            row.ints(0, ensemble_stage_count() - 1, 0);
            return true;
        case ctl_ensemble_clock_rate:
            row.floats(1.5f, 100.f, 40.f).linear("kHz");
            return true;
        case ctl_alias_wave:
            row.ints(0, alias_waves_count() - 1, 0);
            return true;
        case ctl_bitcrush_bits:
            row.floats(1.f, 8.f, 8.f).linear("bits");
            return true;
        case ctl_tape_micrometers:
            row.floats(0.f, 500.f, 50.f).linear("μm");
            return true;
        case ctl_tape_speed:
            row.floats(1.f, 50.f, 30.f).linear("ips");
            return true;
        case ctl_midside_matrix:
            row.ints(0, 2, 0);
            return true;
        case ctl_spring_decay:
            row.floats(0.f, 1.f, 0.5f)
                .exponential("s", 0.5f, 3.16993f)
                .flags(ParameterDisplayInfo::millisecondsBelowOne);
            return true;
        default:
            return false;
    }
}
}  // namespace

void Parameter::set_type(int t) {
    edit_rate = 1.f;
    row_offset = 0;
    ctrltype = t;
    type_flag = false;
    user_data = nullptr;
    dynamic_name = nullptr;
    dynamic_deactivation = nullptr;
    dynamic_bipolar = nullptr;
    metadata.reset();

    display_kind = display_none;
    display_info = ParameterDisplayInfo{};

    TypeRow row(*this);
    if (amountTypes(row, t) || pitchTypes(row, t) || levelTypes(row, t) || frequencyTypes(row, t) ||
        timeTypes(row, t) || choiceTypes(row, t) || effectTypes(row, t) || laterEngineTypes(row, t))
        return;
    // Control type 0 and any number outside the table: an unnamed full-range integer.
    std::snprintf(display_name, sizeof(display_name), "-");
    row.ints(INT_MIN, INT_MAX, 0);
}
