#include "dsp/effects/Effect.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "dsp/effects/AudioInputEffect.h"
#include "dsp/effects/modulation/BBDEnsembleEffect.h"
#include "dsp/effects/modulation/BramblorEffect.h"
#include "dsp/effects/modulation/ChorusEffect.h"
#include "dsp/effects/delay/DelayEffect.h"
#include "dsp/effects/drive/DistortionEffect.h"
#include "dsp/effects/drive/DravikEffect.h"
#include "dsp/effects/drive/ExciterEffect.h"
#include "dsp/effects/modulation/FlangerEffect.h"
#include "dsp/effects/grain/FogwenEffect.h"
#include "dsp/effects/modulation/FrequencyShifterEffect.h"
#include "dsp/effects/drive/KESTEffect.h"
#include "dsp/effects/NativeEffectMath.h"
#include "dsp/effects/modulation/PhaserEffect.h"
#include "dsp/effects/eq/PluratorEffect.h"
#include "dsp/effects/eq/ResonatorEffect.h"
#include "dsp/effects/reverb/Reverb1Effect.h"
#include "dsp/effects/reverb/Reverb2Effect.h"
#include "dsp/effects/modulation/RingModulatorEffect.h"
#include "dsp/effects/modulation/RotarySpeakerEffect.h"
#include "dsp/effects/reverb/SpringReverbEffect.h"
#include "dsp/effects/SlotTableEffect.h"
#include "dsp/effects/drive/TapeEffect.h"
#include "dsp/effects/drive/TarrowEffect.h"
#include "dsp/effects/eq/ConditionerEffect.h"
#include "dsp/effects/eq/GraphicEQ11BandEffect.h"
#include "dsp/effects/eq/MSToolEffect.h"
#include "dsp/effects/eq/ParametricEQ3BandEffect.h"
#include "dsp/effects/VentoriaEffect.h"
#include "dsp/effects/eq/VocoderEffect.h"
#include "dsp/effects/drive/WaveShaperEffect.h"

namespace {

using effecttest::EffectRig;

TEST(SpawnEffect, BuildsTheClassOfEveryTypeAndNothingElse) {
    BrevoStorage storage(brevotest::testConfig());
    FxStorage& slot = storage.getPatch().fx_slots[0];
    std::vector<pdata> values(storage.getPatch().parameter_list.size() + 1);
    const std::type_info* expected[30] = {nullptr,
                                          &typeid(DelayEffect),
                                          &typeid(Reverb1Effect),
                                          &typeid(PhaserEffect),
                                          &typeid(RotarySpeakerEffect),
                                          &typeid(DistortionEffect),
                                          &typeid(ParametricEQ3BandEffect),
                                          &typeid(FrequencyShifterEffect),
                                          &typeid(ConditionerEffect),
                                          &typeid(ChorusEffect<4>),
                                          &typeid(VocoderEffect),
                                          &typeid(Reverb2Effect),
                                          &typeid(FlangerEffect),
                                          &typeid(RingModulatorEffect),
                                          &typeid(VentoriaEffect),
                                          &typeid(kestdsp::DravikEffect),
                                          &typeid(GraphicEQ11BandEffect),
                                          &typeid(ResonatorEffect),
                                          &typeid(kestdsp::KESTEffect),
                                          &typeid(kestdsp::ExciterEffect),
                                          &typeid(BBDEnsembleEffect),
                                          &typeid(PluratorEffect),
                                          &typeid(FogwenEffect),
                                          &typeid(kestdsp::TapeEffect),
                                          &typeid(BramblorEffect),
                                          &typeid(WaveShaperEffect),
                                          &typeid(MSToolEffect),
                                          &typeid(kestdsp::SpringReverbEffect),
                                          &typeid(TarrowEffect),
                                          &typeid(AudioInputEffect)};
    for (int type = 1; type < 30; ++type) {
        std::unique_ptr<Effect> fx{spawn_effect(type, &storage, &slot, values.data())};
        ASSERT_NE(fx, nullptr) << type;
        EXPECT_EQ(typeid(*fx), *expected[type]) << type;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(fx.get()) % 16, 0u) << type;
        EXPECT_EQ(fx->storage, &storage);
        EXPECT_EQ(fx->fx_storage, &slot);
        EXPECT_EQ(fx->ringout_counter, 10000000);
        EXPECT_FALSE(fx->controls_changed);
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(fx->param_float[i], &values[slot.p[i].id].f);
            EXPECT_EQ(fx->param_int[i], &values[slot.p[i].id].i);
        }
    }
    for (int type : {0, 30, -1, 1000})
        EXPECT_EQ(spawn_effect(type, &storage, &slot, values.data()), nullptr) << type;
}

