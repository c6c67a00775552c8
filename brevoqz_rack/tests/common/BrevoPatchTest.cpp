#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>
#include <utility>
#include <vector>
#include <string>

#include "ParameterTestSupport.h"
#include "PatchDynamicHooks.h"
#include "skin/Skin.h"

namespace {
class BrevoPatchTest : public testing::Test {
  protected:
    std::unique_ptr<BrevoStorage> storage = paramtest::makeStorage();
    BrevoPatch& patch = storage->getPatch();

    Parameter& byId(int id) { return *patch.parameter_list[id]; }
};
}  // namespace

TEST_F(BrevoPatchTest, RegistersEveryParameterWithItsIdentifier) {
    ASSERT_EQ(patch.parameter_list.size(), 766u);
    for (int i = 0; i < 766; ++i) {
        EXPECT_EQ(patch.parameter_list[i]->id, i);
        EXPECT_EQ(patch.parameter_list[i]->id_promise, nullptr);
        EXPECT_EQ(patch.parameter_list[i]->storage, storage.get());
    }
    EXPECT_EQ(patch.scene_first_id[0], 219);
    EXPECT_EQ(patch.scene_first_id[1], 492);
    EXPECT_EQ(patch.scene_param_count, 273);
    EXPECT_EQ(&byId(219), &patch.scenes[0].octave);
    EXPECT_EQ(&byId(492), &patch.scenes[1].octave);
    EXPECT_EQ(&byId(765), &patch.character);
}

TEST_F(BrevoPatchTest, GlobalAndEffectSlotRegistration) {
    struct Expect {
        int id;
        const char *stream, *display, *address;
        int type;
        int style;
        const char* connector;
    };
    const Expect cases[] = {
        {0, "volume_FX1", "Send FX 1 Return", "/param/fx/send/1/return", ctl_amplitude, 0x1,
         "global.fx1_return"},
        {3, "volume_FX4", "Send FX 4 Return", "/param/fx/send/4/return", ctl_amplitude, 0x1,
         "global.fx4_return"},
        {4, "volume", "Global Volume", "/param/global/volume", ctl_global_volume, 0x100001, "global.volume"},
        {7, "splitkey", "Split Point", "/param/global/split_point", ctl_split_point, 0x400001,
         "scene.splitpoint"},
        {8, "fx_disable", "-", "/param/hidden/fx_disable", ctl_none, 0x0, "global.fx_disable"},
        {10, "fx_bypass", "FX Chain Bypass", "/param/fx/chain_bypass", ctl_fx_bypass_mode, 0x400001,
         "global.fx_bypass"},
        {11, "type", "FX Type", "/param/fx/a/1/type", ctl_fx_type, 0x1, "fx.type"},
        {12, "p0", "-", "/param/fx/a/1/param1", ctl_none, 0x300001, "fx.param_1"},
        {218, "p11", "-", "/param/fx/global/4/param12", ctl_none, 0x200001, "fx.param_12"},
        {765, "character", "Character", "/param/global/character", ctl_character, 0x400000,
         "global.character"},
    };
    for (const auto& c : cases) {
        const Parameter& p = byId(c.id);
        EXPECT_STREQ(p.stream_name, c.stream) << c.id;
        EXPECT_STREQ(p.display_name, c.display) << c.id;
        EXPECT_EQ(p.address, c.address) << c.id;
        EXPECT_EQ(p.ctrltype, c.type) << c.id;
        EXPECT_EQ(p.ctrlstyle, c.style) << c.id;
        EXPECT_STREQ(p.connector_id, c.connector) << c.id;
        EXPECT_EQ(p.scene, 0) << c.id;
    }
    EXPECT_EQ(&byId(0), &patch.fx_slots[fxslot_send1].return_level);
    EXPECT_EQ(&byId(3), &patch.fx_slots[fxslot_send4].return_level);
    EXPECT_EQ(byId(218).ctrlgroup_entry, 15);
    EXPECT_EQ(byId(218).pos_y, 220);
    // Registered under control type 0, which shows "-"; the full name keeps the registered name.
    EXPECT_STREQ(byId(12).full_name, "FX A1 Param 1");
    EXPECT_STREQ(byId(218).full_name, "FX G4 Param 12");
}

