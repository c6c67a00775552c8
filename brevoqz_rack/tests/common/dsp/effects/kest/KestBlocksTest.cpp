// The Kest building blocks: smoothers, the three delay-line laws, the level detector, the
// state-variable filter and the first-order section.
#include "dsp/effects/kest/KestBlocks.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using namespace kestdsp;
using Linear = SmoothedValue<float, ValueSmoothingTypes::Linear>;
using Mult = SmoothedValue<float, ValueSmoothingTypes::Multiplicative>;

TEST(KestSmoothedValue, LinearRampLandsExactlyAndEqualTargetsLeaveItAlone) {
    Linear s(0.f);
    s.reset(3);
    s.setTargetValue(1.f);
    EXPECT_FLOAT_EQ(s.getNextValue(), 1.f / 3.f);
    s.setTargetValue(1.f);  // already targeted: the ramp goes on
    EXPECT_FLOAT_EQ(s.getNextValue(), 2.f / 3.f);
    EXPECT_EQ(s.getNextValue(), 1.f);
    EXPECT_EQ(s.getNextValue(), 1.f);
    EXPECT_FALSE(s.isSmoothing());
}

TEST(KestSmoothedValue, ZeroStepsJumps) {
    Linear s(0.5f);
    s.setTargetValue(2.f);
    EXPECT_EQ(s.getCurrentValue(), 2.f);
    EXPECT_EQ(s.getNextValue(), 2.f);
}

TEST(KestSmoothedValue, MultiplicativeWorksOnMagnitudesAndLandsExactly) {
    Mult s(1.f);
    s.reset(4);
    s.setTargetValue(16.f);
    EXPECT_NEAR(s.getNextValue(), 2.f, 1e-5f);
    EXPECT_NEAR(s.getNextValue(), 4.f, 1e-5f);
    EXPECT_NEAR(s.getNextValue(), 8.f, 1e-5f);
    EXPECT_EQ(s.getNextValue(), 16.f);
    // A sign change is not reproduced on the way; the last step lands on the target.
    s.setTargetValue(-1.f);
    for (int i = 0; i < 3; ++i) EXPECT_GT(s.getNextValue(), 0.f);
    EXPECT_EQ(s.getNextValue(), -1.f);
}

TEST(KestSmoothedValue, SkipMovesManyStepsAtOnce) {
    Linear s(0.f);
    s.reset(10);
    s.setTargetValue(10.f);
    s.skip(4);
    EXPECT_FLOAT_EQ(s.getCurrentValue(), 4.f);
    s.skip(8);
    EXPECT_EQ(s.getCurrentValue(), 10.f);
    EXPECT_FALSE(s.isSmoothing());
}

template <typename Line>
void feed(Line& d, std::initializer_list<float> xs) {
    for (float x : xs) {
        d.pushSample(0, x);
        d.incrementReadPointer(0);
    }
}

TEST(KestDelayLine, LinearLaw) {
    DelayLine<float, DelayLineInterpolationTypes::Linear> d(16);
    d.prepare({48000, 8, 1});
    d.setDelay(0.f);
    d.pushSample(0, 3.f);
    EXPECT_EQ(d.popSample(0), 3.f);  // the sample just pushed
    d.pushSample(0, 5.f);
    EXPECT_EQ(d.popSample(0, 1.5f, true), 1.5f);  // half way between 3 and the silence before it
    d.pushSample(0, 7.f);
    EXPECT_EQ(d.popSample(0, 1.5f, false), 4.f);  // (5 + 3) / 2
    EXPECT_EQ(d.popSample(0, 2.f, true), 3.f);
}

TEST(KestDelayLine, DelaysAreClampedAndNaNIsZero) {
    DelayLine<float, DelayLineInterpolationTypes::Linear> d(16);
    d.prepare({48000, 8, 1});
    d.setDelay(-5.f);
    EXPECT_EQ(d.getDelay(), 0.f);
    d.setDelay(100.f);
    EXPECT_EQ(d.getDelay(), 16.f);
    d.setDelay(NAN);
    EXPECT_EQ(d.getDelay(), 0.f);
}

TEST(KestDelayLine, EveryDelayReadsBackAcrossTheWrap) {
    DelayLine<float, DelayLineInterpolationTypes::Linear> d(7);
    d.prepare({48000, 8, 2});
    for (int i = 0; i < 40; ++i) {
        d.pushSample(1, static_cast<float>(i));
        for (int k = 0; k <= 7 && k <= i; ++k) EXPECT_EQ(d.popSample(1, static_cast<float>(k), false), i - k);
        d.incrementReadPointer(1);
    }
}

TEST(KestDelayLine, LagrangeSplitsAtWholeDelaysAboveZero) {
    DelayLine<float, DelayLineInterpolationTypes::Lagrange3rd> d(64);
    d.prepare({48000, 8, 1});
    d.setDelay(2.f);
    EXPECT_EQ(d.integerDelay(), 1);
    EXPECT_EQ(d.fractionalDelay(), 1.f);
    d.setDelay(0.25f);
    EXPECT_EQ(d.integerDelay(), 0);
    EXPECT_EQ(d.fractionalDelay(), 0.25f);
    // A cubic through the stored samples is reproduced exactly at a delay of 2.0.
    for (int i = 0; i < 10; ++i) {
        d.pushSample(0, static_cast<float>(i * i));
        const float y = d.popSample(0, 2.f, true);
        if (i >= 2) {
            EXPECT_EQ(y, static_cast<float>((i - 2) * (i - 2)));
        }
    }
    // A quadratic is interpolated exactly between samples too.
    d.pushSample(0, 100.f);
    EXPECT_NEAR(d.popSample(0, 2.5f, false), 7.5f * 7.5f, 1e-3f);
}