TEST(SpawnEffect, EffectsWithoutValuesStillSetUpTheirSlot) {
    // The patch's control refresh builds every type this way: no values, only control types.
    BrevoStorage storage(brevotest::testConfig());
    FxStorage& slot = storage.getPatch().fx_slots[0];
    for (int type = 1; type < 30; ++type) {
        slot.type.value.i = type;
        std::unique_ptr<Effect> fx{spawn_effect(type, &storage, &slot, nullptr)};
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->param_values, nullptr);
        testing::internal::CaptureStdout();
        fx->init_ctrltypes();
        fx->handleStreamingMismatches(10, 24);
        testing::internal::GetCapturedStdout();
    }
}

TEST(SpawnEffect, TheBaseControlTypesClearEverySlotParameter) {
    EffectRig rig(9);
    for (int i = 8; i < 12; ++i) {
        EXPECT_EQ(rig.p(i).ctrltype, ctl_none) << i;
        EXPECT_TRUE(rig.p(i).enabled) << i;
    }
}

// An effect that counts what process_ringout runs.
class CountingEffect : public Effect {
  public:
    CountingEffect(BrevoStorage* s, FxStorage* f, int decay) : Effect(s, f, nullptr), decay(decay) {}
    int get_ringout_decay() override { return decay; }
    void process(float* l, float*) override {
        ++processed;
        l[0] = 1.f;
    }
    void process_only_control() override { ++controlOnly; }
    int decay, processed = 0, controlOnly = 0;
};

TEST(EffectRingout, NegativeDecayProcessesEveryBlock) {
    BrevoStorage storage(brevotest::testConfig());
    CountingEffect fx(&storage, &storage.getPatch().fx_slots[0], -1);
    float l[8]{}, r[8]{};
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(fx.process_ringout(l, r, false));
    EXPECT_EQ(fx.processed, 5);
    EXPECT_EQ(fx.controlOnly, 0);
}

TEST(EffectRingout, StopsFromTheDecayThBlockWithoutInput) {
    BrevoStorage storage(brevotest::testConfig());
    CountingEffect fx(&storage, &storage.getPatch().fx_slots[0], 3);
    float l[8]{}, r[8]{};
    // Never fed: the counter starts far past any decay.
    EXPECT_FALSE(fx.process_ringout(l, r, false));
    EXPECT_EQ(fx.ringout_counter, 10000001);
    EXPECT_EQ(fx.controlOnly, 1);

    EXPECT_TRUE(fx.process_ringout(l, r, true));
    EXPECT_EQ(fx.ringout_counter, 0);
    EXPECT_TRUE(fx.process_ringout(l, r, false));  // counter 1
    EXPECT_TRUE(fx.process_ringout(l, r, false));  // counter 2
    l[0] = 0.f;
    EXPECT_FALSE(fx.process_ringout(l, r, false));  // counter 3: control only, block untouched
    EXPECT_EQ(l[0], 0.f);
    EXPECT_EQ(fx.processed, 3);
    EXPECT_EQ(fx.controlOnly, 2);
    EXPECT_TRUE(fx.process_ringout(l, r, true));
}

TEST(EffectRingout, ZeroDecayStillProcessesBlocksWithInput) {
    BrevoStorage storage(brevotest::testConfig());
    CountingEffect fx(&storage, &storage.getPatch().fx_slots[0], 0);
    float l[8]{}, r[8]{};
    EXPECT_TRUE(fx.process_ringout(l, r, true));
    EXPECT_FALSE(fx.process_ringout(l, r, false));
}