namespace {
// One registered parameter as the patch must store it. In addresses "%c" stands for the scene letter.
struct Registered {
    std::string stream, display, address;
    int type, group, entry;
    bool modulatable;
    int style;  // scene A's style; scene B's lacks bit 0x100000
    std::string connector;
};

std::string withLetter(std::string s, char letter) {
    if (auto at = s.find("%c"); at != std::string::npos) s.replace(at, 2, 1, letter);
    return s;
}

// The 273 scene parameters in registration order.
std::vector<Registered> sceneList() {
    std::vector<Registered> r = {
        {"octave", "Octave", "%c/octave", 15, 0, 0, false, 0x400001, "scene.octave"},
        {"pitch", "Pitch", "%c/pitch", 16, 0, 0, true, 0x120000, "scene.pitch"},
        {"portamento", "Portamento", "%c/portamento", 62, 0, 0, true, 0x100000, "scene.portamento"},
    };
    for (int o = 0; o < 3; ++o) {
        const std::string a = "%c/osc/" + std::to_string(o + 1) + "/";
        r.push_back({"type", "Type", a + "type", 69, 2, o, false, 0x0, "osc.type"});
        r.push_back({"octave", "Octave", a + "octave", 15, 2, o, false, 0x400000, "osc.octave"});
        r.push_back({"pitch", "Pitch", a + "pitch", 17, 2, o, true, 0x120000, "osc.pitch"});
        for (int j = 0; j < 7; ++j)
            r.push_back({"param" + std::to_string(j), "-", a + "param" + std::to_string(j + 1), 0, 2, o, true,
                         j == 6 ? 0x0 : 0x100000, "osc.param_" + std::to_string(j + 1)});
        r.push_back({"keytrack", "Keytrack", a + "keytrack", 90, 2, o, false, 0x0, "osc.keytrack"});
        r.push_back({"retrigger", "Retrigger", a + "retrigger", 91, 2, o, false, 0x0, "osc.retrigger"});
    }
    const std::vector<Registered> middle = {
        {"polymode", "Play Mode", "%c/play_mode", 83, 0, 0, false, 0x400000, "scene.playmode"},
        {"fm_switch", "FM Routing", "%c/osc/fm_routing", 73, 0, 0, false, 0x0, "scene.fmrouting"},
        {"fm_depth", "FM Depth", "%c/osc/fm_depth", 35, 0, 0, true, 0x100000, "scene.fmdepth"},
        {"drift", "Osc Drift", "%c/osc/drift", 143, 0, 0, true, 0x0, "scene.drift"},
        {"noisecol", "Noise Color", "%c/mixer/noise/color", 13, 0, 0, true, 0x100000, "scene.noise_color"},
        {"ktrkroot", "Keytrack Root Key", "%c/filter/keytrack_root", 85, 0, 0, false, 0x0,
         "scene.keytrack_root"},
        {"volume", "Volume", "%c/amp/volume", 124, 0, 0, true, 0x100000, "scene.volume"},
        {"pan", "Pan", "%c/amp/pan", 157, 0, 0, true, 0x100000, "scene.pan"},
        {"pan2", "Width", "%c/amp/width", 5, 0, 0, true, 0x100000, "scene.width"},
        {"send_fx_1", "Send FX 1 Level", "%c/send/1/level", 116, 0, 0, true, 0x100000, "scene.send_fx_1"},
        {"send_fx_2", "Send FX 2 Level", "%c/send/2/level", 116, 0, 0, true, 0x100000, "scene.send_fx_2"},
        {"send_fx_3", "Send FX 3 Level", "%c/send/3/level", 116, 0, 0, true, 0x100000, "scene.send_fx_3"},
        {"send_fx_4", "Send FX 4 Level", "%c/send/4/level", 116, 0, 0, true, 0x100000, "scene.send_fx_4"},
    };
    r.insert(r.end(), middle.begin(), middle.end());
    const std::tuple<const char*, const char*, const char*, int> channels[] = {
        {"o1", "Osc 1", "osc1", 24},
        {"o2", "Osc 2", "osc2", 24},
        {"o3", "Osc 3", "osc3", 24},
        {"ring12", "Ring Modulation 1x2", "rm1x2", 159},
        {"ring23", "Ring Modulation 2x3", "rm2x3", 159},
        {"noise", "Noise", "noise", 24}};
    for (auto [stream, label, path, levelType] : channels) {
        const std::string st = stream, lb = label, a = std::string("%c/mixer/") + path + "/";
        r.push_back({"level_" + st, lb + " Volume", a + "volume", levelType, 3, 0, true, 0x100000,
                     "mixer.level_" + st});
        r.push_back({"mute_" + st, lb + " Mute", a + "mute", 93, 3, 0, false, 0x0, "mixer.mute_" + st});
        r.push_back({"solo_" + st, lb + " Solo", a + "solo", 94, 3, 0, false, 0x80000, "mixer.solo_" + st});
        r.push_back({"route_" + st, lb + " Route", a + "route", 95, 3, 0, false, 0x0, "mixer.route_" + st});
    }
    const std::vector<Registered> block = {
        {"level_pfg", "Pre-Filter Gain", "%c/mixer/prefilter_gain", 26, 3, 0, true, 0x100000,
         "mixer.level_prefiltergain"},
        {"pbrange_up", "Pitch Bend Up Range", "%c/pitchbend_up", 22, 0, 0, true, 0x400000,
         "scene.pbrange_up"},
        {"pbrange_dn", "Pitch Bend Down Range", "%c/pitchbend_down", 22, 0, 0, true, 0x400000,
         "scene.pbrange_dn"},
        {"vca_level", "VCA Gain", "%c/amp/gain", 26, 0, 0, true, 0x100000, "scene.gain"},
        {"vca_velsense", "Velocity > VCA Gain", "%c/amp/vel_to_gain", 31, 0, 0, false, 0x0,
         "scene.velocity_sensitivity"},
        {"feedback", "Feedback", "%c/filter/feedback", 110, 0, 0, true, 0x110001, "filter.feedback"},
        {"fb_config", "Filter Configuration", "%c/filter/config", 72, 0, 0, false, 0x0, "filter.config"},
        {"f_balance", "Filter Balance", "%c/filter/balance", 5, 0, 0, true, 0x100000, "filter.balance"},
        {"lowcut", "Highpass", "%c/highpass", 46, 0, 0, true, 0x100000, "filter.highpass"},
        {"ws_type", "Waveshaper Type", "%c/waveshaper/type", 76, 0, 0, false, 0x400000,
         "filter.waveshaper_type"},
        {"ws_drive", "Waveshaper Drive", "%c/waveshaper/drive", 29, 0, 0, true, 0x100000,
         "filter.waveshaper_drive"},
        {"type", "Type", "%c/filter/1/type", 74, 4, 0, false, 0x0, "filter.type_1"},
        {"subtype", "Subtype", "%c/filter/1/subtype", 75, 4, 0, false, 0x0, "filter.subtype_1"},
        {"cutoff", "Cutoff", "%c/filter/1/cutoff", 42, 4, 0, true, 0x100000, "filter.cutoff_1"},
        {"resonance", "Resonance", "%c/filter/1/resonance", 1, 4, 0, true, 0x100001, "filter.resonance_1"},
        {"envmod", "FEG Mod Amount", "%c/filter/1/feg_amount", 45, 4, 0, true, 0x100000, "filter.envmod_1"},
        {"keytrack", "Keytrack", "%c/filter/1/keytrack", 5, 4, 0, true, 0x0, "filter.keytrack_1"},
        {"type", "Type", "%c/filter/2/type", 74, 4, 1, false, 0x0, "filter.type_2"},
        {"subtype", "Subtype", "%c/filter/2/subtype", 75, 4, 1, false, 0x0, "filter.subtype_2"},
        {"cutoff", "Cutoff", "%c/filter/2/cutoff", 42, 4, 1, true, 0x100000, "filter.cutoff_2"},
        {"f2_cf_is_offset", "Filter 2 Offset Mode", "%c/filter/2/offset_mode", 88, 0, 0, false, 0x80000,
         "filter.f2_offset_mode"},
        {"resonance", "Resonance", "%c/filter/2/resonance", 1, 4, 1, true, 0x100001, "filter.resonance_2"},
        {"f2_link_resonance", "Link Resonance", "%c/filter/2/link_resonance", 89, 0, 0, false, 0x80000,
         "filter.f2_link_resonance"},
        {"envmod", "FEG Mod Amount", "%c/filter/2/feg_amount", 45, 4, 1, true, 0x100000, "filter.envmod_2"},
        {"keytrack", "Keytrack", "%c/filter/2/keytrack", 5, 4, 1, true, 0x0, "filter.keytrack_2"},
    };
    r.insert(r.end(), block.begin(), block.end());
    for (int e = 0; e < 2; ++e) {
        const std::string part = e == 0 ? "aeg" : "feg";
        const std::tuple<const char*, const char*, int, bool, int> eg[] = {
            {"attack", "Attack", 52, true, 0x110002},
            {"attack_shape", "Attack Shape", 57, false, 0x400000},
            {"decay", "Decay", 52, true, 0x110002},
            {"decay_shape", "Decay Shape", 56, false, 0x400000},
            {"sustain", "Sustain", 1, true, 0x110002},
            {"release", "Release", e == 0 ? 53 : 52, true, 0x110002},
            {"release_shape", "Release Shape", 56, false, 0x400000},
            {"mode", "Envelope Mode", 58, false, 0x400000}};
        for (auto [stream, disp, type, mod, style] : eg)
            r.push_back(
                {stream, disp, "%c/" + part + "/" + stream, type, 5, e, mod, style, part + "." + stream});
    }
    for (int n = 0; n < 12; ++n) {
        const std::string a =
            std::string("%c/") + (n < 6 ? "vlfo/" : "slfo/") + std::to_string(n % 6 + 1) + "/";
        const std::string sn = "lfo" + std::to_string(n) + "_";
        const std::tuple<const char*, const char*, const char*, int, bool, int, const char*> lfo[] = {
            {"shape", "Type", "type", 66, true, 0x0, "lfo.shape"},
            {"rate", "Rate", "rate", 64, true, 0x100000, "lfo.rate"},
            {"phase", "Phase / Shuffle", "phase", 155, true, 0x0, "lfo.phase"},
            {"magnitude", "Amplitude", "amplitude", 118, true, 0x100000, "lfo.amplitude"},
            {"deform", "Deform", "deform", 65, true, 0x0, "lfo.deform"},
            {"trigmode", "Trigger Mode", "trigger_mode", 67, false, 0x400000, "lfo.trigger_mode"},
            {"unipolar", "Unipolar", "unipolar", 92, false, 0x0, "lfo.unipolar"},
            {"delay", "Delay", "eg/delay", 54, true, 0x40000, "lfo.delay"},
            {"attack", "Attack", "eg/attack", 52, true, 0x40000, "lfo.attack"},
            {"hold", "Hold", "eg/hold", 52, true, 0x40000, "lfo.hold"},
            {"decay", "Decay", "eg/decay", 52, true, 0x40000, "lfo.decay"},
            {"sustain", "Sustain", "eg/sustain", 1, true, 0x40000, "lfo.sustain"},
            {"release", "Release", "eg/release", 55, true, 0x40000, "lfo.release"}};
        for (auto [stream, disp, path, type, mod, style, conn] : lfo)
            r.push_back({sn + stream, disp, a + path, type, 6, 17 + n, mod, style, conn});
    }
    return r;
}
}  // namespace

