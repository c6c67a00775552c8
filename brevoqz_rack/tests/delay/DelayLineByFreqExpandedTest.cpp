// The expanded tuned delay: fine tuning, the feedback level and its decibel display, the limiter,
// the channel rules, the guard against non-finite input, and its panel's meter and menu.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <zazivi/testing/PanelFixture.hpp>

#include "delay/DelayLineByFreqExpanded.h"
#include "delay/DelayLineByFreqExpandedWidget.h"
#include "DelayModulesTestSupport.h"
#include "widgets/Buttons.h"

using vlk::brevoqz_rack::delay::DelayLineByFreqExpanded;
using zazivi::testing::ModuleFixture;
using M = DelayLineByFreqExpanded;

namespace {
struct ExpandedTest : ::testing::Test {
    delaytest::DelayWorld world;
    ModuleFixture f{world.model("BrevoQZDelayLineByFreqExpanded")};
    M& m = f.as<M>();

    /** An impulse on Left; the peak's sample index on each output side, channel c. */
    std::pair<size_t, size_t> impulsePeaks(int channels = 1, int c = 0, int samples = 400) {
        std::vector<float> l, r;
        for (int i = 0; i < samples; ++i) {
            f.setInput(M::INPUT_L, i == 0 ? 1.f : 0.f, channels);
            f.run();
            l.push_back(f.output(M::OUTPUT_L, c));
            r.push_back(f.output(M::OUTPUT_R, c));
        }
        return {delaytest::peakIndex(l), delaytest::peakIndex(r)};
    }
    std::string feedbackText() { return m.paramQuantities[M::FEEDBACK_LEVEL]->getDisplayValueString(); }
};
}  // namespace

TEST_F(ExpandedTest, TheFeedbackLevelShowsItsGainInDecibels) {
    const struct {
        float value, range;
        const char* text;
    } cases[] = {{0.98f, 0.f, "-0.0003779 dB"}, {0.98f, 1.f, "-0.003475 dB"}, {0.f, 1.f, "-inf dB"},
                 {0.f, 0.f, "-1 dB"},           {1.f, 0.f, "0 dB"},           {0.5f, 1.f, "-2.499 dB"}};
    EXPECT_EQ(f.param(M::FEEDBACK_LEVEL), 0.98f);
    for (const auto& c : cases) {
        f.setParam(M::FEEDBACK_RANGE, c.range);
        f.setParam(M::FEEDBACK_LEVEL, c.value);
        EXPECT_EQ(feedbackText(), c.text) << c.value << " " << c.range;
    }
}

TEST_F(ExpandedTest, TypedFeedbackLevelsAboveZeroDecibelsGiveFullGain) {
    auto* q = m.paramQuantities[M::FEEDBACK_LEVEL];
    for (float range : {0.f, 1.f}) {
        f.setParam(M::FEEDBACK_RANGE, range);
        for (const char* text : {"0", "3", "+12 dB"}) {
            q->setDisplayValueString(text);
            EXPECT_FLOAT_EQ(q->getValue(), 1.f) << text << " " << range;
        }
        q->setDisplayValueString("-inf");
        EXPECT_EQ(q->getValue(), 0.f);
        q->setDisplayValueString("-2.499");
        if (range > 0.5f) {
            EXPECT_NEAR(M::feedbackGain(q->getValue(), false), 0.75f, 1e-3f);
        }
    }
}

