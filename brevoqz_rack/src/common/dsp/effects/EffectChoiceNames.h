#pragma once

#include <array>
#include <string>

// Effect type numbers 0..29 are stored in patches and presets; both name tables are indexed by them.
constexpr int n_fx_types = 30;
enum fx_type : int {
    fxt_off = 0,
    fxt_delay = 1,
    fxt_reverb = 2,
    fxt_phaser = 3,
    fxt_rotaryspeaker = 4,
    fxt_distortion = 5,
    fxt_eq = 6,
    fxt_freqshift = 7,
    fxt_conditioner = 8,
    fxt_chorus4 = 9,
    fxt_vocoder = 10,
    fxt_reverb2 = 11,
    fxt_flanger = 12,
    fxt_ringmod = 13,
    fxt_ventoria = 14,
    fxt_dravik = 15,
    fxt_geq11 = 16,
    fxt_resonator = 17,
    fxt_kest = 18,
    fxt_exciter = 19,
    fxt_ensemble = 20,
    fxt_plurator = 21,
    fxt_fogwen = 22,
    fxt_tape = 23,
    fxt_bramblor = 24,
    fxt_waveshaper = 25,
    fxt_mstool = 26,
    fxt_spring_reverb = 27,
    fxt_tarrow = 28,
    fxt_audio_input = 29,
};
static_assert(fxt_audio_input + 1 == n_fx_types);
// Display names: the FX modules' titles and module names. Read from each effect's typeFacts.
extern const std::array<const char*, n_fx_types> fx_type_names;
// Short names: effect-preset folders and the parameter display of the type selector.
extern const std::array<const char*, n_fx_types> fx_type_shortnames;

// Delay types of the Ensemble effect.
int ensemble_stage_count();
std::string ensemble_stage_name(int i);

// The waveshaper types offered by the distortion models, index = distortion model 0..7.
extern const int FXWaveShapers[8];