TEST_F(BrevoPatchTest, EverySceneParameterAsRegistered) {
    const auto list = sceneList();
    ASSERT_EQ(list.size(), 273u);
    for (int sc = 0; sc < 2; ++sc) {
        const char letter = sc == 0 ? 'a' : 'b';
        for (int k = 0; k < 273; ++k) {
            const Registered& e = list[k];
            const Parameter& p = byId(patch.scene_first_id[sc] + k);
            SCOPED_TRACE(std::string(1, letter) + " k " + std::to_string(k));
            EXPECT_STREQ(p.stream_name, e.stream.c_str());
            // Oscillator value parameters are retyped by their oscillator; the others keep their name.
            if (e.type != 0) {
                EXPECT_STREQ(p.display_name, e.display.c_str());
                EXPECT_EQ(p.ctrltype, e.type);
            }
            EXPECT_EQ(p.address, "/param/" + withLetter(e.address, letter));
            EXPECT_EQ(p.ctrlgroup, e.group);
            EXPECT_EQ(p.ctrlgroup_entry, e.entry);
            EXPECT_EQ(p.can_modulate, e.modulatable);
            EXPECT_EQ(p.ctrlstyle, sc == 0 ? e.style : (e.style & ~0x100000));
            EXPECT_STREQ(p.connector_id, e.connector.c_str());
            EXPECT_EQ(p.scene, sc + 1);
            EXPECT_EQ(p.scene_index, k);
        }
    }
}

