#include "BrevoPatch.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "FormulaModulationHelper.h"
#include "MSEGModulationHelper.h"
#include "PatchDynamicHooks.h"
#include "dsp/Oscillator.h"
#include "dsp/effects/Effect.h"
#include "skin/SkinConnectors.h"

namespace Skin = Brevo::Skin;

const char* const fxslot_shortoscname[n_fx_slots] = {
    "fx/a/1", "fx/a/2", "fx/b/1", "fx/b/2", "fx/send/1", "fx/send/2", "fx/global/1", "fx/global/2",
    "fx/a/3", "fx/a/4", "fx/b/3", "fx/b/4", "fx/send/3", "fx/send/4", "fx/global/3", "fx/global/4"};

namespace {
// Scene-A control-style bit that scene B registers without.
constexpr int sceneAStyleBit = 0x100000;

struct Registrar {
    ParameterIDCounter& ids;
    std::vector<Parameter*>& list;
    int scene{0};
    int indexInScene{0};

    void operator()(Parameter& p, const std::string& name, const std::string& disp, const std::string& path,
                    int ctype, const Skin::Connector& conn, ControlGroup group, int entry, bool mod,
                    int style, bool defaultDeactivated = true) {
        if (scene == 2) style &= ~sceneAStyleBit;
        p.assign(ids.next(), scene == 0 ? 0 : indexInScene, name.c_str(), disp.c_str(), path, ctype, conn,
                 scene, group, entry, mod, style, defaultDeactivated);
        list.push_back(&p);
        if (scene != 0) ++indexInScene;
    }
};

Skin::Connector byId(const std::string& id) {
    return Skin::Connector::connectorByID(id);
}

// The scene's pitch, portamento and its oscillators.
void registerScenePitchAndOscillators(Registrar& reg, BrevoSceneStorage& s, char c) {
    reg(s.octave, "octave", "Octave", fmt::format("{:c}/octave", c), ctl_octave, Skin::Scene::octave,
        group_global, 0, false, 0x400001);
    reg(s.pitch, "pitch", "Pitch", fmt::format("{:c}/pitch", c), ctl_pitch_semitones, Skin::Scene::pitch,
        group_global, 0, true, 0x120000);
    reg(s.portamento, "portamento", "Portamento", fmt::format("{:c}/portamento", c), ctl_portamento_time,
        Skin::Scene::portatime, group_global, 0, true, 0x100000);

    for (int o = 0; o < n_oscs; ++o) {
        auto& osc = s.oscillators[o];
        reg(osc.type, "type", "Type", fmt::format("{:c}/osc/{}/type", c, o + 1), ctl_osc_type,
            Skin::Osc::osc_type, group_osc, o, false, 0x0);
        reg(osc.octave, "octave", "Octave", fmt::format("{:c}/osc/{}/octave", c, o + 1), ctl_octave,
            Skin::Osc::octave, group_osc, o, false, 0x400000);
        reg(osc.pitch, "pitch", "Pitch", fmt::format("{:c}/osc/{}/pitch", c, o + 1), ctl_osc_pitch,
            Skin::Osc::pitch, group_osc, o, true, 0x120000);
        for (int i = 0; i < n_osc_params; ++i) {
            char sn[16];
            std::snprintf(sn, sizeof(sn), "param%i", i);
            reg(osc.param[i], sn, "-", fmt::format("{:c}/osc/{}/param{}", c, o + 1, i + 1), ctl_none,
                byId(fmt::format("osc.param_{}", i + 1)), group_osc, o, true,
                i == n_osc_params - 1 ? 0x0 : 0x100000);
        }
        reg(osc.keytrack, "keytrack", "Keytrack", fmt::format("{:c}/osc/{}/keytrack", c, o + 1),
            ctl_bool_keytrack, Skin::Osc::keytrack, group_osc, o, false, 0x0);
        reg(osc.retrigger, "retrigger", "Retrigger", fmt::format("{:c}/osc/{}/retrigger", c, o + 1),
            ctl_bool_retrigger, Skin::Osc::retrigger, group_osc, o, false, 0x0);
    }
}

// Play mode, FM, drift, noise colour, keytrack root, volume, pan, width and sends.
void registerSceneVoice(Registrar& reg, BrevoSceneStorage& s, char c) {
    reg(s.polymode, "polymode", "Play Mode", fmt::format("{:c}/play_mode", c), ctl_play_mode,
        Skin::Scene::playmode, group_global, 0, false, 0x400000);
    reg(s.fm_switch, "fm_switch", "FM Routing", fmt::format("{:c}/osc/fm_routing", c), ctl_fm_routing,
        Skin::Scene::fmrouting, group_global, 0, false, 0x0);
    reg(s.fm_depth, "fm_depth", "FM Depth", fmt::format("{:c}/osc/fm_depth", c), ctl_decibel_minus48_plus24,
        Skin::Scene::fmdepth, group_global, 0, true, 0x100000);
    reg(s.drift, "drift", "Osc Drift", fmt::format("{:c}/osc/drift", c), ctl_osc_drift, Skin::Scene::drift,
        group_global, 0, true, 0x0);
    reg(s.noisecol, "noisecol", "Noise Color", fmt::format("{:c}/mixer/noise/color", c), ctl_noise_color,
        Skin::Scene::noise_color, group_global, 0, true, 0x100000);
    reg(s.ktrkroot, "ktrkroot", "Keytrack Root Key", fmt::format("{:c}/filter/keytrack_root", c),
        ctl_midi_key, Skin::Scene::keytrack_root, group_global, 0, false, 0x0);
    reg(s.volume, "volume", "Volume", fmt::format("{:c}/amp/volume", c), ctl_amplitude_deactivatable,
        Skin::Scene::volume, group_global, 0, true, 0x100000);
    reg(s.pan, "pan", "Pan", fmt::format("{:c}/amp/pan", c), ctl_pan, Skin::Scene::pan, group_global, 0, true,
        0x100000);
    reg(s.pan2, "pan2", "Width", fmt::format("{:c}/amp/width", c), ctl_percent_bipolar, Skin::Scene::width,
        group_global, 0, true, 0x100000);
    const Skin::Connector* sends[4] = {&Skin::Scene::send_fx_1, &Skin::Scene::send_fx_2,
                                       &Skin::Scene::send_fx_3, &Skin::Scene::send_fx_4};
    for (int i = 0; i < n_send_slots; ++i)
        reg(s.send_fx[i], fmt::format("send_fx_{}", i + 1), fmt::format("Send FX {} Level", i + 1),
            fmt::format("{:c}/send/{}/level", c, i + 1), ctl_send_level, *sends[i], group_global, 0, true,
            0x100000);
}

// The mixer: a level, mute, solo and route per source, then the pre-filter gain.
void registerSceneMixer(Registrar& reg, BrevoSceneStorage& s, char c) {
    struct MixerChannel {
        Parameter &level, &mute, &solo, &route;
        const char *stream, *label, *path;
        int levelType;
        const Skin::Connector &cLevel, &cMute, &cSolo, &cRoute;
    };
    namespace M = Skin::Mixer;
    const MixerChannel channels[] = {
        {s.level_o1, s.mute_o1, s.solo_o1, s.route_o1, "o1", "Osc 1", "osc1", ctl_amplitude, M::level_o1,
         M::mute_o1, M::solo_o1, M::route_o1},
        {s.level_o2, s.mute_o2, s.solo_o2, s.route_o2, "o2", "Osc 2", "osc2", ctl_amplitude, M::level_o2,
         M::mute_o2, M::solo_o2, M::route_o2},
        {s.level_o3, s.mute_o3, s.solo_o3, s.route_o3, "o3", "Osc 3", "osc3", ctl_amplitude, M::level_o3,
         M::mute_o3, M::solo_o3, M::route_o3},
        {s.level_ring12, s.mute_ring12, s.solo_ring12, s.route_ring12, "ring12", "Ring Modulation 1x2",
         "rm1x2", ctl_amplitude_ringmod, M::level_ring12, M::mute_ring12, M::solo_ring12, M::route_ring12},
        {s.level_ring23, s.mute_ring23, s.solo_ring23, s.route_ring23, "ring23", "Ring Modulation 2x3",
         "rm2x3", ctl_amplitude_ringmod, M::level_ring23, M::mute_ring23, M::solo_ring23, M::route_ring23},
        {s.level_noise, s.mute_noise, s.solo_noise, s.route_noise, "noise", "Noise", "noise", ctl_amplitude,
         M::level_noise, M::mute_noise, M::solo_noise, M::route_noise},
    };
    for (const auto& ch : channels) {
        reg(ch.level, fmt::format("level_{}", ch.stream), fmt::format("{} Volume", ch.label),
            fmt::format("{:c}/mixer/{}/volume", c, ch.path), ch.levelType, ch.cLevel, group_mix, 0, true,
            0x100000);
        reg(ch.mute, fmt::format("mute_{}", ch.stream), fmt::format("{} Mute", ch.label),
            fmt::format("{:c}/mixer/{}/mute", c, ch.path), ctl_bool_mute, ch.cMute, group_mix, 0, false, 0x0);
        reg(ch.solo, fmt::format("solo_{}", ch.stream), fmt::format("{} Solo", ch.label),
            fmt::format("{:c}/mixer/{}/solo", c, ch.path), ctl_bool_solo, ch.cSolo, group_mix, 0, false,
            0x80000);
        reg(ch.route, fmt::format("route_{}", ch.stream), fmt::format("{} Route", ch.label),
            fmt::format("{:c}/mixer/{}/route", c, ch.path), ctl_osc_route, ch.cRoute, group_mix, 0, false,
            0x0);
    }
    reg(s.level_pfg, "level_pfg", "Pre-Filter Gain", fmt::format("{:c}/mixer/prefilter_gain", c), ctl_decibel,
        M::level_prefiltergain, group_mix, 0, true, 0x100000);
}

// Pitch bend ranges, the amplifier, the filter block and its two units.
void registerSceneAmpAndFilters(Registrar& reg, BrevoSceneStorage& s, char c) {
    reg(s.pbrange_up, "pbrange_up", "Pitch Bend Up Range", fmt::format("{:c}/pitchbend_up", c),
        ctl_pitchbend_range, Skin::Scene::pbrange_up, group_global, 0, true, 0x400000);
    reg(s.pbrange_dn, "pbrange_dn", "Pitch Bend Down Range", fmt::format("{:c}/pitchbend_down", c),
        ctl_pitchbend_range, Skin::Scene::pbrange_dn, group_global, 0, true, 0x400000);
    s.pbrange_up.set_extend_range(false);
    s.pbrange_dn.set_extend_range(false);

    reg(s.vca_level, "vca_level", "VCA Gain", fmt::format("{:c}/amp/gain", c), ctl_decibel, Skin::Scene::gain,
        group_global, 0, true, 0x100000);
    reg(s.vca_velsense, "vca_velsense", "Velocity > VCA Gain", fmt::format("{:c}/amp/vel_to_gain", c),
        ctl_decibel_attenuation, Skin::Scene::vel_sensitivity, group_global, 0, false, 0x0);
    reg(s.feedback, "feedback", "Feedback", fmt::format("{:c}/filter/feedback", c), ctl_feedback_bipolar,
        Skin::Filter::feedback, group_global, 0, true, 0x110001);
    reg(s.fb_config, "fb_config", "Filter Configuration", fmt::format("{:c}/filter/config", c),
        ctl_filter_config, Skin::Filter::config, group_global, 0, false, 0x0);
    reg(s.f_balance, "f_balance", "Filter Balance", fmt::format("{:c}/filter/balance", c),
        ctl_percent_bipolar, Skin::Filter::balance, group_global, 0, true, 0x100000);
    reg(s.lowcut, "lowcut", "Highpass", fmt::format("{:c}/highpass", c), ctl_freq_highpass,
        Skin::Filter::highpass, group_global, 0, true, 0x100000);
    reg(s.ws_type, "ws_type", "Waveshaper Type", fmt::format("{:c}/waveshaper/type", c), ctl_waveshaper_type,
        Skin::Filter::waveshaper_type, group_global, 0, false, 0x400000);
    reg(s.ws_drive, "ws_drive", "Waveshaper Drive", fmt::format("{:c}/waveshaper/drive", c),
        ctl_decibel_narrow_ext2, Skin::Filter::waveshaper_drive, group_global, 0, true, 0x100000);

    for (int f = 0; f < n_filterunits_per_scene; ++f) {
        auto& fu = s.filters[f];
        const int n = f + 1;
        reg(fu.type, "type", "Type", fmt::format("{:c}/filter/{}/type", c, n), ctl_filter_type,
            byId(fmt::format("filter.type_{}", n)), group_filter, f, false, 0x0);
        reg(fu.subtype, "subtype", "Subtype", fmt::format("{:c}/filter/{}/subtype", c, n), ctl_filter_subtype,
            byId(fmt::format("filter.subtype_{}", n)), group_filter, f, false, 0x0);
        reg(fu.cutoff, "cutoff", "Cutoff", fmt::format("{:c}/filter/{}/cutoff", c, n),
            ctl_freq_audible_extendable, byId(fmt::format("filter.cutoff_{}", n)), group_filter, f, true,
            0x100000);
        if (f == 1)
            reg(s.f2_cf_is_offset, "f2_cf_is_offset", "Filter 2 Offset Mode",
                fmt::format("{:c}/filter/2/offset_mode", c), ctl_bool_relative, Skin::Filter::f2_offset_mode,
                group_global, 0, false, 0x80000);
        reg(fu.resonance, "resonance", "Resonance", fmt::format("{:c}/filter/{}/resonance", c, n),
            ctl_percent, byId(fmt::format("filter.resonance_{}", n)), group_filter, f, true, 0x100001);
        if (f == 1)
            reg(s.f2_link_resonance, "f2_link_resonance", "Link Resonance",
                fmt::format("{:c}/filter/2/link_resonance", c), ctl_bool_link_resonance,
                Skin::Filter::f2_link_resonance, group_global, 0, false, 0x80000);
        reg(fu.envmod, "envmod", "FEG Mod Amount", fmt::format("{:c}/filter/{}/feg_amount", c, n),
            ctl_envmod_bipolar, byId(fmt::format("filter.envmod_{}", n)), group_filter, f, true, 0x100000);
        reg(fu.keytrack, "keytrack", "Keytrack", fmt::format("{:c}/filter/{}/keytrack", c, n),
            ctl_percent_bipolar, byId(fmt::format("filter.keytrack_{}", n)), group_filter, f, true, 0x0);
    }
}

// The amplitude and filter envelopes.
void registerSceneEnvelopes(Registrar& reg, BrevoSceneStorage& s, char c) {
    for (int e = 0; e < n_egs; ++e) {
        auto& eg = s.envelopes[e];
        const char* part = e == 0 ? "aeg" : "feg";
        auto env = [&](Parameter& p, const char* stream, const char* disp, int ctype, bool mod, int style) {
            reg(p, stream, disp, fmt::format("{:c}/{}/{}", c, part, stream), ctype,
                byId(fmt::format("{}.{}", part, stream)), group_envelope, e, mod, style);
        };
        env(eg.attack, "attack", "Attack", ctl_envtime, true, 0x110002);
        env(eg.attack_shape, "attack_shape", "Attack Shape", ctl_env_attack_shape, false, 0x400000);
        env(eg.decay, "decay", "Decay", ctl_envtime, true, 0x110002);
        env(eg.decay_shape, "decay_shape", "Decay Shape", ctl_env_shape, false, 0x400000);
        env(eg.sustain, "sustain", "Sustain", ctl_percent, true, 0x110002);
        // Only the amplitude envelope's release offers deform options.
        env(eg.release, "release", "Release", e == 0 ? ctl_envtime_deformable : ctl_envtime, true, 0x110002);
        env(eg.release_shape, "release_shape", "Release Shape", ctl_env_shape, false, 0x400000);
        env(eg.mode, "mode", "Envelope Mode", ctl_env_mode, false, 0x400000);
    }
}

// The voice and scene LFOs.
void registerSceneLFOs(Registrar& reg, BrevoSceneStorage& s, char c) {
    namespace L = Skin::LFO;
    for (int n = 0; n < n_lfos; ++n) {
        auto& lfo = s.lfos[n];
        const char* kind = n < n_lfos_voice ? "vlfo" : "slfo";
        const int num = n % n_lfos_voice + 1;
        const int entry = 17 + n;
        auto one = [&](Parameter& p, const char* streamFmt, const char* disp, const char* pathPart, int ctype,
                       const Skin::Connector& conn, bool mod, int style, bool deact = true) {
            char sn[64];
            std::snprintf(sn, sizeof(sn), streamFmt, n);
            reg(p, sn, disp, fmt::format("{:c}/{}/{}/{}", c, kind, num, pathPart), ctype, conn, group_lfo,
                entry, mod, style, deact);
        };
        one(lfo.shape, "lfo%i_shape", "Type", "type", ctl_lfo_shape, L::shape, true, 0x0);
        one(lfo.rate, "lfo%i_rate", "Rate", "rate", ctl_lfo_rate_deactivatable, L::rate, true, 0x100000,
            false);
        one(lfo.start_phase, "lfo%i_phase", "Phase / Shuffle", "phase", ctl_lfo_phase, L::phase, true, 0x0);
        one(lfo.magnitude, "lfo%i_magnitude", "Amplitude", "amplitude", ctl_lfo_amplitude, L::amplitude, true,
            0x100000);
        one(lfo.deform, "lfo%i_deform", "Deform", "deform", ctl_lfo_deform, L::deform, true, 0x0);
        one(lfo.trigmode, "lfo%i_trigmode", "Trigger Mode", "trigger_mode", ctl_lfo_trigger_mode,
            L::trigger_mode, false, 0x400000);
        one(lfo.unipolar, "lfo%i_unipolar", "Unipolar", "unipolar", ctl_bool_unipolar, L::unipolar, false,
            0x0);
        one(lfo.delay, "lfo%i_delay", "Delay", "eg/delay", ctl_envtime_deactivatable, L::delay, true,
            0x40000);
        one(lfo.attack, "lfo%i_attack", "Attack", "eg/attack", ctl_envtime, L::attack, true, 0x40000);
        one(lfo.hold, "lfo%i_hold", "Hold", "eg/hold", ctl_envtime, L::hold, true, 0x40000);
        one(lfo.decay, "lfo%i_decay", "Decay", "eg/decay", ctl_envtime, L::decay, true, 0x40000);
        one(lfo.sustain, "lfo%i_sustain", "Sustain", "eg/sustain", ctl_percent, L::sustain, true, 0x40000);
        one(lfo.release, "lfo%i_release", "Release", "eg/release", ctl_envtime_with_forever, L::release, true,
            0x40000);
    }
}
}  // namespace

