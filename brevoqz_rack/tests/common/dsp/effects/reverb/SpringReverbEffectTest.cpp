// The spring reverb processor and the Spring Reverb effect, driven directly.
#include "dsp/effects/reverb/SpringReverbEffect.h"

#include <cmath>

#include <gtest/gtest.h>

#include "KestTestSupport.h"

namespace {

using kestdsp::SpringReverbEffect;
using kestdsp::SpringReverbProc;
using kesttest::KestRig;
using P = SpringReverbEffect::Param;
using Rig = KestRig<SpringReverbEffect>;

SpringReverbProc::Params params(float size, float decay, float chaos = 0.f, bool knock = false) {
    return {size, decay, 1.f, 0.5f, 0.5f, chaos, knock};
}

TEST(SpringReverbEffect, SlotLayoutAndGroups) {
    Rig rig(1u);
    kesttest::expectSlots(rig, {{"Size", 1, 1, 0.5f},
                                {"Decay", 158, 1, 0.5f},
                                {"Reflections", 1, 1, 1.f},
                                {"HF Damping", 1, 1, 0.5f},
                                {"Spin", 1, 3, 0.5f},
                                {"Chaos", 1, 3, 0.f},
                                {"Knock", 138, 3, 0.f},
                                {"Mix", 1, 5, 0.5f}});
    EXPECT_FLOAT_EQ(rig.p(P::Reflections).default_value.f, 1.f);
    EXPECT_STREQ(rig.fx->get_effectname(), "Spring Reverb");
    const char* labels[] = {"Reverb", "Modulation", "Output"};
    const int rows[] = {1, 11, 19};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(rig.fx->group_label(i), labels[i]);
        EXPECT_EQ(rig.fx->group_label_ypos(i), rows[i]);
    }
    EXPECT_EQ(rig.fx->group_label(3), nullptr);
    EXPECT_EQ(rig.fx->group_label_ypos(3), 0);
    EXPECT_EQ(rig.fx->get_ringout_decay(), -1);
}

TEST(SpringReverbProc, DecayTimeLoopDelayAndFeedback) {
    SpringReverbProc proc(7);
    proc.prepare(48000.f, 8);
    proc.setParams(params(1.f, 1.f), 8);
    EXPECT_FLOAT_EQ(proc.getT60(), 0.5f * std::pow(9.f, 0.95f));
    EXPECT_FLOAT_EQ(proc.getDelayBase(), 1000.f + 0.099f * 48000.f);
    // Chaos 0: the loop delay is the base whatever is drawn.
    EXPECT_EQ(proc.getLoopDelay(), proc.getDelayBase());
    EXPECT_FLOAT_EQ(proc.getFeedback(), std::pow(0.001f, proc.getDelayBase() / (proc.getT60() * 48000.f)));
    proc.setParams(params(0.f, 0.f), 8);
    EXPECT_FLOAT_EQ(proc.getT60(), 0.5f * std::pow(9.f, -0.7f));
    EXPECT_EQ(proc.getLoopDelay(), 1000.f);
    EXPECT_NEAR(proc.allpassDelay(), 0.35f * 48.f, 1e-3f);
}

TEST(SpringReverbProc, ChaosWandersTheLoopDelayWithinSevenPercent) {
    SpringReverbProc proc(12345);
    proc.prepare(48000.f, 8);
    float lo = 1e9f, hi = 0.f;
    for (int b = 0; b < 20000; ++b) {
        proc.setParams(params(0.5f, 0.5f, 1.f), 8);
        lo = std::min(lo, proc.getLoopDelay());
        hi = std::max(hi, proc.getLoopDelay());
    }
    const float base = proc.getDelayBase();
    EXPECT_GE(lo, base);
    EXPECT_LE(hi, base * 1.07f);
    EXPECT_GT(hi - lo, base * 0.02f);  // it does wander
}

TEST(SpringReverbProc, SpinSetsTheAllpassCoefficients) {
    SpringReverbProc proc(3);
    proc.prepare(48000.f, 8);
    auto p = params(0.5f, 0.5f);
    p.spin = 0.f;
    proc.setParams(p, 8);
    EXPECT_FLOAT_EQ(proc.allpassCoefficient(0), 0.5f);
    EXPECT_FLOAT_EQ(proc.allpassCoefficient(1), -0.5f);
    p.spin = 1.f;
    proc.setParams(p, 8);
    EXPECT_FLOAT_EQ(proc.allpassCoefficient(2), 0.1f);
    EXPECT_FLOAT_EQ(proc.allpassCoefficient(3), -0.1f);
    p.reflections = 0.f;
    proc.setParams(p, 8);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(proc.tapDelayGain(k), 0.f);
    p.damping = 1.f;
    proc.setParams(p, 8);
    EXPECT_FLOAT_EQ(proc.lowpassCutoff(), 4000.f);
}

