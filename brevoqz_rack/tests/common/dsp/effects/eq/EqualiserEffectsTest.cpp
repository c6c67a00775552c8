// The Graphic EQ, the EQ and the Mid-Side Tool, built through spawn_effect and set up as a module
// would (init, control types, defaults), plus the patch's later-slot and stored-revision paths.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include "EffectTestSupport.h"
#include "dsp/effects/eq/GraphicEQ11BandEffect.h"
#include "dsp/effects/eq/MSToolEffect.h"
#include "dsp/effects/eq/ParametricEQ3BandEffect.h"

namespace {

using effecttest::EffectRig;
using effecttest::peakLevel;
using zazivi::testing::FloatBitsDigest;
using Biquad = EffectBiquad;

std::vector<float> noise(size_t n, unsigned seed) {
    std::vector<float> x(n);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 8388608.f - 1.f;
    }
    return x;
}

std::vector<float> sine(size_t n, double hz, float level = 0.5f, double rate = 48000) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = level * static_cast<float>(std::sin(2 * M_PI * hz * i / rate));
    return x;
}

float rms(const std::vector<float>& x, size_t from) {
    double sum = 0;
    for (size_t i = from; i < x.size(); ++i) sum += double(x[i]) * x[i];
    return static_cast<float>(std::sqrt(sum / double(x.size() - from)));
}

// An effect on a later slot of the patch: hooks find their parameter by its place in its own slot.
struct LaterSlot {
    BrevoStorage storage{brevotest::testConfig()};
    FxStorage& slot{storage.getPatch().fx_slots[5]};
    std::vector<pdata> values;
    std::unique_ptr<Effect> fx;
    explicit LaterSlot(int type) : values(storage.getPatch().parameter_list.size() + 1) {
        slot.type.value.i = type;
        fx.reset(spawn_effect(type, &storage, &slot, values.data()));
        testing::internal::CaptureStdout();
        fx->init();
        fx->init_ctrltypes();
        fx->init_default_values();
        testing::internal::GetCapturedStdout();
    }
    bool shownOff(int i) const {
        const Parameter& p = slot.p[i];
        return p.dynamic_deactivation && p.dynamic_deactivation->getValue(&p);
    }
    const Parameter* driver(int i) const {
        const Parameter& p = slot.p[i];
        return p.dynamic_deactivation ? p.dynamic_deactivation->getPrimaryDeactivationDriver(&p) : nullptr;
    }
};