BrevoPatch::BrevoPatch(BrevoStorage* owner)
    : fx_slots{FxStorage(fxslot_ains1),   FxStorage(fxslot_ains2),   FxStorage(fxslot_bins1),
               FxStorage(fxslot_bins2),   FxStorage(fxslot_send1),   FxStorage(fxslot_send2),
               FxStorage(fxslot_global1), FxStorage(fxslot_global2), FxStorage(fxslot_ains3),
               FxStorage(fxslot_ains4),   FxStorage(fxslot_bins3),   FxStorage(fxslot_bins4),
               FxStorage(fxslot_send3),   FxStorage(fxslot_send4),   FxStorage(fxslot_global3),
               FxStorage(fxslot_global4)},
      storage(owner) {
    parameter_list.reserve(n_total_params);
    {
        ParameterIDCounter ids;
        registerGlobals(ids);
        registerScene(ids, 1);
        registerScene(ids, 2);

        Registrar reg{ids, parameter_list};
        reg(character, "character", "Character", "global/character", ctl_character, Skin::Global::character,
            group_global, 0, false, 0x400000);

        ids.resolve();
        for (auto* p : parameter_list) {
            p->id = p->id_promise->value;
            p->id_promise = nullptr;
            p->storage = storage;
        }
    }

    scene_first_id[0] = scenes[0].octave.id;
    scene_first_id[1] = scenes[1].octave.id;
    scene_param_count = scene_first_id[1] - scene_first_id[0];

    init_default_values();
    update_controls(true, nullptr, false);
    attachDynamicHooks();

    for (int sc = 0; sc < n_scenes; ++sc) {
        for (int l = 0; l < n_lfos; ++l) {
            if (l < n_lfos_voice)
                Brevo::MSEG::createInitVoiceMSEG(&mseg_shapes[sc][l]);
            else
                Brevo::MSEG::createInitSceneMSEG(&mseg_shapes[sc][l]);
            Brevo::MSEG::rebuildCache(&mseg_shapes[sc][l]);
            Brevo::Formula::createInitFormula(&formulas[sc][l]);
        }
    }
}

