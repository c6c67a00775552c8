// The combine engine: waves, vocabulary, ratio continuity, sample-and-hold, gate, crossfade, peak.
#include "shapes/CombineEngine.hpp"

#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

using namespace shapes;

OperatorControls op(Wave wave, double param = 0.5, int ratio = 3, double level = 1.0) {
    OperatorControls o;
    o.wave = wave;
    o.param = param;
    o.ratio = ratio;
    o.level = level;
    return o;
}

TEST(CombineEngine, VocabularyClampsAndFallsBackToEmpty) {
    EXPECT_STREQ(ratioLabel(-3), "1/8");
    EXPECT_STREQ(ratioLabel(20), "x32");
    EXPECT_EQ(ratioValue(11), 12.0);
    EXPECT_STREQ(paramName(static_cast<Wave>(12)), "");
    EXPECT_STREQ(paramName(WAVE_FLAT), "");
    EXPECT_STREQ(paramName(WAVE_INPUT), "SLEW");
    EXPECT_STREQ(algorithmName(ALGO_SAMPLE_HOLD), "S&H");
    EXPECT_STREQ(algorithmFormula(ALGO_XFADE), "(A,B) xfaded by C");
    EXPECT_STREQ(algorithmName(static_cast<Algorithm>(11)), "");
    EXPECT_EQ(randomSegments(WAVE_STEPPED_RANDOM, 0.5), 10.0);
    EXPECT_EQ(randomSegments(WAVE_SMOOTH_RANDOM, 0.25), 8.5);
    EXPECT_EQ(randomSegments(WAVE_SMOOTH_LOOP, 2.0), 16.0);
    EXPECT_EQ(randomSegments(WAVE_SINE, 0.5), 0.0);
    EXPECT_DOUBLE_EQ(paramForSegments(WAVE_STEPPED_LOOP, 10.0), 0.5);
    EXPECT_EQ(paramForSegments(WAVE_SQUARE, 10.0), -1.0);
}

TEST(CombineEngine, WaveShapes) {
    for (double u : {0.1, 0.3, 0.77})
        EXPECT_NEAR(evalOperator(op(WAVE_SINE), u, 0), std::sin(2 * std::numbers::pi * u), 1e-12);
    // A skew of 0 puts the whole first half into 5 % of the cycle.
    EXPECT_NEAR(evalOperator(op(WAVE_SINE, 0.0), 0.05, 0), 0.0, 1e-12);
    EXPECT_GT(evalOperator(op(WAVE_SINE, 0.0), 0.025, 0), 0.99);
    // Square widths of 2 % and 98 %.
    EXPECT_EQ(evalOperator(op(WAVE_SQUARE, 0.0), 0.019, 0), 1.0);
    EXPECT_EQ(evalOperator(op(WAVE_SQUARE, 0.0), 0.021, 0), -1.0);
    EXPECT_EQ(evalOperator(op(WAVE_SQUARE, 1.0), 0.979, 0), 1.0);
    EXPECT_EQ(evalOperator(op(WAVE_SQUARE, 1.0), 0.981, 0), -1.0);
    EXPECT_EQ(evalOperator(op(WAVE_FLAT), 0.4, 0), 1.0);
    EXPECT_NEAR(evalOperator(op(WAVE_ENVELOPE), 0.0, 0), 0.0, 1e-12);
    EXPECT_NEAR(evalOperator(op(WAVE_ENVELOPE), 0.46, 0), 1.0, 1e-12);
}

TEST(CombineEngine, RandomWavesRepeatAsTheyShould) {
    // Free stepped random follows the whole position: the same after a restart, not every cycle.
    EXPECT_EQ(evalOperator(op(WAVE_STEPPED_RANDOM), 0.3, 1), evalOperator(op(WAVE_STEPPED_RANDOM), 0.3, 1));
    EXPECT_NE(evalOperator(op(WAVE_STEPPED_RANDOM), 0.3, 1), evalOperator(op(WAVE_STEPPED_RANDOM), 1.3, 1));
    // The loops repeat every cycle and change with their seed.
    OperatorControls loop = op(WAVE_STEPPED_LOOP);
    EXPECT_EQ(evalOperator(loop, 0.35, 0), evalOperator(loop, 5.35, 0));
    OperatorControls other = loop;
    other.seed = 99;
    EXPECT_NE(evalOperator(loop, 0.3, 0), evalOperator(other, 0.3, 0));
    OperatorControls smooth = op(WAVE_SMOOTH_LOOP);
    EXPECT_NEAR(evalOperator(smooth, 0.999999999, 0), evalOperator(smooth, 0.0, 0), 1e-6);
}

TEST(CombineEngine, FlatAddsItsLevelAndXfadeWithLevelZeroRestsInTheMiddle) {
    CombineEngine e;
    CombineControls c;
    c.ops[0] = op(WAVE_SINE);
    c.ops[1] = op(WAVE_TRIANGLE);
    c.ops[2] = op(WAVE_FLAT, 0.5, 3, 0.5);
    const double a = evalOperator(c.ops[0], 0.2, 0), b = evalOperator(c.ops[1], 0.2, 1);
    EXPECT_NEAR(e.resultAt(c, 0.2, false), a + b + 0.5, 1e-12);
    c.algorithm = ALGO_XFADE;
    c.ops[2].level = 0.0;
    EXPECT_NEAR(e.resultAt(c, 0.2, false), (a + b) / 2, 1e-12);
}