TEST_F(BrevoPatchTest, SceneRegistrationOrder) {
    struct Expect {
        int k;
        const char *stream, *address;
        int type;
        int group, entry;
        int styleA;
    };
    const Expect cases[] = {
        {0, "octave", "/param/a/octave", ctl_octave, group_global, 0, 0x400001},
        {2, "portamento", "/param/a/portamento", ctl_portamento_time, group_global, 0, 0x100000},
        {3, "type", "/param/a/osc/1/type", ctl_osc_type, group_osc, 0, 0x0},
        // Slot 1 plays Classic: its last two parameters are the unison voices and detune.
        {12, "param6", "/param/a/osc/1/param7", ctl_unison_voices, group_osc, 0, 0x0},
        {11, "param5", "/param/a/osc/1/param6", ctl_unison_detune, group_osc, 0, 0x100000},
        {38, "retrigger", "/param/a/osc/3/retrigger", ctl_bool_retrigger, group_osc, 2, 0x0},
        {39, "polymode", "/param/a/play_mode", ctl_play_mode, group_global, 0, 0x400000},
        {45, "volume", "/param/a/amp/volume", ctl_amplitude_deactivatable, group_global, 0, 0x100000},
        {51, "send_fx_4", "/param/a/send/4/level", ctl_send_level, group_global, 0, 0x100000},
        {64, "level_ring12", "/param/a/mixer/rm1x2/volume", ctl_amplitude_ringmod, group_mix, 0, 0x100000},
        {74, "solo_noise", "/param/a/mixer/noise/solo", ctl_bool_solo, group_mix, 0, 0x80000},
        {76, "level_pfg", "/param/a/mixer/prefilter_gain", ctl_decibel, group_mix, 0, 0x100000},
        {77, "pbrange_up", "/param/a/pitchbend_up", ctl_pitchbend_range, group_global, 0, 0x400000},
        {84, "lowcut", "/param/a/highpass", ctl_freq_highpass, group_global, 0, 0x100000},
        {93, "type", "/param/a/filter/2/type", ctl_filter_type, group_filter, 1, 0x0},
        {96, "f2_cf_is_offset", "/param/a/filter/2/offset_mode", ctl_bool_relative, group_global, 0, 0x80000},
        {98, "f2_link_resonance", "/param/a/filter/2/link_resonance", ctl_bool_link_resonance, group_global,
         0, 0x80000},
        {100, "keytrack", "/param/a/filter/2/keytrack", ctl_percent_bipolar, group_filter, 1, 0x0},
        {101, "attack", "/param/a/aeg/attack", ctl_envtime, group_envelope, 0, 0x110002},
        {106, "release", "/param/a/aeg/release", ctl_envtime_deformable, group_envelope, 0, 0x110002},
        {114, "release", "/param/a/feg/release", ctl_envtime, group_envelope, 1, 0x110002},
        {116, "mode", "/param/a/feg/mode", ctl_env_mode, group_envelope, 1, 0x400000},
        {117, "lfo0_shape", "/param/a/vlfo/1/type", ctl_lfo_shape, group_lfo, 17, 0x0},
        {118, "lfo0_rate", "/param/a/vlfo/1/rate", ctl_lfo_rate_deactivatable, group_lfo, 17, 0x100000},
        {272, "lfo11_release", "/param/a/slfo/6/eg/release", ctl_envtime_with_forever, group_lfo, 28,
         0x40000},
    };
    for (const auto& c : cases) {
        const Parameter& a = byId(219 + c.k);
        const Parameter& b = byId(492 + c.k);
        EXPECT_STREQ(a.stream_name, c.stream) << c.k;
        EXPECT_EQ(a.address, c.address) << c.k;
        std::string sceneB = c.address;
        sceneB[7] = 'b';
        EXPECT_EQ(b.address, sceneB) << c.k;
        EXPECT_EQ(a.ctrltype, c.type) << c.k;
        EXPECT_EQ(b.ctrltype, c.type) << c.k;
        EXPECT_EQ(a.ctrlgroup, c.group) << c.k;
        EXPECT_EQ(a.ctrlgroup_entry, c.entry) << c.k;
        EXPECT_EQ(a.ctrlstyle, c.styleA) << c.k;
        EXPECT_EQ(b.ctrlstyle, c.styleA & ~0x100000) << c.k;
        EXPECT_EQ(a.scene_index, c.k);
        EXPECT_EQ(a.scene, 1);
        EXPECT_EQ(b.scene, 2);
    }
    // The amplitude envelope's release takes a deform type; the filter envelope's does not.
    EXPECT_TRUE(byId(219 + 106).has_deformoptions());
    EXPECT_FALSE(byId(219 + 114).has_deformoptions());
    EXPECT_FALSE(byId(492 + 114).has_deformoptions());
    EXPECT_EQ(byId(336).address, "/param/a/vlfo/1/type");
    EXPECT_STREQ(byId(764).stream_name, "lfo11_release");
    EXPECT_STREQ(byId(219 + 119).display_name, "Phase / Shuffle");
    EXPECT_STREQ(byId(219 + 101).connector_id, "aeg.attack");
    EXPECT_STREQ(byId(219 + 89).connector_id, "filter.cutoff_1");
    EXPECT_STREQ(byId(219 + 101).full_name, "Amp EG Attack");
    EXPECT_STREQ(byId(219 + 109).full_name, "Filter EG Attack");
    EXPECT_STREQ(byId(492 + 195).full_name, "Scene LFO 1 Type");
    for (int k = 0; k < 273; ++k) EXPECT_FALSE(byId(492 + k).ctrlstyle & 0x100000) << k;
}