BrevoPatch::~BrevoPatch() = default;

void BrevoPatch::registerGlobals(ParameterIDCounter& ids) {
    Registrar reg{ids, parameter_list};
    const Skin::Connector* returns[4] = {&Skin::Global::fx1_return, &Skin::Global::fx2_return,
                                         &Skin::Global::fx3_return, &Skin::Global::fx4_return};
    const int sendSlots[4] = {fxslot_send1, fxslot_send2, fxslot_send3, fxslot_send4};
    for (int i = 0; i < 4; ++i)
        reg(fx_slots[sendSlots[i]].return_level, fmt::format("volume_FX{}", i + 1),
            fmt::format("Send FX {} Return", i + 1), fmt::format("fx/send/{}/return", i + 1), ctl_amplitude,
            *returns[i], group_global, 0, true, 0x1);

    reg(volume, "volume", "Global Volume", "global/volume", ctl_global_volume, Skin::Global::master_volume,
        group_global, 0, true, 0x100001);
    reg(scene_active, "scene_active", "Active Scene", "global/active_scene", ctl_scene_select,
        Skin::Global::active_scene, group_global, 0, false, 0x1);
    reg(scenemode, "scenemode", "Scene Mode", "global/scene_mode", ctl_scene_mode, Skin::Global::scene_mode,
        group_global, 0, false, 0x400001);
    reg(splitkey, "splitkey", "Split Point", "global/split_point", ctl_split_point, Skin::Scene::splitpoint,
        group_global, 0, false, 0x400001);
    reg(fx_disable, "fx_disable", "FX Disable", "hidden/fx_disable", ctl_none, Skin::Global::fx_disable,
        group_global, 0, false, 0x0);
    reg(polylimit, "polylimit", "Polyphony Limit", "global/polyphony_limit", ctl_polyphony_limit,
        Skin::Scene::polylimit, group_global, 0, false, 0x400001);
    reg(fx_bypass, "fx_bypass", "FX Chain Bypass", "fx/chain_bypass", ctl_fx_bypass_mode,
        Skin::Global::fx_bypass, group_global, 0, false, 0x400001);

    for (int s = 0; s < n_fx_slots; ++s) {
        auto& slot = fx_slots[s];
        const char* prefix = fxslot_shortoscname[s];
        reg(slot.type, "type", "FX Type", fmt::format("{}/type", prefix), ctl_fx_type, Skin::FX::fx_type,
            group_fx, s, false, 0x1);
        for (int j = 0; j < n_fx_params; ++j) {
            char sn[16], dn[16];
            std::snprintf(sn, sizeof(sn), "p%i", j);
            std::snprintf(dn, sizeof(dn), "Param %i", j + 1);
            reg(slot.p[j], sn, dn, fmt::format("{}/param{}", prefix, j + 1), ctl_none,
                byId(fmt::format("fx.param_{}", j + 1)), group_fx, s, true, s == 0 ? 0x300001 : 0x200001);
        }
    }
}