TEST(CombineEngine, GateLetsAThroughWhileBIsAtLeastHalf) {
    CombineEngine e;
    CombineControls c;
    c.algorithm = ALGO_GATE;
    c.ops[0] = op(WAVE_FLAT, 0.5, 3, 0.3);
    c.ops[1] = op(WAVE_SINE);
    c.ops[2] = op(WAVE_FLAT, 0.5, 3, 0.0);
    for (int i = 0; i < 100; ++i) {
        double x = i / 100.0;
        bool open = std::sin(2 * std::numbers::pi * x) >= 0.5;
        EXPECT_NEAR(e.resultAt(c, x, false), open ? 0.3 : 0.0, 1e-12) << x;
    }
}

TEST(CombineEngine, RatioChangeMidCycleKeepsTheOperatorContinuous) {
    CombineEngine e;
    CombineControls c;
    c.ops[1] = op(WAVE_SINE, 0.5, 4);  // x2
    c.ops[0].level = c.ops[2].level = 0.0;
    double before = e.process(c, 0.37, false).raw[1];
    c.ops[1].ratio = 5;  // x3
    double after = e.process(c, 0.37, false).raw[1];
    EXPECT_NEAR(after, before, 1e-12);
    // From there it runs three times as fast.
    double later = e.process(c, 0.38, false).raw[1];
    EXPECT_NEAR(later, std::sin(2 * std::numbers::pi * (0.37 * 2 + 0.01 * 3)), 1e-9);
}

TEST(CombineEngine, SampleAndHoldTakesAAtTheStartOfEachCycleOfB) {
    CombineEngine e;
    CombineControls c;
    c.algorithm = ALGO_SAMPLE_HOLD;
    c.ops[0] = op(WAVE_RAMP_UP);
    c.ops[1] = op(WAVE_SINE, 0.5, 6);  // x4
    c.ops[2].level = 0.0;
    int changes = 0;
    double last = NAN;
    for (int i = 0; i < 400; ++i) {
        double x = i / 400.0;
        double v = e.process(c, x, false).value;
        if (v != last) {
            ++changes;
            double start = std::floor(x * 4) / 4;
            EXPECT_NEAR(v, 2 * start - 1, 1e-12);
        }
        last = v;
    }
    EXPECT_EQ(changes, 4);
    EXPECT_NEAR(e.resultAt(c, 0.6, false), 2 * 0.5 - 1, 1e-12);
}

TEST(CombineEngine, PeakFromTheScanOrFromRecentCyclesWithAnInput) {
    CombineEngine e;
    CombineControls c;  // three sines: peak 3
    e.process(c, 0.1, false);
    EXPECT_NEAR(e.peak, 3.0, 0.01);

    CombineEngine spread;
    spread.scanStepsPerCall = 1;
    double peak = 0.0;
    for (int i = 0; i < 300; ++i) {
        spread.process(c, i / 300.0 * 0.5, false);
        peak = spread.peak;
    }
    EXPECT_NEAR(peak, 3.0, 0.01);

    CombineEngine in;
    c.ops[2] = op(WAVE_INPUT, 0.0);
    c.ops[0].level = c.ops[1].level = 0.0;
    c.ops[2].input = 10.0;  // 2 after the 5 V scale
    in.process(c, 0.1, false);
    EXPECT_NEAR(in.peak, 2.0, 1e-12);
    in.cycleWrapped();
    c.ops[2].input = 2.5;
    in.process(c, 1.1, false);
    EXPECT_NEAR(in.peak, 2.0, 1e-12);  // the previous cycle still counts
    in.cycleWrapped();
    in.process(c, 2.1, false);
    EXPECT_NEAR(in.peak, 0.5, 1e-12);
}

TEST(CombineEngine, InputSlewsWithItsParameter) {
    CombineEngine e;
    e.setSampleRate(6000);
    CombineControls c;
    c.ops[0] = op(WAVE_INPUT, 1.0);  // 1 s
    c.ops[0].input = 5.0;
    EXPECT_EQ(e.process(c, 0.0, false).raw[0], 1.0);  // the first value unchanged
    c.ops[0].input = -5.0;
    double v = e.process(c, 0.0, false).raw[0];
    EXPECT_NEAR(v, 1.0 - 2.0 * (1.0 - std::exp(-1.0 / 6000.0)), 1e-12);
    c.ops[0].param = 0.0;  // no slew, once the parameter is looked at again
    for (int i = 0; i < 32; ++i) v = e.process(c, 0.0, false).raw[0];
    EXPECT_EQ(v, -1.0);
}

}  // namespace

namespace {

// Every algorithm over every wave pair of A and B (C a triangle), bit for bit: the same on every
// target (on x86-64 with the C library's fused multiply-add routines turned off).
TEST(CombineEngine, ValuesAreTheSameBitsOnEveryTarget) {
    uint64_t h = 0xCBF29CE484222325ull;
    auto add = [&h](double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 0x100000001B3ull;
    };
    for (int algo = 0; algo < kAlgorithmCount; ++algo)
        for (int wa = 0; wa < 10; ++wa)
            for (int wb = 0; wb < 10; wb += 3) {
                CombineEngine e;
                CombineControls c;
                c.algorithm = static_cast<Algorithm>(algo);
                c.ops[0] = op(static_cast<Wave>(wa), 0.3, 4, 0.9);
                c.ops[1] = op(static_cast<Wave>(wb), 0.7, 6, 0.8);
                c.ops[2] = op(WAVE_TRIANGLE, 0.4, 2, 0.5);
                c.ops[0].seed = 77;
                for (int i = 0; i < 64; ++i) {
                    const CombineOutput out = e.process(c, 3.0 + i / 64.0, i % 2 == 1);
                    add(out.value);
                    add(e.peak);
                }
            }
    EXPECT_TRUE(zazivi::testing::matchesPinned("combine/every-algorithm", h));
}

}  // namespace