TEST_F(BrevoPatchTest, EveryParameterIsBoundToARegisteredConnector) {
    // A mistyped connector identifier would leave a parameter without an interface identifier or position.
    std::set<std::string> used;
    for (const auto* p : patch.parameter_list) {
        ASSERT_TRUE(p->has_connector) << p->id;
        const auto c = Brevo::Skin::Connector::connectorByID(p->connector_id).payload;
        ASSERT_TRUE(c) << p->id << " " << p->connector_id;
        EXPECT_EQ(p->pos_x, static_cast<int>(c->x)) << p->connector_id;
        EXPECT_EQ(p->pos_y, static_cast<int>(c->y)) << p->connector_id;
        used.insert(p->connector_id);
    }
    EXPECT_EQ(used.size(), 131u);
    EXPECT_STREQ(byId(219 + 114).connector_id, "feg.release");
    EXPECT_STREQ(byId(219 + 97).connector_id, "filter.resonance_2");
    EXPECT_EQ(byId(4).pos_x, 760);
    EXPECT_EQ(byId(4).pos_y, 29);
}

TEST_F(BrevoPatchTest, DefaultValues) {
    auto& a = patch.scenes[0];
    EXPECT_EQ(patch.polylimit.value.i, 16);
    EXPECT_EQ(patch.character.value.i, 1);
    EXPECT_EQ(a.fm_depth.value.f, -24.f);
    EXPECT_EQ(a.ktrkroot.value.i, 60);
    EXPECT_FLOAT_EQ(a.volume.value.f, 0.890899f);
    EXPECT_FALSE(a.volume.deactivated);
    EXPECT_FALSE(a.mute_o1.value.b);
    EXPECT_TRUE(a.mute_o2.value.b);
    EXPECT_EQ(a.route_noise.value.i, 1);
    EXPECT_EQ(a.pbrange_up.value.i, 2);
    EXPECT_EQ(a.envelopes[0].release.value.f, -5.f);
    EXPECT_EQ(a.envelopes[0].release.default_value.f, -5.f);
    EXPECT_EQ(a.envelopes[1].release.value.f, -5.f);
    EXPECT_EQ(a.envelopes[1].release.default_value.f, 0.f);
    EXPECT_EQ(a.envelopes[0].release_shape.value.i, 2);
    EXPECT_EQ(a.lfos[3].trigmode.value.i, 1);
    EXPECT_EQ(a.lfos[3].sustain.value.f, 1.f);
    EXPECT_FALSE(a.lfos[3].delay.deactivated);
    EXPECT_TRUE(a.lfos[3].start_phase.per_scene);
    EXPECT_FALSE(a.lfos[9].start_phase.per_scene);
    EXPECT_EQ(patch.step_sequences[1][4].loop_end, 15);
    EXPECT_TRUE(a.oscillators[1].keytrack.value.b);
    EXPECT_EQ(a.oscillators[1].wavetable.queued_index, 0);

    patch.volume.value.f = -7.f;
    patch.polylimit.value.i = 3;
    patch.init_default_values();
    EXPECT_EQ(patch.volume.value.f, -7.f);
    EXPECT_EQ(patch.polylimit.value.i, 16);
}