TEST(EqualiserEffects, NameTheirControlsAsPatchesHoldThem) {
    struct Case {
        int type;
        const char* effectName;
        const char* names[12];
        int types[12];
        int rows[12];
        float values[12];
    };
    const Case cases[] = {
        {16,
         "Graphic EQ",
         {"30 Hz", "60 Hz", "120 Hz", "250 Hz", "500 Hz", "1 kHz", "2 kHz", "4 kHz", "8 kHz", "12 kHz",
          "16 kHz", "Gain"},
         {126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 126, 26},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {6,
         "EQ",
         {"Gain 1", "Frequency 1", "Bandwidth 1", "Gain 2", "Frequency 2", "Bandwidth 2", "Gain 3",
          "Frequency 3", "Bandwidth 3", "Gain", "Mix", nullptr},
         {37, 38, 51, 37, 38, 51, 37, 38, 51, 26, 5, 0},
         {1, 1, 1, 3, 3, 3, 5, 5, 5, 7, 7, 0},
         {0, -30, 2, 0, 6, 2, 0, 54, 2, 0, 1, NAN}},
        {26,
         "Mid-Side Tool",
         {"Matrix", "Low Cut", "Gain", "Frequency", "High Cut", "Low Cut", "Gain", "Frequency", "High Cut",
          "Mid Gain", "Side Gain", "Balance"},
         {156, 40, 126, 38, 41, 40, 126, 38, 41, 34, 34, 7},
         {1, 3, 3, 3, 3, 5, 5, 5, 5, 7, 7, 7},
         {0, -60, 0, -6.6304898f, 70, -60, 0, 50.2131f, 70, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EffectRig rig(c.type);
        EXPECT_STREQ(rig.fx->get_effectname(), c.effectName);
        for (int i = 0; i < 12; ++i) {
            const Parameter& p = rig.p(i);
            EXPECT_EQ(p.ctrltype, c.types[i]) << c.type << " slot " << i;
            EXPECT_EQ(p.row_offset, c.rows[i]) << c.type << " slot " << i;
            if (c.names[i]) {
                EXPECT_STREQ(p.get_name(), c.names[i]) << c.type << " slot " << i;
            }
            if (std::isnan(c.values[i])) continue;
            if (p.valtype == valtype_int)
                EXPECT_EQ(p.value.i, static_cast<int>(c.values[i])) << c.type << " slot " << i;
            else
                EXPECT_FLOAT_EQ(p.value.f, c.values[i]) << c.type << " slot " << i;
        }
    }
    EffectRig eq(6);
    EXPECT_FLOAT_EQ(eq.p(10).default_value.f, 1.f);
    EffectRig ms(26);
    for (int i : {1, 2, 4, 5, 6, 8}) EXPECT_TRUE(ms.p(i).deactivated) << i;
    EffectRig graphic(16);
    EXPECT_STREQ(graphic.fx->group_label(1), "Output");
    EXPECT_EQ(graphic.fx->group_label_ypos(1), 25);
    EXPECT_EQ(graphic.fx->group_label(2), nullptr);
    EXPECT_STREQ(eq.fx->group_label(2), "Band 3");
    EXPECT_EQ(eq.fx->group_label_ypos(3), 25);
    EXPECT_STREQ(ms.fx->group_label(2), "Side Filter");
    EXPECT_EQ(ms.fx->group_label_ypos(2), 15);
}

TEST(EqualiserEffects, PatchRefreshTypesOldSlotsWithoutValues) {
    // Types without an FX module are built only by the patch's refresh: no values, control types and
    // the stored-revision repairs, on whatever slot they sit.
    BrevoStorage storage(brevotest::testConfig());
    BrevoPatch& patch = storage.getPatch();
    const int slots[] = {2, 9, 15, 4}, types[] = {6, 16, 26, 8};
    for (int k = 0; k < 4; ++k) patch.fx_slots[slots[k]].type.value.i = types[k];
    FxStorage &eq = patch.fx_slots[2], &graphic = patch.fx_slots[9], &ms = patch.fx_slots[15],
              &cond = patch.fx_slots[4];
    eq.p[10].value.f = 0.2f;
    eq.p[3].deactivated = true;
    cond.p[1].deactivated = true;
    patch.stream_revision = 12;
    testing::internal::CaptureStdout();
    patch.update_controls(false, nullptr, true);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(eq.p[4].ctrltype, 38);
    EXPECT_FLOAT_EQ(eq.p[10].value.f, 1.f);
    EXPECT_FALSE(eq.p[3].deactivated);
    EXPECT_STREQ(graphic.p[10].get_name(), "16 kHz");
    EXPECT_EQ(ms.p[0].ctrltype, 156);
    EXPECT_FALSE(cond.p[1].deactivated);
    EXPECT_TRUE(cond.p[8].deactivated);
    ms.p[6].deactivated = true;
    ms.p[2].deactivated = false;
    ASSERT_NE(ms.p[7].dynamic_deactivation, nullptr);
    EXPECT_TRUE(ms.p[7].dynamic_deactivation->getValue(&ms.p[7]));
    EXPECT_FALSE(ms.p[3].dynamic_deactivation->getValue(&ms.p[3]));
}

TEST(EqualiserEffects, FlatDefaultsPassTheAudioUnchanged) {
    const auto x = noise(800, 3), y = noise(800, 4);
    for (int type : {16, 6, 26}) {
        EffectRig rig(type);
        auto [l, r] = rig.run(x, y);
        for (size_t i = 0; i < x.size(); ++i) {
            ASSERT_NEAR(l[i], x[i], 1e-6f) << type << " at " << i;
            ASSERT_NEAR(r[i], y[i], 1e-6f) << type << " at " << i;
        }
    }
}

// The Graphic EQ runs each switched-on band in order, designed at the first block and every 8th.
TEST(GraphicEQ, RunsItsBandsAsSectionsDesignedEveryEighthBlock) {
    EffectRig rig(16);
    rig.set(5, 9.f);   // 1 kHz
    rig.set(0, -6.f);  // 30 Hz
    rig.set(8, 4.f);   // 8 kHz, switched off below
    rig.p(8).deactivated = true;
    Biquad k1(rig.storage.get()), k30(rig.storage.get());
    const auto x = noise(16 * 8, 11);
    std::vector<float> eL = x, eR = x;
    for (size_t b = 0; b < x.size(); b += 8) {
        if (b % 64 == 0) {
            k30.coeff_peakEQ(k30.omega_from_hz(30.f), 0.5, -6.0);
            k1.coeff_peakEQ(k1.omega_from_hz(1000.f), 0.5, 9.0);
        }
        k30.process_block(&eL[b], &eR[b]);
        k1.process_block(&eL[b], &eR[b]);
    }
    auto [l, r] = rig.run(x, x);
    EXPECT_EQ(l, eL);
    EXPECT_EQ(r, eR);

    // A new gain reaches the targets only at the next designing block.
    auto& g = rig.as<GraphicEQ11BandEffect>();
    rig.run(noise(8, 1), noise(8, 2));  // block 16 designs
    const double before = g.bands[5].b0.target;
    rig.set(5, -9.f);
    rig.run(noise(8 * 7, 1), noise(8 * 7, 2));  // blocks 17..23 keep the targets
    EXPECT_EQ(g.bands[5].b0.target, before);
    rig.run(noise(8, 1), noise(8, 2));
    EXPECT_NE(g.bands[5].b0.target, before);
    EXPECT_NE(g.bands[5].b0.current, g.bands[5].b0.target);  // glides in
}

TEST(GraphicEQ, OutputGainRampsFromUnityAfterInit) {
    EffectRig rig(16);
    rig.set(11, 6.f);
    const float target = rig.storage->db_to_linear(6.f);
    std::vector<float> ones(16, 1.f);
    auto [l, r] = rig.run(ones, ones);
    EXPECT_FLOAT_EQ(l[7], 1.f + 0.25f * (target - 1.f));
    EXPECT_FLOAT_EQ(l[0], 1.f + 0.25f * (target - 1.f) / 8);
    EXPECT_FLOAT_EQ(l[15], 1.f + 0.4375f * (target - 1.f));
    for (int k = 0; k < 11; ++k) rig.p(k).deactivated = true;
    rig.set(11, 0.f);
    rig.fx->suspend();
    auto [l2, r2] = rig.run(ones, ones);
    EXPECT_EQ(l2[7], 1.f);
}

TEST(GraphicEQ, BandsAboveNyquistStayFinite) {
    EffectRig rig(16);
    rig.storage->setSamplerate(22050.f);
    rig.fx->init();
    rig.set(9, 12.f);
    rig.set(10, 12.f);
    auto [l, r] = rig.run(sine(4096, 5000, 0.5f, 22050), noise(4096, 5));
    for (float v : l) ASSERT_TRUE(std::isfinite(v));
    EXPECT_LT(peakLevel(l), 4.f);
}

TEST(ParametricEQ, BoostsAtTheCentreAndMixesDryAndWet) {
    EffectRig rig(6);
    rig.set(0, 12.f);  // band 1: +12 dB at 1 kHz, one octave
    rig.set(1, static_cast<float>(12 * std::log2(1000.0 / 440)));
    rig.set(2, 1.f);
    const auto x = sine(9600, 1000, 0.1f);
    auto [wet, wr] = rig.run(x, x);
    EXPECT_NEAR(peakLevel(wet, 8000) / 0.1f, rig.storage->db_to_linear(12.f), 0.02f);

    // A negative mix subtracts the change: 2 dry - wet, once the mix has arrived.
    rig.set(10, -1.f);
    auto [neg, nr] = rig.run(x, x);
    for (size_t i = 8000; i < x.size(); ++i) ASSERT_NEAR(neg[i], 2 * x[i] - wet[i], 2e-5f) << i;
    rig.set(10, -7.f);  // beyond the range: as -1
    auto [clamped, cr] = rig.run(x, x);
    for (size_t i = 8000; i < x.size(); ++i) ASSERT_NEAR(clamped[i], neg[i], 1e-6f) << i;
}

TEST(ParametricEQ, SwitchedOffBandsAreSkippedAndShownOffInAnySlot) {
    LaterSlot s(6);
    s.slot.p[0].deactivated = true;
    for (int i : {1, 2}) {
        EXPECT_TRUE(s.shownOff(i)) << i;
        EXPECT_EQ(s.driver(i), &s.slot.p[0]) << i;
    }
    for (int i : {4, 5, 7, 8}) EXPECT_FALSE(s.shownOff(i)) << i;
    EXPECT_EQ(s.driver(8), &s.slot.p[6]);
    EXPECT_EQ(s.slot.p[0].dynamic_deactivation, nullptr);

    EffectRig rig(6);
    rig.set(0, 24.f);
    rig.set(2, 0.f);  // the narrowest band, not a failure
    rig.p(0).deactivated = true;
    rig.set(3, -12.f);
    auto [l, r] = rig.run(noise(4000, 8), noise(4000, 9));
    auto& eq = rig.as<ParametricEQ3BandEffect>();
    EXPECT_EQ(eq.bands[0].s1[0], 0.0);  // band 1 never ran
    EXPECT_NE(eq.bands[1].s1[0], 0.0);
    for (float v : l) ASSERT_TRUE(std::isfinite(v));
}

TEST(ParametricEQ, OlderPatchesGetTheirMixAndBandsBack) {
    struct Case {
        int revision;
        float mix;
        bool bandsOn;
    };
    for (auto c : {Case{12, 1.f, true}, Case{14, 0.3f, true}, Case{16, 0.3f, false}}) {
        EffectRig rig(6);
        rig.p(10).value.f = 0.3f;
        for (int i : {0, 3, 6}) rig.p(i).deactivated = true;
        rig.fx->handleStreamingMismatches(c.revision, 24);
        EXPECT_FLOAT_EQ(rig.p(10).value.f, c.mix) << c.revision;
        for (int i : {0, 3, 6}) EXPECT_EQ(!rig.p(i).deactivated, c.bandsOn) << c.revision;
    }
}

TEST(MSTool, MatrixEncodesDecodesAndRoundTrips) {
    const auto x = noise(64, 21), y = noise(64, 22);
    EffectRig encode(26), decode(26);
    encode.setInt(0, 1);
    decode.setInt(0, 2);
    auto [m, s] = encode.run(x, y);
    for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(m[i], (x[i] + y[i]) * 0.5f);
        ASSERT_EQ(s[i], (x[i] - y[i]) * 0.5f);
    }
    auto [l, r] = decode.run(m, s);
    for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_NEAR(l[i], x[i], 1e-6f);
        ASSERT_NEAR(r[i], y[i], 1e-6f);
    }
}

TEST(MSTool, CutsAboveNyquistSilenceOrPassTheirChain) {
    const auto x = noise(2400, 31), y = noise(2400, 32);
    EffectRig rig(26);
    rig.setInt(0, 1);              // mid out left, side out right
    rig.p(5).deactivated = false;  // side low cut at 25 kHz: above Nyquist
    rig.set(5, 70.f);
    rig.p(4).deactivated = false;  // mid high cut at 25 kHz: passes
    auto [m, s] = rig.run(x, y);
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(m[i], (x[i] + y[i]) * 0.5f, 1e-6f) << i;
    EXPECT_EQ(peakLevel(s), 0.f);  // the first design applies from the first sample
}

TEST(MSTool, PeakingBandsActOnTheirOwnSignal) {
    EffectRig rig(26);
    rig.setInt(0, 1);
    rig.p(6).deactivated = false;  // side band +12 dB at 8 kHz
    rig.set(6, 12.f);
    const auto x = sine(9600, 8000, 0.1f);
    std::vector<float> silent(x.size(), 0.f);
    auto [m, s] = rig.run(x, silent);  // mid = side = x / 2
    EXPECT_NEAR(rms(m, 8400), 0.05f / std::sqrt(2.f), 1e-5f);
    EXPECT_NEAR(rms(s, 8400) / rms(m, 8400), rig.storage->db_to_linear(12.f), 0.03f);

    LaterSlot later(26);
    later.slot.p[2].deactivated = true;
    later.slot.p[6].deactivated = false;
    EXPECT_TRUE(later.shownOff(3));
    EXPECT_EQ(later.driver(3), &later.slot.p[2]);
    EXPECT_FALSE(later.shownOff(7));
    EXPECT_FALSE(later.shownOff(2));
    EXPECT_EQ(later.driver(2), nullptr);
}

TEST(MSTool, GainsAndBalanceRampPerBlock) {
    struct Case {
        float balance, left, right;
    };
    const std::vector<float> ones(800, 1.f);
    for (auto c : {Case{1.f, 0.f, 1.f}, Case{-1.f, 1.f, 0.f}, Case{0.5f, 0.5f, 1.f}}) {
        EffectRig rig(26);
        rig.set(11, c.balance);
        auto [l, r] = rig.run(ones, ones);  // mid 1, side 0
        EXPECT_NEAR(l.back(), c.left, 1e-5f) << c.balance;
        EXPECT_NEAR(r.back(), c.right, 1e-5f) << c.balance;
    }
    EffectRig rig(26);
    rig.set(9, -48.f);
    const float to = rig.storage->db_to_linear(-48.f);
    auto [l, r] = rig.run(std::vector<float>(24, 1.f), std::vector<float>(24, 1.f));
    for (int n = 1; n <= 3; ++n)
        EXPECT_NEAR(l[8 * n - 1], 1.f + (to - 1.f) * (1.f - std::pow(0.75f, n)), 1e-6f) << n;
    EXPECT_NEAR(l[3], 1.f + (to - 1.f) * 0.25f * 4 / 8, 1e-6f);  // a straight line inside the block
}

// Designs use the C library's trigonometry, which rounds alike on both targets for these inputs;
// everything else is plain float and double arithmetic. The outputs are pinned bit for bit.
TEST(EqualiserEffects, ComputeTheSameBitsOnEveryTarget) {
    struct Case {
        int type;
        std::vector<std::pair<int, float>> values;
        std::vector<int> switchedOn;
        const char* pinned;
    };
    const Case cases[] = {
        {16, {{0, 5.f}, {4, -7.f}, {9, 11.f}, {10, 3.f}, {11, -2.f}}, {}, "graphic-eq"},
        {6, {{0, 9.f}, {2, 0.3f}, {3, -12.f}, {7, 61.f}, {9, 3.f}, {10, 0.6f}}, {}, "parametric-eq"},
        {26,
         {{1, -30.f}, {2, 6.f}, {4, 50.f}, {6, -9.f}, {7, 40.f}, {9, -3.f}, {11, 0.3f}},
         {1, 2, 4, 6},
         "mid-side-tool"},
        {8,
         {{0, 7.f}, {1, -5.f}, {2, 0.7f}, {3, -0.2f}, {4, -9.f}, {5, 0.4f}, {8, -10.f}},
         {8},
         "conditioner"},
    };
    for (const Case& c : cases) {
        EffectRig rig(c.type);
        for (auto [slot, v] : c.values) rig.p(slot).value.f = v;
        for (int slot : c.switchedOn) rig.p(slot).deactivated = false;
        rig.refresh();
        auto [l, r] = rig.run(noise(4096, 41), noise(4096, 42));
        EXPECT_TRUE(zazivi::testing::matchesPinned(c.pinned, FloatBitsDigest().addAll(l).addAll(r).value()));
    }
}

}  // namespace