void BrevoPatch::registerScene(ParameterIDCounter& ids, int sc) {
    Registrar reg{ids, parameter_list, sc, 0};
    auto& s = scenes[sc - 1];
    const char c = static_cast<char>('a' + sc - 1);
    registerScenePitchAndOscillators(reg, s, c);
    registerSceneVoice(reg, s, c);
    registerSceneMixer(reg, s, c);
    registerSceneAmpAndFilters(reg, s, c);
    registerSceneEnvelopes(reg, s, c);
    registerSceneLFOs(reg, s, c);
}

void BrevoPatch::init_default_values() {
    for (auto* p : parameter_list) {
        // The global volume and the chain bypass survive a reset.
        if (p == &volume || p == &fx_bypass) continue;
        if (p == &polylimit) {
            p->value.i = 16;
            continue;
        }
        p->value = p->default_value;
        p->clear_flags();
    }
    character.value.i = 1;

    for (auto& s : scenes) {
        for (auto& osc : s.oscillators) {
            osc.type.value.i = 0;
            osc.keytrack.value.b = true;
            osc.retrigger.value.b = false;
            // A slot without a wavetable loads the first list entry.
            osc.wavetable.queued_index = osc.wavetable.has_been_built ? -1 : 0;
            osc.wavetable.queued_path.clear();
            osc.wavetable.current_path.clear();
            osc.pending_type = -1;
        }
        s.fm_depth.value.f = -24.f;
        s.portamento.value.f = s.portamento.min_value.f;
        s.ktrkroot.value.i = 60;
        for (auto& send : s.send_fx) {
            send.value.f = send.min_value.f;
            send.per_scene = false;
        }
        uint32_t volumeBits = 0x3f6411f5;  // 0.890899, -1.8 dB on the 18 log2 scale
        std::memcpy(&s.volume.value.f, &volumeBits, sizeof(float));
        s.volume.deactivated = false;
        s.pan2.value.f = 1.f;
        s.mute_o2.value.b = s.mute_o3.value.b = s.mute_noise.value.b = true;
        s.mute_ring12.value.b = s.mute_ring23.value.b = true;
        for (auto* r :
             {&s.route_o1, &s.route_o2, &s.route_o3, &s.route_noise, &s.route_ring12, &s.route_ring23})
            r->value.i = 1;
        s.pbrange_up.value.i = 2;
        s.pbrange_dn.value.i = 2;
        s.lowcut.deactivated = false;
        s.lowcut.value.f = s.lowcut.min_value.f;
        s.lowcut.per_scene = false;

        for (int e = 0; e < n_egs; ++e) {
            auto& eg = s.envelopes[e];
            eg.attack.value.f = eg.attack.default_value.f = eg.attack.min_value.f;
            eg.decay.value.f = eg.decay.default_value.f = -2.f;
            eg.sustain.value.f = eg.sustain.default_value.f = 1.f;
            eg.release.value.f = -5.f;
            eg.release.default_value.f = e == 0 ? -5.f : 0.f;
            eg.attack_shape.value.i = 1;
            eg.decay_shape.value.i = 1;
            eg.release_shape.value.i = 2;
        }

        const int sceneIndex = static_cast<int>(&s - scenes);
        for (int l = 0; l < n_lfos; ++l) {
            auto& lfo = s.lfos[l];
            lfo.rate.deactivated = false;
            lfo.magnitude.value.f = lfo.magnitude.default_value.f = 1.f;
            lfo.trigmode.value.i = 1;
            lfo.delay.value.f = lfo.delay.default_value.f = lfo.delay.min_value.f;
            lfo.attack.value.f = lfo.attack.default_value.f = lfo.attack.min_value.f;
            lfo.hold.value.f = lfo.hold.min_value.f;
            lfo.decay.value.f = 0.f;
            lfo.sustain.value.f = lfo.sustain.default_value.f = lfo.sustain.max_value.f;
            lfo.release.value.f = lfo.release.default_value.f = lfo.release.max_value.f;

            auto& seq = step_sequences[sceneIndex][l];
            seq = StepSequencerStorage{};

            if (l >= n_lfos_voice)
                for (auto* p : {&lfo.rate, &lfo.shape, &lfo.start_phase, &lfo.magnitude, &lfo.deform,
                                &lfo.trigmode, &lfo.unipolar, &lfo.delay, &lfo.hold, &lfo.attack, &lfo.decay,
                                &lfo.sustain, &lfo.release})
                    p->per_scene = false;
        }
    }
}