// The nested allpass as two separate Thiran lines compute it, for the shared ring to match bit for bit.
struct TwoLineAllpass {
    using Line = kestdsp::DelayLine<kestdsp::Float4, kestdsp::DelayLineInterpolationTypes::Thiran>;
    Line outer{kestdsp::SchroederAllpass::maximumDelay}, inner{kestdsp::SchroederAllpass::maximumDelay};
    __m128 g;
    TwoLineAllpass(float delay, float coefficient) : g(_mm_set1_ps(coefficient)) {
        for (Line* l : {&outer, &inner}) {
            l->prepare({48000, 8, 1});
            l->setDelay(delay);
        }
    }
    __m128 process(__m128 x) {
        const __m128 a = outer.popSample(0).v;
        const __m128 b = inner.popSample(0).v;
        const __m128 w = _mm_add_ps(a, _mm_mul_ps(g, b));
        inner.pushSample(0, {w});
        const __m128 v = _mm_sub_ps(b, _mm_mul_ps(g, w));
        const __m128 z = _mm_add_ps(x, _mm_mul_ps(g, v));
        outer.pushSample(0, {z});
        return _mm_sub_ps(v, _mm_mul_ps(g, z));
    }
};

TEST(SpringReverbProc, AllpassRingMatchesTwoThiranLines) {
    // Fractions on both sides of the Thiran split, and the longest delay the ring was sized for.
    // Below 1.618 samples (rates under 4.6 kHz) the split has no whole sample and a read would take
    // the slot about to be written, whose age is the ring's length; no rate the host runs gets there.
    for (const float delay : {1.7f, 2.5f, 16.8f, 17.7f, 160.8f, 161.f}) {
        SCOPED_TRACE(delay);
        kestdsp::SchroederAllpass ap;
        ap.prepare(161);
        ap.setDelay(delay);
        ap.innerCoefficient = ap.outerCoefficient = _mm_set1_ps(0.3f);
        TwoLineAllpass ref(delay, 0.3f);
        const auto x = kesttest::noise(2000, 3);
        for (size_t i = 0; i < x.size(); ++i) {
            const __m128 in = _mm_setr_ps(x[i], -x[i], 0.5f * x[i], 0.f);
            alignas(16) float got[4], want[4];
            _mm_store_ps(got, ap.process(in));
            _mm_store_ps(want, ref.process(in));
            for (int k = 0; k < 4; ++k) ASSERT_EQ(got[k], want[k]) << "sample " << i << " lane " << k;
        }
    }
}

TEST(SpringReverbProc, AllpassChainMatchesSeparateAllpassesInSeries) {
    // The chain's shared ring and split against one allpass per stage, with the coefficients moved
    // and the delay changed under way (to a fraction on the other side of the split).
    constexpr int kStages = 16;
    kestdsp::SchroederAllpassChain<kStages> chain;
    std::vector<kestdsp::SchroederAllpass> single(kStages);
    chain.prepare(161);
    for (auto& ap : single) ap.prepare(161);
    const auto x = kesttest::noise(3000, 5);
    for (size_t i = 0; i < x.size(); ++i) {
        if (i % 1000 == 0) {
            const float g = 0.2f + 0.1f * static_cast<float>(i / 1000);
            const float delay = i < 2000 ? 16.8f + static_cast<float>(i / 1000) : 160.3f;
            chain.innerCoefficient = chain.outerCoefficient = _mm_setr_ps(g, -g, g, -g);
            chain.setDelay(delay);
            for (auto& ap : single) {
                ap.innerCoefficient = ap.outerCoefficient = _mm_setr_ps(g, -g, g, -g);
                ap.setDelay(delay);
            }
        }
        const __m128 in = _mm_setr_ps(x[i], -x[i], 0.5f * x[i], 0.f);
        __m128 want = in;
        for (auto& ap : single) want = ap.process(want);
        alignas(16) float got[4], expected[4];
        _mm_store_ps(got, chain.process(in));
        _mm_store_ps(expected, want);
        for (int k = 0; k < 4; ++k) ASSERT_EQ(got[k], expected[k]) << "sample " << i << " lane " << k;
    }
}

