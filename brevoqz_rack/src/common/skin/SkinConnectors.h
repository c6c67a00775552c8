#pragma once

#include "Skin.h"

// One connector per interface element of the engine's skin.
namespace Brevo::Skin {
namespace Global {
extern Connector active_scene, scene_mode, fx_disable, fx_bypass, character, master_volume, fx1_return,
    fx2_return, fx3_return, fx4_return;
}
namespace Scene {
extern Connector polylimit, splitpoint, pbrange_dn, pbrange_up, playmode, drift, noise_color, fmrouting,
    fmdepth, octave, pitch, portatime, keytrack_root, scene_output_panel, volume, pan, width, send_fx_1,
    send_fx_2, send_fx_3, send_fx_4, vel_sensitivity, gain;
}
namespace Osc {
extern Connector osc_select, osc_display, keytrack, retrigger, octave, osc_type, osc_param_panel, pitch,
    param_1, param_2, param_3, param_4, param_5, param_6, param_7;
}
namespace Mixer {
extern Connector mixer_panel, mute_o1, mute_o2, mute_o3, mute_ring12, mute_ring23, mute_noise, solo_o1,
    solo_o2, solo_o3, solo_ring12, solo_ring23, solo_noise, route_o1, route_o2, route_o3, route_ring12,
    route_ring23, route_noise, level_o1, level_o2, level_o3, level_ring12, level_ring23, level_noise,
    level_prefiltergain;
}
namespace Filter {
extern Connector config, feedback, type_1, subtype_1, cutoff_1, resonance_1, balance, type_2, subtype_2,
    cutoff_2, resonance_2, f2_offset_mode, f2_link_resonance, keytrack_1, keytrack_2, envmod_1, envmod_2,
    waveshaper_drive, waveshaper_type, waveshaper_jog, waveshaper_analyze, filter_analyze, highpass;
}
namespace FEG {
extern Connector feg_panel, mode, attack_shape, decay_shape, release_shape, attack, decay, sustain, release;
}
namespace AEG {
extern Connector aeg_panel, mode, attack_shape, decay_shape, release_shape, attack, decay, sustain, release;
}
namespace FX {
extern Connector fx_selector, fx_type, fx_preset, fx_jog, fx_param_panel, param_1, param_2, param_3, param_4,
    param_5, param_6, param_7, param_8, param_9, param_10, param_11, param_12;
}
namespace LFO {
extern Connector lfo_title_label, lfo_presets, lfo_main_panel, rate, phase, deform, amplitude, trigger_mode,
    unipolar, shape, mseg_editor, lfo_eg_panel, delay, attack, hold, decay, sustain, release;
}
namespace OtherControls {
extern Connector brevo_menu, patch_browser, patch_category_jog, patch_jog, action_undo, action_redo,
    patch_save, status_panel, status_mpe, status_tune, status_zoom, vu_meter, mseg_editor, formula_editor,
    tuning_editor, mod_list, filter_analysis, oscilloscope, ws_analysis, save_patch_dialog, modulation_panel;
}
}  // namespace Brevo::Skin