TEST(KestDelayLine, LagrangeAtTheLargestDelayStaysInsideItsStorage) {
    DelayLine<float, DelayLineInterpolationTypes::Lagrange3rd> d(8);
    d.prepare({48000, 8, 2});
    for (int i = 0; i < 30; ++i) {
        d.pushSample(0, 1.f);
        d.pushSample(1, 1.f);
        EXPECT_TRUE(std::isfinite(d.popSample(0, 8.f, true)));
        d.incrementReadPointer(1);
    }
}

TEST(KestDelayLine, ThiranSplitAndAlpha) {
    DelayLine<float, DelayLineInterpolationTypes::Thiran> d(64);
    d.prepare({48000, 8, 1});
    d.setDelay(3.7f);
    EXPECT_EQ(d.integerDelay(), 3);
    EXPECT_NEAR(d.thiranAlpha(), 0.3 / 1.7, 1e-6);
    d.setDelay(3.5f);
    EXPECT_EQ(d.integerDelay(), 2);
    EXPECT_NEAR(d.thiranAlpha(), -0.2, 1e-7);
    d.setDelay(0.3f);  // no whole sample to borrow from
    EXPECT_EQ(d.integerDelay(), 0);
}

TEST(KestDelayLine, ThiranIsAnAllpassOfTheRequestedDelayAtLowFrequency) {
    DelayLine<float, DelayLineInterpolationTypes::Thiran> d(64);
    d.prepare({48000, 8, 1});
    d.setDelay(5.7f);
    // A slow ramp comes out delayed by the requested amount once the allpass has settled.
    float y = 0.f;
    for (int i = 0; i < 400; ++i) {
        d.pushSample(0, 0.01f * i);
        y = d.popSample(0);
    }
    EXPECT_NEAR(y, 0.01f * (399 - 5.7f), 1e-3f);
}

TEST(KestDelayLine, VectorLinesCarryFourLanes) {
    DelayLine<Float4, DelayLineInterpolationTypes::Thiran> d(16);
    d.prepare({48000, 8, 1});
    d.setDelay(2.f);
    alignas(16) float out[4];
    for (int i = 0; i < 6; ++i) {
        d.pushSample(0, {_mm_setr_ps(i, 2.f * i, -1.f * i, 0.f)});
        _mm_store_ps(out, d.popSample(0).v);
    }
    EXPECT_EQ(out[0], 3.f);
    EXPECT_EQ(out[1], 6.f);
    EXPECT_EQ(out[2], -3.f);
    EXPECT_EQ(out[3], 0.f);
}

TEST(KestLevelDetector, TimesAndInstantAttack) {
    LevelDetector det;
    det.reset(48000.0);
    det.set_attack_time(10.f);
    EXPECT_NEAR(det.attack, std::exp(-6283.185307179586 / 48000.0 / 10.0), 1e-6);
    det.set_attack_time(0.0005f);
    EXPECT_EQ(det.attack, 0.f);
    det.set_release_time(100.f);
    EXPECT_EQ(det.step(0.7f), 0.7f);  // rising: follows at once
    EXPECT_GT(det.step(0.f), 0.69f);  // falling: releases slowly
}

TEST(KestStateVariableFilter, LowAndHighPassAtTheirCorners) {
    StateVariableFilter<float> f;
    EXPECT_NEAR(f.g, std::tan(3.141592653589793 * 1000 / 44100), 1e-7);
    f.prepare(48000.f, 1);
    f.setCutoffFrequency(1e6f);  // limited to 0.49 fs
    EXPECT_NEAR(f.g, std::tan(3.141592653589793 * 0.49), 1e-2);
    f.setCutoffFrequency(100.f);
    float low = 0.f, high = 0.f;
    for (int i = 0; i < 48000; ++i) {
        auto o = f.step(0, 1.f);
        low = o.low;
        high = o.high;
    }
    EXPECT_NEAR(low, 1.f, 1e-4f);
    EXPECT_NEAR(high, 0.f, 1e-4f);
}

TEST(KestIIRFilter, FirstOrderSection) {
    ShelfFilter<float> f;
    f.setCoefs({0.5f, 0.25f}, {1.f, -0.5f});
    float buf[3] = {1.f, 0.f, 0.f};
    f.processBlock(buf, 3);
    EXPECT_EQ(buf[0], 0.5f);
    EXPECT_EQ(buf[1], 0.5f);   // z = 0.25 + 0.5 * 0.5
    EXPECT_EQ(buf[2], 0.25f);  // z = 0.5 * 0.5
    f.processBlock(buf, 0);
    f.reset();
    EXPECT_EQ(f.z[1], 0.f);
}

}  // namespace