// What the FX modules rely on to recover from a non-finite input: the restart after it leaves
// nothing of it behind in any of the twenty module effects, which play finite blocks again from sound input.
TEST(EffectInit, LeavesNothingOfANonFiniteInputBehind) {
    const int types[] = {2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 15, 17, 18, 19, 20, 21, 22, 24, 27, 28};
    std::vector<float> tone(8 * 200);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * static_cast<float>(std::sin(0.05 * i));
    for (int type : types) {
        EffectRig rig(type);
        rig.run(tone, tone);
        for (int k = 0; k < 8; ++k) rig.storage->audioInBaseRate[0][k] = NAN;
        rig.run(std::vector<float>(8, NAN), std::vector<float>(8, INFINITY));
        for (int k = 0; k < 8; ++k) rig.storage->audioInBaseRate[0][k] = 0.f;
        rig.fx->restartAfterNonFinite();
        auto [l, r] = rig.run(tone, tone);
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << "type " << type << " sample " << i;
    }
}

// The 12-tap ring read takes its samples in place where they lie in one run of the ring: at every
// position, those across the ring's start among them, it must give the wrapping sum's bits.
TEST(NativeEffectMath, TheRingReadIsTheWrappingSumEverywhere) {
    constexpr int32_t size = 64, mask = size - 1;
    uint32_t seed = 1;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.f - 0.5f;
    };
    std::vector<float> ring(size), taps(13);
    for (float& v : ring) v = next();
    for (float& t : taps) t = next();
    for (int32_t rp = -2 * size; rp < 2 * size; ++rp) {
        float sum = 0.f;
        for (int j = 0; j < 12; ++j) sum += taps[12 - j] * ring[(rp - j) & mask];
        ASSERT_EQ(std::bit_cast<uint32_t>(brevo::nativefx::sincRead12(ring.data(), mask, rp, taps.data())),
                  std::bit_cast<uint32_t>(sum))
            << rp;
    }
}

// Init (which also runs on a suspend and on a channel-count change) keeps the lines and filters of
// Distortion, Vocoder, Reverb 2, Flanger and Exciter, so a tail resumes; only the restart after a
// non-finite block clears them. Reverb 2's and the Vocoder's init touch nothing that sounds: their
// tails go on as if it had not run.
TEST(EffectInit, KeepsTheTailTheRestartAfterANonFiniteBlockClears) {
    std::vector<float> tone(8 * 200);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * static_cast<float>(std::sin(0.05 * i));
    const std::vector<float> silence(8 * 600, 0.f);  // past Reverb 2's pre-delay
    for (int type : {5, 10, 11, 12, 19}) {
        EffectRig kept(type), initialised(type), restarted(type);
        for (EffectRig* rig : {&kept, &initialised, &restarted}) {
            for (int k = 0; k < 8; ++k) rig->storage->audioInBaseRate[0][k] = 0.3f;
            rig->run(tone, tone);
        }
        initialised.fx->init();
        restarted.fx->restartAfterNonFinite();
        const auto tail = kept.run(silence, silence).first;
        const auto afterInit = initialised.run(silence, silence).first;
        const auto afterRestart = restarted.run(silence, silence).first;
        EXPECT_NE(afterInit, afterRestart) << "type " << type;
        if (type == 10 || type == 11) {
            EXPECT_EQ(afterInit, tail) << "type " << type;
        }
    }
}

TEST(EffectTypeNames, LongAndShortNamesDifferWhereTheyShould) {
    struct Case {
        int type;
        const char *name, *shortName;
    };
    for (auto c : {Case{0, "Off", "Off"}, Case{4, "Rotary Speaker", "Rotary"},
                   Case{7, "Frequency Shifter", "Freq Shift"}, Case{13, "Ring Modulator", "Ring Mod"},
                   Case{28, "Tarrow", "Tarrow"}, Case{29, "Audio Input", "Audio In"}}) {
        EXPECT_STREQ(fx_type_names[c.type], c.name);
        EXPECT_STREQ(fx_type_shortnames[c.type], c.shortName);
    }
}

TEST(EffectNames, TemplateEffectsNameThemselves) {
    struct Case {
        int type;
        const char* name;
    };
    for (auto c :
         {Case{1, "delay"}, Case{3, "phaser"}, Case{9, "chorus"}, Case{12, "flanger"}, Case{28, "tarrow"}}) {
        EffectRig rig(c.type, false);
        EXPECT_STREQ(rig.fx->get_effectname(), c.name);
    }
}

}  // namespace
