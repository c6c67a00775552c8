// The tuned delay: its length from the pitch, the channel rules and the guard against non-finite
// input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "delay/DelayLineByFreq.h"
#include "DelayModulesTestSupport.h"

using vlk::brevoqz_rack::delay::DelayLineByFreq;
using zazivi::testing::ModuleFixture;
using M = DelayLineByFreq;

namespace {
struct DelayLineByFreqTest : ::testing::Test {
    delaytest::DelayWorld world;
    ModuleFixture f{world.model("BrevoQZDelayLineByFreq")};
    M& m = f.as<M>();

    /** Feeds a one-sample impulse on every channel of In Left; the sample index of each channel's
     * peak on Out Left. */
    std::vector<size_t> impulsePeaks(int channels, int samples) {
        std::vector<std::vector<float>> out(channels);
        for (int i = 0; i < samples; ++i) {
            f.setInput(M::INPUT_L, i == 0 ? 1.f : 0.f, channels);
            f.run();
            for (int c = 0; c < channels; ++c) out[c].push_back(f.output(M::OUTPUT_L, c));
        }
        std::vector<size_t> peaks;
        for (auto& o : out) peaks.push_back(delaytest::peakIndex(o));
        return peaks;
    }
};
}  // namespace

TEST_F(DelayLineByFreqTest, TheLengthIsOnePeriodLessTheCorrectionHeldTo12Through16384) {
    const struct {
        float note, correction, expected;
    } cases[] = {
        {60.f, 0.f, 48000.f / 261.6256f},                         // the knob at 0, 0 V
        {60.f, 1.f, 48000.f / 261.6256f - 1.f},                   // one sample shorter
        {60.f + 12.f * 15.f, 0.f, 12.f},                          // far above: held at 12
        {-60.f, 0.f, 16384.f},                                    // far below: held at the line's length
        {120.f, 20.f, 12.f},                                      // a correction beyond the period
        {std::numeric_limits<float>::quiet_NaN(), 0.f, 16384.f},  // a NaN pitch reads the table's bottom
    };
    for (const auto& c : cases)
        EXPECT_NEAR(m.delayForNote(c.note, c.correction), c.expected, 0.01f) << c.note;
}

TEST_F(DelayLineByFreqTest, AnImpulseLeavesOnePeriodLaterOnBothSides) {
    const auto peaks = impulsePeaks(1, 400);
    EXPECT_TRUE(peaks[0] == 183 || peaks[0] == 184) << peaks[0];
    f.setInput(M::INPUT_L, 1.f);
    f.run(10);
    EXPECT_EQ(f.output(M::OUTPUT_L), f.output(M::OUTPUT_R));  // In Right unpatched: the left feeds both
    EXPECT_EQ(f.outputChannels(M::OUTPUT_L), 1);
}

TEST_F(DelayLineByFreqTest, EachVOctSlotTunesItsOwnChannelOnly) {
    // An octave up halves the period to about 91.7 samples; 0 V keeps it at 183.5.
    const struct {
        std::vector<float> voct;
        size_t expected[4];  // the lower of the two samples the peak may fall on
    } cases[] = {
        {{1.f}, {91, 183, 183, 183}},  // one channel: channel 0 only, the others at 0 V
        {{1.f, 0.f, 1.f, 0.f}, {91, 183, 91, 183}},
    };
    for (const auto& c : cases) {
        f.setInputs(M::INPUT_VOCT, c.voct);
        const auto peaks = impulsePeaks(4, 300);
        ASSERT_EQ(f.outputChannels(M::OUTPUT_L), 4);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_TRUE(peaks[ch] == c.expected[ch] || peaks[ch] == c.expected[ch] + 1)
                << c.voct.size() << " channel(s), channel " << ch << ": " << peaks[ch];
    }
}

TEST_F(DelayLineByFreqTest, ANonFiniteInputSampleDoesNotPoisonTheLine) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        f.setInput(M::INPUT_L, bad);
        f.run();
        f.setInput(M::INPUT_L, 0.f);
        f.run(500);
        const auto peaks = impulsePeaks(1, 400);
        EXPECT_TRUE(std::isfinite(f.output(M::OUTPUT_L)));
        EXPECT_TRUE(peaks[0] == 183 || peaks[0] == 184) << peaks[0];
    }
}

// Finite samples near the float range's top stay finite in the line, but the sinc read's sum of twelve
// of them can overflow: the channel starts again from silence at the first such read, so no output
// sample is non-finite, and the line plays on. 10 ms of one sample in three at +-3.4e38 V on every
// input, else +-10 V, then 0.5 V.
TEST_F(DelayLineByFreqTest, HugeFiniteInputNeverLeavesANonFiniteSample) {
    f.setParam(M::VOCT_CENTER, -3.09f);
    f.setParam(M::CORRECTION, 18.f);
    std::mt19937 g(5);
    std::uniform_real_distribution<float> volts(-10.f, 10.f);
    auto next = [&](int i) {
        if (i >= 480) return 0.5f;
        if (g() % 3 == 0) return g() % 2 ? 3.4e38f : -3.4e38f;
        return volts(g);
    };
    for (int i = 0; i < 480 + 4000; ++i) {
        for (int in : {M::INPUT_L, M::INPUT_R, M::INPUT_VOCT}) f.setInput(in, next(i));
        f.run();
        ASSERT_TRUE(std::isfinite(f.output(M::OUTPUT_L)) && std::isfinite(f.output(M::OUTPUT_R))) << i;
    }
    f.setParam(M::VOCT_CENTER, 0.f);
    f.setParam(M::CORRECTION, 0.f);
    f.setInput(M::INPUT_R, 0.f);
    f.setInput(M::INPUT_VOCT, 0.f);
    f.run(500);
    const auto peaks = impulsePeaks(1, 400);
    EXPECT_TRUE(peaks[0] == 183 || peaks[0] == 184) << peaks[0];
}