TEST_F(BrevoPatchTest, ValueCopiesAndPendingOffsets) {
    patch.scenes[0].lfos[0].shape.value.i = 5;
    pdata global[n_global_params], scene[n_scene_params];
    patch.copy_globaldata(global);
    patch.copy_scenedata(scene, 0);
    EXPECT_EQ(scene[117].i, 5);
    EXPECT_EQ(global[9].i, 16);

    patch.scenes[0].oscillators[0].keytrack.value.b = true;
    auto& offsets = patch.pending_offsets;
    offsets.count = 3;
    offsets.entries[0] = {5, 0.4, 0, 0, 1};
    offsets.entries[1] = {300, 0.25, 2, 0, 1};
    offsets.entries[2] = {219 + 13, 0.5, 1, 0, 1};
    patch.scene_active.value.i = 1;
    patch.copy_globaldata(global);
    EXPECT_EQ(global[5].i, 1);
    offsets.entries[0].value = 0.6;
    patch.copy_globaldata(global);
    EXPECT_EQ(global[5].i, 1);  // 1.6 rounds to 2, then is lowered to the maximum 1

    const float before = byId(300).value.f;
    patch.copy_scenedata(scene, 0);
    EXPECT_FLOAT_EQ(scene[81].f, before + 0.25f);
    EXPECT_TRUE(scene[13].b);  // exactly 0.5 leaves the boolean as copied
    pdata sceneB[n_scene_params];
    patch.copy_scenedata(sceneB, 1);
    EXPECT_FLOAT_EQ(sceneB[81].f, byId(492 + 81).value.f);
}

