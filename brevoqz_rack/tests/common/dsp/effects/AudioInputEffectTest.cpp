// The Audio Input effect, which has no FX module: set up through spawn_effect as a module and as
// the patch's control update would, in scene insert and send slots; its sources, width and mix.
#include "dsp/effects/AudioInputEffect.h"

#include <memory>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"

namespace {

using effecttest::EffectRig;
using P = AudioInputEffect::Param;

/** The effect on patch slot `slot` (0: scene A insert, 2: scene B insert, 4: send), in the module's
 *  order: spawn, init, control types, defaults; then init again with the values in place. */
struct AudioInputRig : EffectRig {
    explicit AudioInputRig(int fxslot = 0) : EffectRig(29, false) {
        slot = &storage->getPatch().fx_slots[fxslot];
        slot->type.value.i = 29;
        fx.reset(spawn_effect(29, storage.get(), slot, values.data()));
        fx->init();
        fx->init_ctrltypes();
        fx->init_default_values();
        refresh();
        fx->init();
    }
    AudioInputEffect& a() { return as<AudioInputEffect>(); }
    void audioIn(float l, float r) {
        std::fill_n(storage->audioInBaseRate[0], 8, l);
        std::fill_n(storage->audioInBaseRate[1], 8, r);
    }
    /** One block of constant input; the last sample of each side. */
    std::pair<float, float> block(float l, float r) {
        auto [x, y] = run(std::vector<float>(8, l), std::vector<float>(8, r));
        return {x[7], y[7]};
    }
};

TEST(AudioInputEffect, SceneSourceFromTheSlotNumber) {
    for (int s = 0; s < 16; ++s) {
        const int expected = (s == 0 || s == 1 || s == 8 || s == 9)     ? 1
                             : (s == 2 || s == 3 || s == 10 || s == 11) ? 0
                                                                        : -1;
        EXPECT_EQ(AudioInputEffect::scene_source(s), expected) << s;
    }
}

TEST(AudioInputEffect, SlotsAndGroupsFollowThePosition) {
    struct Case {
        int fxslot;
        std::vector<const char*> labels;
        std::vector<int> rows;
        int sceneType;
    };
    for (const Case& c :
         {Case{0, {"Audio Input", "Effect Input", "Scene B Input", "Output"}, {1, 9, 17, 25}, 33},
          Case{10, {"Audio Input", "Effect Input", "Scene A Input", "Output"}, {1, 9, 17, 25}, 33},
          Case{5, {"Audio Input", "Effect Input", "Output"}, {1, 9, 25}, 0}}) {
        AudioInputRig rig(c.fxslot);
        for (size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_STREQ(rig.fx->group_label(static_cast<int>(i)), c.labels[i]) << c.fxslot;
            EXPECT_EQ(rig.fx->group_label_ypos(static_cast<int>(i)), c.rows[i]) << c.fxslot;
        }
        EXPECT_EQ(rig.fx->group_label(static_cast<int>(c.labels.size())), nullptr);
        EXPECT_EQ(rig.fx->get_effectname(), nullptr);
        EXPECT_EQ(rig.p(P::SceneLevel).ctrltype, c.sceneType) << c.fxslot;
        EXPECT_EQ(rig.p(P::Mix).ctrltype, 1);
        EXPECT_EQ(rig.p(11).ctrltype, 0);
        EXPECT_EQ(rig.p(P::AudioLevel).value.f, -96.f);
        EXPECT_EQ(rig.p(P::EffectLevel).row_offset, 3);
    }
}

TEST(AudioInputEffect, DefaultsPassTheInputWithTheOtherSourcesAt96DecibelsDown) {
    for (int fxslot : {0, 2, 4}) {
        AudioInputRig rig(fxslot);
        rig.audioIn(0.5f, -0.5f);
        const int other = fxslot == 0 ? 1 : 0;
        std::fill_n(rig.storage->scenesOutputData.getSceneData(other, 0).get(), 8, 0.25f);
        std::fill_n(rig.storage->scenesOutputData.getSceneData(other, 1).get(), 8, 0.25f);
        const float g = rig.storage->db_to_linear(-96.f);
        const float scene = fxslot == 4 ? 0.f : 0.25f * g;
        auto [l, r] = rig.block(0.3f, 0.6f);
        EXPECT_FLOAT_EQ(l, 0.3f + 0.5f * g + scene) << fxslot;
        EXPECT_FLOAT_EQ(r, 0.6f - 0.5f * g + scene) << fxslot;
    }
}

TEST(AudioInputEffect, ChannelPanAndLevelOfASource) {
    struct Case {
        float channel, pan, level;
        float left, right;
    };
    // Input left 0.3, right 0.7.
    for (Case c :
         {Case{-1.f, 0.f, 0.f, 0.3f, 0.f}, Case{1.f, 0.f, 0.f, 0.f, 0.7f}, Case{-1.f, -1.f, 0.f, 0.3f, 0.f},
          Case{0.f, -1.f, 0.f, 1.f, 0.f}, Case{0.f, 1.f, 0.f, 0.f, 1.f}, Case{0.f, 0.5f, 0.f, 0.15f, 0.85f},
          Case{-0.5f, 0.f, -6.0206f, 0.15f, 0.175f}}) {
        AudioInputRig rig;
        rig.set(P::EffectChannel, c.channel);
        rig.set(P::EffectPan, c.pan);
        rig.set(P::EffectLevel, c.level);
        // The first block after init starts every source gain at its value.
        auto [l, r] = rig.run(std::vector<float>(8, 0.3f), std::vector<float>(8, 0.7f));
        EXPECT_NEAR(l[0], c.left, 1e-4f) << c.channel << " " << c.pan;
        EXPECT_NEAR(r[0], c.right, 1e-4f) << c.channel << " " << c.pan;
    }
}

TEST(AudioInputEffect, SourceGainsRampAfterTheFirstBlock) {
    AudioInputRig rig;
    rig.block(1.f, 1.f);
    rig.set(P::EffectChannel, -1.f);  // the right gain goes from 1 to 0 across the next block
    auto [l, r] = rig.run(std::vector<float>(8, 1.f), std::vector<float>(8, 1.f));
    for (int k = 0; k < 8; ++k) {
        EXPECT_FLOAT_EQ(l[k], 1.f);
        EXPECT_NEAR(r[k], 1.f - (k + 1) / 8.f, 1e-6f) << k;
    }
    // init starts them over without a ramp.
    rig.set(P::EffectChannel, 0.f);
    rig.fx->init();
    EXPECT_FLOAT_EQ(rig.run({1.f}, {1.f}).second[0], 1.f);
}

TEST(AudioInputEffect, WidthMakesMonoOrSwapsAndMixSmoothsPerBlock) {
    for (float width : {0.f, -1.f}) {
        AudioInputRig rig;
        rig.set(P::Width, width);
        rig.fx->init();  // takes the width at once
        auto [l, r] = rig.block(0.2f, 0.6f);
        EXPECT_FLOAT_EQ(l, width == 0.f ? 0.4f : 0.6f);
        EXPECT_FLOAT_EQ(r, width == 0.f ? 0.4f : 0.2f);
    }
    AudioInputRig rig;
    rig.set(P::Mix, 0.f);
    rig.set(P::EffectLevel, -96.f);
    rig.set(P::AudioLevel, 0.f);
    rig.fx->init();
    rig.audioIn(1.f, 1.f);
    EXPECT_EQ(rig.block(0.f, 0.f).first, 0.f);
    rig.set(P::Mix, 1.f);
    EXPECT_FLOAT_EQ(rig.block(0.f, 0.f).first, 0.25f);
    EXPECT_FLOAT_EQ(rig.block(0.f, 0.f).first, 0.4375f);
}

TEST(AudioInputEffect, HoldsTheOtherScenesBuffersFromInitToTheEnd) {
    {
        AudioInputRig rig(2);  // scene B insert: hears scene A
        BrevoStorage* storage = rig.storage.get();
        const auto& a = storage->scenesOutputData.getSceneData(0, 1);
        EXPECT_EQ(a.use_count(), 2);
        EXPECT_EQ(storage->scenesOutputData.getSceneData(1, 1).use_count(), 1);
        rig.fx->init();
        EXPECT_EQ(a.use_count(), 2);
        std::fill_n(a.get(), 8, 0.5f);
        rig.set(P::SceneLevel, 0.f);
        rig.set(P::EffectLevel, -96.f);
        rig.fx->init();
        EXPECT_NEAR(rig.block(0.f, 0.f).second, 0.5f, 1e-4f);
        rig.fx.reset();
        EXPECT_EQ(a.use_count(), 1);
    }
    // A send slot takes none.
    AudioInputRig send(4);
    EXPECT_EQ(send.storage->scenesOutputData.getSceneData(0, 0).use_count(), 1);
    EXPECT_EQ(send.storage->scenesOutputData.getSceneData(1, 0).use_count(), 1);
}

TEST(AudioInputEffect, PatchControlUpdateTypesTheSlotWithoutValues) {
    AudioInputRig rig(4);
    for (auto& p : rig.slot->p) p.set_type(0);
    rig.storage->getPatch().update_controls(false, nullptr, true);
    EXPECT_EQ(rig.p(P::Width).ctrltype, 5);
    EXPECT_EQ(rig.p(P::SceneChannel).ctrltype, 0);
    EXPECT_STREQ(rig.p(P::AudioPan).get_name(), "Pan");
}

}  // namespace