void BrevoPatch::applyOffsets(pdata* out, int firstId, int count) const {
    for (int k = 0; k < pending_offsets.count && k < 256; ++k) {
        const auto& e = pending_offsets.entries[k];
        if (e.index < firstId || e.index >= firstId + count) continue;
        pdata& cell = out[e.index - firstId];
        switch (e.mode) {
            case 0: {
                long long r = std::llround(static_cast<double>(cell.i) + e.value);
                if (r < e.minimum) r = e.minimum;
                if (r >= e.maximum) r = e.maximum;
                cell.i = static_cast<int>(r);
                break;
            }
            case 1:
                if (e.value > 0.5)
                    cell.b = true;
                else if (e.value < 0.5)
                    cell.b = false;
                break;
            case 2:
                cell.f = static_cast<float>(static_cast<double>(cell.f) + e.value);
                break;
            default:
                break;
        }
    }
}

void BrevoPatch::copy_globaldata(pdata* out) {
    for (int i = 0; i < n_global_params; ++i) out[i] = parameter_list[i]->value;
    applyOffsets(out, 0, n_global_params);
}

void BrevoPatch::copy_scenedata(pdata* out, int scene) {
    const int s = scene_first_id[scene];
    for (int k = 0; k < n_scene_params; ++k) out[k] = parameter_list[s + k]->value;
    applyOffsets(out, s, n_scene_params);
}

