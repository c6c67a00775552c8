#include <gtest/gtest.h>

#include <cmath>

#include "OscillatorTestSupport.h"
#include "dsp/AudioInputOscillator.h"

using osctest::OscillatorRig;
using AI = AudioInputOscillator;

namespace {
struct AudioInRig : OscillatorRig {
    explicit AudioInRig(int scene = 0) : OscillatorRig(ot_audioinput, scene, 1) {
        for (int k = 0; k < 16; ++k) {
            storage->audioIn[0][k] = 0.25f + 0.01f * k;
            storage->audioIn[1][k] = -0.5f;
            storage->other_scene_audio[0][k] = 0.125f;
            storage->other_scene_audio[1][k] = 0.75f;
        }
        osc().init(60.f, false, true);
    }
    void block(bool stereo) {
        left.clear();
        right.clear();
        render(1, 60.f, stereo);
    }
};
}  // namespace

TEST(AudioInputOscillator, CountsItsClientsAndKnowsItsScene) {
    AudioInRig a;
    EXPECT_EQ(a.storage->audio_input_clients.load(), 1);
    EXPECT_FALSE(dynamic_cast<AI&>(a.osc()).is_in_scene_b);
    EXPECT_FALSE(a.osc().allow_display());
    EXPECT_STREQ(a.param(0).get_name(), "Audio In Channel");
    EXPECT_EQ(a.param(2).ctrltype, ctl_none);  // scene A has no scene A mix
    EXPECT_TRUE(a.param(AI::audioin_lowcut).deactivated);
    a.spawn();
    EXPECT_EQ(a.storage->audio_input_clients.load(), 1);

    AudioInRig b(1);
    EXPECT_TRUE(dynamic_cast<AI&>(b.osc()).is_in_scene_b);
    EXPECT_STREQ(b.param(4).get_name(), "Scene A Mix");
    EXPECT_EQ(b.param(3).ctrltype, ctl_decibel);

    osctest::OscillatorBuffer buf;
    Oscillator* scratch = spawn_osc(ot_audioinput, nullptr, &b.slot(), nullptr, buf.bytes);
    scratch->init_ctrltypes(1, 1);
    scratch->init_default_values();
    scratch->~Oscillator();

    b.param(AI::audioin_lowcut).deactivated = false;
    b.osc().handleStreamingMismatches(13, 28);
    EXPECT_FALSE(b.param(AI::audioin_lowcut).deactivated);
    b.osc().handleStreamingMismatches(12, 28);
    EXPECT_TRUE(b.param(AI::audioin_lowcut).deactivated);
}

TEST(AudioInputOscillator, BalanceGainAndSceneMix) {
    struct Case {
        int scene;
        float channel, gainDb, mix;
        bool stereo;
        float left0, right0;
    } cases[] = {
        {0, 0.f, 0.f, 0.f, true, 0.25f, -0.5f},   {0, 0.f, 0.f, 0.f, false, -0.25f, 0.f},
        {0, -1.f, 0.f, 0.f, true, 0.5f, 0.f},     {0, 1.f, 0.f, 0.f, false, -1.f, 0.f},
        {0, 0.f, 0.f, 1.f, true, 0.25f, -0.5f},  // scene A never mixes
        {0, 0.f, 6.0206f, 0.f, true, 0.5f, -1.f}, {1, 0.f, 0.f, 0.f, true, 0.25f, -0.5f},
        {1, 0.f, 0.f, 1.f, true, 0.125f, 0.75f},  {1, 0.f, 0.f, 0.5f, true, 0.1875f, 0.125f},
        {1, 0.f, 0.f, 1.f, false, 0.875f, 0.f},
    };
    for (const auto& c : cases) {
        AudioInRig rig(c.scene);
        rig.setFloat(AI::audioin_channel, c.channel);
        rig.setFloat(AI::audioin_gain, c.gainDb);
        rig.setFloat(AI::audioin_sceneAmix, c.mix);
        rig.block(c.stereo);
        EXPECT_NEAR(rig.left[0], c.left0, 1e-3) << c.scene << " " << c.channel << " " << c.mix;
        if (c.stereo) {
            EXPECT_NEAR(rig.right[0], c.right0, 1e-3) << c.scene << " " << c.channel << " " << c.mix;
        }
    }
}

TEST(AudioInputOscillator, ActiveCutsFilterTheInput) {
    AudioInRig rig;
    for (int k = 0; k < 16; ++k) rig.storage->audioIn[0][k] = rig.storage->audioIn[1][k] = 0.5f;
    rig.param(AI::audioin_lowcut).deactivated = false;
    rig.setFloat(AI::audioin_lowcut, 0.f);
    rig.osc().init(60.f, false, true);
    rig.render(200, 60.f, true);
    EXPECT_LT(std::fabs(rig.left.back()), 0.01f);  // a constant input is cut
}
