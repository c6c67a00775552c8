#include <gtest/gtest.h>

#include <cstring>

#include "ParameterTestSupport.h"
#include "PatchDynamicHooks.h"

namespace
{
class BrevoPatchTest : public testing::Test
{
  protected:
    std::unique_ptr<BrevoStorage> storage = paramtest::makeStorage();
    BrevoPatch &patch = storage->getPatch();

    Parameter &byId(int id) { return *patch.parameter_list[id]; }
};
} // namespace

TEST_F(BrevoPatchTest, RegistersEveryParameterWithItsIdentifier)
{
    ASSERT_EQ(patch.parameter_list.size(), 766u);
    for (int i = 0; i < 766; ++i)
    {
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

TEST_F(BrevoPatchTest, GlobalAndEffectSlotRegistration)
{
    struct Expect
    {
        int id;
        const char *stream, *display, *address;
        int type;
        int style;
        const char *connector;
    };
    const Expect cases[] = {
        {0, "volume_FX1", "Send FX 1 Return", "/param/fx/send/1/return", ctl_amplitude, 0x1, "global.fx1_return"},
        {3, "volume_FX4", "Send FX 4 Return", "/param/fx/send/4/return", ctl_amplitude, 0x1, "global.fx4_return"},
        {4, "volume", "Global Volume", "/param/global/volume", ctl_global_volume, 0x100001, "global.volume"},
        {7, "splitkey", "Split Point", "/param/global/split_point", ctl_split_point, 0x400001, "scene.splitpoint"},
        {8, "fx_disable", "-", "/param/hidden/fx_disable", ctl_none, 0x0, "global.fx_disable"},
        {10, "fx_bypass", "FX Chain Bypass", "/param/fx/chain_bypass", ctl_fx_bypass_mode, 0x400001, "global.fx_bypass"},
        {11, "type", "FX Type", "/param/fx/a/1/type", ctl_fx_type, 0x1, "fx.type"},
        {12, "p0", "-", "/param/fx/a/1/param1", ctl_none, 0x300001, "fx.param_1"},
        {218, "p11", "-", "/param/fx/global/4/param12", ctl_none, 0x200001, "fx.param_12"},
        {765, "character", "Character", "/param/global/character", ctl_character, 0x400000, "global.character"},
    };
    for (const auto &c : cases)
    {
        const Parameter &p = byId(c.id);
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

TEST_F(BrevoPatchTest, SceneRegistrationOrder)
{
    struct Expect
    {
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
        {12, "param6", "/param/a/osc/1/param7", ctl_none, group_osc, 0, 0x0},
        {11, "param5", "/param/a/osc/1/param6", ctl_none, group_osc, 0, 0x100000},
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
        {98, "f2_link_resonance", "/param/a/filter/2/link_resonance", ctl_bool_link_resonance, group_global, 0,
         0x80000},
        {100, "keytrack", "/param/a/filter/2/keytrack", ctl_percent_bipolar, group_filter, 1, 0x0},
        {101, "attack", "/param/a/aeg/attack", ctl_envtime, group_envelope, 0, 0x110002},
        {106, "release", "/param/a/aeg/release", ctl_envtime_deformable, group_envelope, 0, 0x110002},
        {114, "release", "/param/a/feg/release", ctl_envtime_deformable, group_envelope, 1, 0x110002},
        {116, "mode", "/param/a/feg/mode", ctl_env_mode, group_envelope, 1, 0x400000},
        {117, "lfo0_shape", "/param/a/vlfo/1/type", ctl_lfo_shape, group_lfo, 17, 0x0},
        {118, "lfo0_rate", "/param/a/vlfo/1/rate", ctl_lfo_rate_deactivatable, group_lfo, 17, 0x100000},
        {272, "lfo11_release", "/param/a/slfo/6/eg/release", ctl_envtime_with_forever, group_lfo, 28, 0x40000},
    };
    for (const auto &c : cases)
    {
        const Parameter &a = byId(219 + c.k);
        const Parameter &b = byId(492 + c.k);
        EXPECT_STREQ(a.stream_name, c.stream) << c.k;
        EXPECT_EQ(a.address, c.address) << c.k;
        EXPECT_EQ(b.address, std::string(c.address).replace(7, 1, "b")) << c.k;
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
    EXPECT_EQ(byId(336).address, "/param/a/vlfo/1/type");
    EXPECT_STREQ(byId(764).stream_name, "lfo11_release");
    EXPECT_STREQ(byId(219 + 119).display_name, "Phase / Shuffle");
    EXPECT_STREQ(byId(219 + 101).connector_id, "aeg.attack");
    EXPECT_STREQ(byId(219 + 89).connector_id, "filter.cutoff_1");
    EXPECT_STREQ(byId(219 + 101).full_name, "Amp EG Attack");
    EXPECT_STREQ(byId(219 + 109).full_name, "Filter EG Attack");
    EXPECT_STREQ(byId(492 + 195).full_name, "Scene LFO 1 Type");
    for (int k = 0; k < 273; ++k)
        EXPECT_FALSE(byId(492 + k).ctrlstyle & 0x100000) << k;
}

TEST_F(BrevoPatchTest, DefaultValues)
{
    auto &a = patch.scenes[0];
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

TEST_F(BrevoPatchTest, ValueCopiesAndPendingOffsets)
{
    patch.scenes[0].lfos[0].shape.value.i = 5;
    pdata global[n_global_params], scene[n_scene_params];
    patch.copy_globaldata(global);
    patch.copy_scenedata(scene, 0);
    EXPECT_EQ(scene[117].i, 5);
    EXPECT_EQ(global[9].i, 16);

    patch.scenes[0].oscillators[0].keytrack.value.b = true;
    auto &offsets = patch.pending_offsets;
    offsets.count = 3;
    offsets.entries[0] = {5, 0.4, 0, 0, 1};
    offsets.entries[1] = {300, 0.25, 2, 0, 1};
    offsets.entries[2] = {219 + 13, 0.5, 1, 0, 1};
    patch.scene_active.value.i = 1;
    patch.copy_globaldata(global);
    EXPECT_EQ(global[5].i, 1);
    offsets.entries[0].value = 0.6;
    patch.copy_globaldata(global);
    EXPECT_EQ(global[5].i, 1); // 1.6 rounds to 2, then is lowered to the maximum 1

    const float before = byId(300).value.f;
    patch.copy_scenedata(scene, 0);
    EXPECT_FLOAT_EQ(scene[81].f, before + 0.25f);
    EXPECT_TRUE(scene[13].b); // exactly 0.5 leaves the boolean as copied
    pdata sceneB[n_scene_params];
    patch.copy_scenedata(sceneB, 1);
    EXPECT_FLOAT_EQ(sceneB[81].f, byId(492 + 81).value.f);
}

TEST_F(BrevoPatchTest, ValueBlockLayout)
{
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

TEST_F(BrevoPatchTest, DynamicHooks)
{
    auto &b = patch.scenes[1];
    b.oscillators[2].type.value.i = 4;
    EXPECT_TRUE(b.oscillators[2].pitch.dynamic_deactivation->getValue(&b.oscillators[2].pitch));
    EXPECT_TRUE(oscAudioInDeact.getValue(&b.oscillators[2].retrigger));
    EXPECT_FALSE(oscAudioInDeact.getValue(&b.oscillators[1].pitch));
    EXPECT_EQ(b.oscillators[2].param[0].dynamic_deactivation, nullptr);

    auto &lfo = b.lfos[7];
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
    EXPECT_FALSE(lfoRatePhaseDeact.getValue(&lfo.start_phase)); // the phase cannot be deactivated itself

    EXPECT_EQ(lfoEnvelopeDeact.getPrimaryDeactivationDriver(&lfo.hold), &lfo.delay);
    EXPECT_FALSE(lfoEnvelopeDeact.getValue(&lfo.release));
    lfo.delay.deactivated = true;
    EXPECT_TRUE(lfoEnvelopeDeact.getValue(&lfo.release));
}

TEST_F(BrevoPatchTest, EachPatchNamesItsOwnLfoPhase)
{
    // The phase name is answered per patch: two patches asked in turn do not share one text.
    auto other = paramtest::makeStorage();
    patch.scenes[0].lfos[0].shape.value.i = 7;
    const char *mine = patch.scenes[0].lfos[0].start_phase.get_name();
    const char *theirs = other->getPatch().scenes[0].lfos[0].start_phase.get_name();
    EXPECT_STREQ(mine, "Shuffle");
    EXPECT_STREQ(theirs, "Phase");
}

TEST_F(BrevoPatchTest, CountedSetOfAnOscillatorSlotIsItsWavetablesFrameCount)
{
    EXPECT_EQ(patch.scenes[0].oscillators[0].getCountedSetSize(), 0);
}

TEST_F(BrevoPatchTest, UpdateControlsTypesTheSlotsAndLeavesNoOscillator)
{
    auto &slot = patch.scenes[0].oscillators[1];
    slot.extra_config_count = 9;
    slot.param[2].set_type(ctl_percent);
    patch.update_controls(false, &slot, false);
    EXPECT_EQ(slot.param[2].ctrltype, ctl_none);
    EXPECT_EQ(slot.extra_config_count, 0);
    patch.scenes[0].oscillators[0].extra_config_count = 4;
    patch.update_controls(false, &slot, true);
    EXPECT_EQ(patch.scenes[0].oscillators[0].extra_config_count, 4);
}