void BrevoPatch::update_controls(bool init, void* init_slot, bool from_streaming) {
    alignas(16) unsigned char buffer[oscillator_buffer_size];
    for (int sc = 0; sc < n_scenes; ++sc) {
        for (int o = 0; o < n_oscs; ++o) {
            auto& slot = scenes[sc].oscillators[o];
            for (auto& p : slot.param) p.set_type(ctl_none);
            Oscillator* osc = spawn_osc(slot.type.value.i, storage, &slot, nullptr, buffer);
            if (!osc) continue;
            osc->init_ctrltypes(sc, o);
            if (from_streaming) osc->handleStreamingMismatches(stream_revision, current_stream_revision);
            if (init || init_slot == &slot) {
                osc->init_default_values();
                osc->init_extra_config();
            }
            osc->~Oscillator();
        }
    }

    if (!from_streaming) return;

    for (auto& slot : fx_slots) {
        if (slot.type.value.i == 0) continue;
        if (std::unique_ptr<Effect> fx{spawn_effect(slot.type.value.i, storage, &slot, nullptr)}) {
            fx->init_ctrltypes();
            fx->handleStreamingMismatches(stream_revision, current_stream_revision);
        }
    }
}

void BrevoPatch::attachDynamicHooks() {
    for (auto& s : scenes) {
        for (auto& osc : s.oscillators)
            for (auto* p : {&osc.pitch, &osc.octave, &osc.keytrack, &osc.retrigger})
                p->dynamic_deactivation = &oscAudioInDeact;
        for (auto& lfo : s.lfos) {
            lfo.rate.dynamic_deactivation = &lfoRatePhaseDeact;
            lfo.start_phase.dynamic_deactivation = &lfoRatePhaseDeact;
            lfo.start_phase.dynamic_name = &lfoPhaseName;
            for (auto* p : {&lfo.hold, &lfo.attack, &lfo.decay, &lfo.sustain, &lfo.release})
                p->dynamic_deactivation = &lfoEnvelopeDeact;
            lfo.delay.deactivated = false;
        }
    }
}