TEST_F(BrevoPatchTest, ValueBlockLayout) {
    // The set-up sequence of a module: globals at 546, scene A at 0, scene B at 273.
    patch.scenes[0].octave.value.i = 2;
    patch.scenes[1].octave.value.i = -1;
    patch.fx_slots[15].p[11].value.i = 77;
    patch.copy_globaldata(&patch.value_block[value_block_global_offset]);
    patch.copy_scenedata(&patch.value_block[0], 0);
    patch.copy_scenedata(&patch.value_block[n_scene_params], 1);
    EXPECT_EQ(value_block_global_offset, 546);
    EXPECT_EQ(patch.value_block[0].i, 2);
    EXPECT_EQ(patch.value_block[273].i, -1);
    EXPECT_EQ(patch.value_block[546].f, patch.fx_slots[fxslot_send1].return_level.value.f);
    EXPECT_EQ(patch.value_block[764].i, 77);
    // A parameter's cell is its index within the scene.
    EXPECT_EQ(patch.value_block[patch.scenes[1].lfos[2].rate.scene_index + n_scene_params].f,
              patch.scenes[1].lfos[2].rate.value.f);
}

TEST_F(BrevoPatchTest, DynamicHooks) {
    auto& b = patch.scenes[1];
    b.oscillators[2].type.value.i = 4;
    EXPECT_TRUE(b.oscillators[2].pitch.dynamic_deactivation->getValue(&b.oscillators[2].pitch));
    EXPECT_TRUE(oscAudioInDeact.getValue(&b.oscillators[2].retrigger));
    EXPECT_FALSE(oscAudioInDeact.getValue(&b.oscillators[1].pitch));
    EXPECT_EQ(b.oscillators[2].param[0].dynamic_deactivation, nullptr);

    auto& lfo = b.lfos[7];
    lfo.shape.value.i = 7;
    lfo.rate.deactivated = true;
    EXPECT_STREQ(lfo.start_phase.get_name(), "Phase");
    lfo.rate.deactivated = false;
    EXPECT_STREQ(lfo.start_phase.get_name(), "Shuffle");
    EXPECT_STREQ(patch.scenes[0].lfos[7].start_phase.get_name(), "Phase");
    EXPECT_STREQ(lfoPhaseName.getName(nullptr), "Phase/Shuffle");

    lfo.shape.value.i = 6;
    EXPECT_TRUE(lfoRatePhaseDeact.getValue(&lfo.rate));
    lfo.shape.value.i = 0;
    lfo.rate.deactivated = true;
    EXPECT_TRUE(lfoRatePhaseDeact.getValue(&lfo.rate));
    EXPECT_FALSE(lfoRatePhaseDeact.getValue(&lfo.start_phase));  // the phase cannot be deactivated itself

    EXPECT_EQ(lfoEnvelopeDeact.getPrimaryDeactivationDriver(&lfo.hold), &lfo.delay);
    EXPECT_FALSE(lfoEnvelopeDeact.getValue(&lfo.release));
    lfo.delay.deactivated = true;
    EXPECT_TRUE(lfoEnvelopeDeact.getValue(&lfo.release));
}