TEST(SpringReverbProc, KnockIsOneShotAndRearmsOnRelease) {
    SpringReverbProc proc(99);
    proc.prepare(48000.f, 8);
    float l[8], r[8];
    auto block = [&](bool knock) {
        std::fill_n(l, 8, 0.f);
        std::fill_n(r, 8, 0.f);
        proc.setParams(params(0.f, 0.5f, 0.f, knock), 8);
        proc.processBlock(l, r, 8);
    };
    block(true);
    const int length = proc.knockLength() - 8;
    EXPECT_GE(length, 24);  // size 0: 0.5 to 1 ms
    EXPECT_LE(length, 48);
    float energy = 0.f;
    for (int b = 0; b < 200; ++b) {
        block(true);
        for (float x : l) energy += x * x;
    }
    EXPECT_GT(energy, 0.f);
    EXPECT_EQ(proc.knockCounter(), 0);  // held: no second pulse
    block(false);
    EXPECT_EQ(proc.knockCounter(), -1);
    block(true);
    EXPECT_GT(proc.knockCounter(), 0);
}

TEST(SpringReverbProc, SilenceStaysSilentAndAnImpulseDecays) {
    SpringReverbProc proc(5);
    proc.prepare(48000.f, 8);
    float l[8]{}, r[8]{};
    for (int b = 0; b < 100; ++b) {
        proc.setParams(params(0.5f, 0.5f), 8);
        proc.processBlock(l, r, 8);
        for (int i = 0; i < 8; ++i) ASSERT_EQ(l[i], 0.f);
    }
    float early = 0.f, late = 0.f;
    for (int b = 0; b < 6000 * 2; ++b) {
        std::fill_n(l, 8, 0.f);
        std::fill_n(r, 8, 0.f);
        if (b == 0) l[0] = 1.f;
        proc.setParams(params(0.5f, 0.5f), 8);
        proc.processBlock(l, r, 8);
        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]));
            (b < 6000 ? early : late) += l[i] * l[i] + r[i] * r[i];
        }
    }
    EXPECT_GT(early, 0.f);
    EXPECT_LT(late, early * 1e-3f);
}

TEST(SpringReverbEffect, SameSeedRepeatsAndMixFadesFromWet) {
    Rig a(42u), b(42u);
    a.set(P::Chaos, 1.f);
    b.set(P::Chaos, 1.f);
    const auto x = kesttest::noise(4096, 1);
    const auto ya = a.run(x, x);
    const auto yb = b.run(x, x);
    EXPECT_EQ(ya.first, yb.first);
    EXPECT_EQ(ya.second, yb.second);

    // Right after init the first block is all processor output.
    Rig c(42u);
    SpringReverbProc ref(42);
    ref.prepare(48000.f, 8);
    ref.setParams({0.5f, 0.5f, 1.f, 0.5f, 0.5f, 0.f, false}, 8);
    std::vector<float> l(x.begin(), x.begin() + 8), r = l;
    ref.processBlock(l.data(), r.data(), 8);
    const auto yc =
        c.run(std::vector<float>(x.begin(), x.begin() + 8), std::vector<float>(x.begin(), x.begin() + 8));
    // The mix ramp moves from 1 towards 0.5 by a quarter within the block: 0.875 at its end.
    EXPECT_FLOAT_EQ(yc.first[7], x[7] * (1.f - 0.875f) + l[7] * 0.875f);
}

TEST(SpringReverbEffect, MixZeroReturnsTheDryInputAndKnockNeedsMoreThanHalf) {
    Rig rig(8u);
    rig.set(P::Mix, 0.f);
    rig.silence(8 * 200);  // the mix ramp settles
    rig.set(P::Knock, 0.5f);
    const auto x = kesttest::noise(800, 2);
    const auto y = rig.run(x, x);
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(y.first[i], x[i], 1e-6f);
    EXPECT_EQ(rig.fx->proc.knockCounter(), -1);
    rig.set(P::Knock, 0.51f);
    rig.silence(8);
    EXPECT_GE(rig.fx->proc.knockCounter(), 0);
}

}  // namespace