TEST_F(ExpandedTest, FeedbackGainOverTheRanges) {
    const struct {
        float level;
        bool compact;
        float gain;
    } cases[] = {
        {-5.f, true, 0.f}, {1.f, true, 1.f}, {0.f, false, 0.f}, {2.f, false, 0.f}, {3.f, false, -3.f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(M::feedbackGain(c.level, c.compact), c.gain) << c.level;
}

TEST_F(ExpandedTest, FineTuningMovesEachSideBySemitones) {
    auto [l, r] = impulsePeaks();
    EXPECT_TRUE(l == 182 || l == 183) << l;  // 183.47 less the default correction of 1
    EXPECT_EQ(l, r);
    f.setParam(M::FINE_LEFT, 100.f);
    f.setParam(M::FINE_RIGHT, -100.f);
    std::tie(l, r) = impulsePeaks();
    EXPECT_TRUE(l == 172 || l == 173) << l;  // 183.47 / 2^(1/12) - 1
    EXPECT_TRUE(r == 193 || r == 194) << r;  // 183.47 * 2^(1/12) - 1
}

TEST_F(ExpandedTest, TheLimiterHoldsWhatEntersTheLines) {
    const struct { float choice, expected; } cases[] = {{2.f, 5.f}, {1.f, 8.f}, {0.f, 8.f}};
    for (const auto& c : cases) {
        f.setParam(M::CLAMP, c.choice);
        f.setInput(M::INPUT_L, 8.f);
        f.run(2000);
        EXPECT_NEAR(f.output(M::OUTPUT_L), c.expected, 0.001f * c.expected)
            << c.choice;  // the sinc's DC gain
    }
    m.params[M::CLAMP].setValue(1.6f);  // from a patch: truncated, the 10 V limit
    f.setInput(M::INPUT_L, 12.f);
    f.run(2000);
    EXPECT_NEAR(f.output(M::OUTPUT_L), 10.f, 0.01f);
}

TEST_F(ExpandedTest, AOneChannelVOctInputTunesChannelZeroOnly) {
    // An octave up on channel 0: 91.7 samples less the correction; the other channels read 0 V,
    // 183.5 less the correction.
    f.setInput(M::INPUT_VOCT, 1.f);
    for (int c = 0; c < 4; ++c) {
        auto [l, r] = impulsePeaks(4, c);
        const size_t low = c == 0 ? 90 : 182;
        EXPECT_TRUE(l == low || l == low + 1) << c << " " << l;
        EXPECT_EQ(r, l) << c;
    }
}

TEST_F(ExpandedTest, NonFiniteFeedbackDoesNotPoisonTheLinesOrFilters) {
    f.setParam(M::LP_ON, 1.f);
    f.setParam(M::HP_ON, 1.f);
    f.setParam(M::FEEDBACK_RANGE, 1.f);
    f.setParam(M::FEEDBACK_LEVEL, 1.f);
    f.setInput(M::FEEDBACK_L, std::numeric_limits<float>::quiet_NaN());
    f.run(16);
    f.setInput(M::FEEDBACK_L, 0.f);
    f.run(1000);
    auto [l, r] = impulsePeaks();
    EXPECT_TRUE(std::isfinite(f.output(M::OUTPUT_L)));
    EXPECT_TRUE(l == 182 || l == 183) << l;
}

TEST_F(ExpandedTest, NoiseExcitesTheLinesOnlyAboveItsThreshold) {
    f.setInput(M::FEEDBACK_L, 0.f);
    f.setInput(M::NOISE_LEVEL, 0.0001f);
    f.run(1000);
    EXPECT_EQ(f.output(M::OUTPUT_L), 0.f);
    f.setInput(M::NOISE_LEVEL, 10.f);
    auto out = delaytest::record(f, M::OUTPUT_L, 1000);
    float peak = 0.f;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.5f);
    EXPECT_LT(peak, 1.5f);  // +-1 V of noise, through the sinc read
}

TEST_F(ExpandedTest, PanelMeterAndLimiterMenu) {
    zazivi::testing::PanelFixture p(world.model("BrevoQZDelayLineByFreqExpanded"));
    auto& pm = p.as<M>();
    rack::ui::Menu* menu = p.openContextMenu();
    EXPECT_TRUE(delaytest::hasEntry(p.menuTexts(menu), "Delay Line Limiter"));
    EXPECT_TRUE(delaytest::hasEntry(p.menuTexts(menu), "Hardclip @+/- 10V [\u2714]"));
    EXPECT_TRUE(p.clickMenuItem(menu, "Hardclip @+/-  5V"));
    EXPECT_EQ(pm.params[M::CLAMP].getValue(), 2.f);

    auto meters =
        zazivi::testing::descendantsOfType<vlk::brevoqz_rack::delay::ui::DelayLineMeterWidget>(p.panel());
    ASSERT_EQ(meters.size(), 1u);
    pm.meterLevels[0] = 1.f;
    EXPECT_FLOAT_EQ(meters[0]->fill(0), 0.2f);
    pm.meterLevels[0] = 7.f;
    EXPECT_FLOAT_EQ(meters[0]->fill(0), 1.f);
    EXPECT_EQ(
        zazivi::testing::descendantsOfType<vlk::brevoqz_rack::widgets::ActivateKnobSwitch>(p.panel()).size(),
        3u);
}