TEST_F(BrevoPatchTest, EachPatchNamesItsOwnLfoPhase) {
    // The phase name is answered per patch: two patches asked in turn do not share one text.
    auto other = paramtest::makeStorage();
    patch.scenes[0].lfos[0].shape.value.i = 7;
    const char* mine = patch.scenes[0].lfos[0].start_phase.get_name();
    const char* theirs = other->getPatch().scenes[0].lfos[0].start_phase.get_name();
    EXPECT_STREQ(mine, "Shuffle");
    EXPECT_STREQ(theirs, "Phase");
}

TEST_F(BrevoPatchTest, CountedSetOfAnOscillatorSlotIsItsWavetablesFrameCount) {
    // A morph control bound to the slot counts the frames of whatever wavetable the slot holds now.
    auto& slot = patch.scenes[0].oscillators[0];
    Parameter morph = paramtest::typed(ctl_morph, 0.35f);
    morph.set_user_data(&slot);
    char buf[256];
    for (auto [frames, shown] : {std::pair{6, "3 / 6"}, std::pair{2, "1 / 2"}}) {
        std::vector<float> data(static_cast<size_t>(64) * frames, 0.25f);
        wt_header h{{0, 0, 0, 0}, 64, static_cast<int16_t>(frames), 0};
        ASSERT_TRUE(slot.wavetable.BuildWT(data.data(), h, false));
        EXPECT_EQ(slot.getCountedSetSize(), frames);
        morph.get_display_alt(buf);
        EXPECT_STREQ(buf, shown);
    }
}

TEST_F(BrevoPatchTest, UpdateControlsTypesTheSlotsAndLeavesNoOscillator) {
    auto& slot = patch.scenes[0].oscillators[1];
    slot.extra_config_count = 9;
    slot.param[2].set_type(ctl_sync_pitch);
    patch.update_controls(false, &slot, false);
    // The slot's type (Classic) typed its parameters afresh.
    EXPECT_EQ(slot.param[2].ctrltype, ctl_percent);
    EXPECT_STREQ(slot.param[2].get_name(), "Width 2");
    EXPECT_EQ(slot.extra_config_count, 0);
    patch.scenes[0].oscillators[0].extra_config_count = 4;
    patch.update_controls(false, &slot, true);
    EXPECT_EQ(patch.scenes[0].oscillators[0].extra_config_count, 4);
}
