// The stereo delay: its quantities, lengths, clock sync, clippers, filters, the guards on its lines
// and its panel's readout and menus.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <zazivi/testing/PanelFixture.hpp>

#include "delay/Delay.h"
#include "DelayModulesTestSupport.h"
#include "delay/DelayWidget.h"

using vlk::brevoqz_rack::delay::Delay;
using zazivi::testing::ModuleFixture;
using M = Delay;

namespace {
struct DelayTest : ::testing::Test {
    delaytest::DelayWorld world;
    ModuleFixture f{world.model("BrevoQZDelay")};
    M& m = f.as<M>();

    DelayTest() {
        f.setParam(M::FEEDBACK, 0.f);
        f.setParam(M::TIME_L, -6.f);  // 2^-6 s: 750 samples at 48 kHz
        f.setParam(M::TIME_R, -6.f);
        f.run(16);  // the filters get their first coefficients at the first block step
    }
    std::string text(int id) { return m.paramQuantities[id]->getDisplayValueString(); }
    /** An impulse into Left; the sample index of Out Left's peak within n samples. */
    size_t impulsePeak(int n) {
        std::vector<float> out;
        for (int i = 0; i < n; ++i) {
            f.setInput(M::INPUT_L, i == 0 ? 5.f : 0.f);
            f.run();
            out.push_back(f.output(M::OUTPUT_L));
        }
        return delaytest::peakIndex(out);
    }
    /** Quarter-note pulses on the clock input, period samples apart. */
    void clockPulses(int count, int period) {
        for (int i = 0; i < count; ++i) {
            f.setInput(M::CLOCK_IN, 10.f);
            f.run();
            f.setInput(M::CLOCK_IN, 0.f);
            f.run(period - 1);
        }
    }
};
}  // namespace

TEST_F(DelayTest, ANewModuleShowsItsDefaults) {
    ModuleFixture fresh(world.model("BrevoQZDelay"));
    auto& d = fresh.as<M>();
    const struct {
        int id;
        const char* text;
    } cases[] = {{M::TIME_L, "  1.000 s"}, {M::TIME_R, "  1.000 s"}, {M::TIME_TWEAK, "0"},
                 {M::FEEDBACK, "50"},      {M::MIX, "100"},          {M::MOD_RATE, "  4.00 Hz"}};
    for (const auto& c : cases) EXPECT_EQ(d.paramQuantities[c.id]->getDisplayValueString(), c.text) << c.id;
    EXPECT_EQ(d.clipMode, M::HARD_10V);
    EXPECT_EQ(d.modulationDisplayValue(10), 0.f);
}

TEST_F(DelayTest, TypedTimesAreSecondsAndTypedRatesHertz) {
    const struct {
        int id;
        const char* typed;
        float value;
    } cases[] = {{M::TIME_L, "0.5", -1.f},
                 {M::TIME_L, "0", -6.643856f},
                 {M::MOD_RATE, "9", 3.f},
                 {M::MOD_RATE, "-2", 0.f}};
    for (const auto& c : cases) {
        m.paramQuantities[c.id]->setDisplayValueString(c.typed);
        EXPECT_NEAR(f.param(c.id), c.value, 1e-5f) << c.typed;
    }
}

TEST_F(DelayTest, TheLengthFollowsTheTimeKnobAndTheTweak) {
    EXPECT_EQ(impulsePeak(900), 750u);
    f.setParam(M::TIME_TWEAK, 1.f);  // the log2 time scaled by 1.02: 2^-6.12 s
    EXPECT_NEAR(static_cast<float>(impulsePeak(900)), 48000.f * std::exp2(-6.12f), 1.f);
}

TEST_F(DelayTest, ModulationHoldsTheLengthWithinTheWrittenPast) {
    f.setParam(M::FIRST_DEPTH + 0 * 4 + 0, -1.f);  // Mod 1 to Left Delay, full depth down
    f.setInput(M::MOD_INPUT, 10.f);                // 2^-16.6 s: under one sample
    const size_t peak = impulsePeak(40);
    EXPECT_EQ(peak, 6u);  // held at the sinc read's reach, not the line's far end
    EXPECT_FLOAT_EQ(M::lineReadLength(std::numeric_limits<float>::quiet_NaN()), 6.f);
    EXPECT_FLOAT_EQ(M::lineReadLength(1e9f), M::lineLength - 6.f);
}

TEST_F(DelayTest, ClipModes) {
    const struct {
        uint8_t mode;
        float in, out;
    } cases[] = {{M::NO_CLIP, 5.f, 5.f},    {M::SOFT_5V, 1.5f, 1.f},
                 {M::SOFT_5V, 9.f, 1.f},    {M::SOFT_10V, 3.f, 2.f},
                 {M::SOFT_10V, -9.f, -2.f}, {M::HARD_10V, 2.5f, 2.f},
                 {M::HARD_10V, 0.5f, 0.5f}, {7, 9.f, 9.f}};
    for (const auto& c : cases)
        EXPECT_NEAR(M::clip(c.mode, c.in), c.out, 1e-6f) << int(c.mode) << " " << c.in;
}

TEST_F(DelayTest, DryPathSumsPolyphonicInputsAndFeedsAnUnpatchedRight) {
    f.setParam(M::MIX, 0.f);
    f.setInput(M::INPUT_L, 1.f, 4);
    f.run(20);
    EXPECT_NEAR(f.output(M::OUTPUT_L), 4.f, 1e-5f);
    EXPECT_NEAR(f.output(M::OUTPUT_R), 4.f, 1e-5f);
}

TEST_F(DelayTest, ModulationTakesFeedbackAndMixPastTheirKnobs) {
    const struct {
        uint8_t mode;
        float feedbackDepth;   // 10 V on the first modulation input adds this to the knob's 1
        float lateLo, lateHi;  // the peak of the output's last 3000 samples, volts
    } cases[] = {
        // Feedback 1.4 into the hard clipper: the echoes grow and oscillate at the clip level.
        {M::HARD_10V, 0.4f, 9.99f, 10.f},
        // And into the soft one, which stops them where x - x^3/27 gives back 1/1.4 of the read.
        {M::SOFT_10V, 0.4f, 5.f, 10.f},
        // At 1 the low cut takes a little on every pass: the echoes die away.
        {M::HARD_10V, 0.f, 0.f, 5.f},
    };
    for (const auto& c : cases) {
        ModuleFixture g{world.model("BrevoQZDelay")};
        g.setParam(M::TIME_L, -6.f);
        g.setParam(M::TIME_R, -6.f);
        g.setParam(M::MIX, 1.f);
        g.setParam(M::FEEDBACK, 1.f);
        g.setParam(M::CLIP_MODE, static_cast<float>(c.mode));
        g.setParam(M::FIRST_DEPTH + 4 * M::FEEDBACK, c.feedbackDepth);
        g.setInput(M::MOD_INPUT, 10.f);
        g.run(16);
        float peak = 0.f;
        for (int i = 0; i < 120000; ++i) {
            g.setInput(M::INPUT_L, i == 0 ? 5.f : 0.f);
            g.run();
            if (i >= 117000) peak = std::max(peak, std::fabs(g.output(M::OUTPUT_L)));
        }
        EXPECT_GE(peak, c.lateLo) << int(c.mode) << " " << c.feedbackDepth;
        EXPECT_LE(peak, c.lateHi) << int(c.mode) << " " << c.feedbackDepth;
    }
    // Mix 2: twice the wet less the dry; before the first echo that is -1 x the input.
    f.setParam(M::MIX, 1.f);
    f.setParam(M::FIRST_DEPTH + 4 * M::MIX, 1.f);
    f.setInput(M::MOD_INPUT, 10.f);
    f.setInput(M::INPUT_L, 1.f);
    f.run(16);
    EXPECT_FLOAT_EQ(f.output(M::OUTPUT_L), -1.f);
}

TEST_F(DelayTest, AnOpenLoopGrowsUntilItRestartsFromSilence) {
    // No clipper, feedback 1 and crossfeed 0.9 with 10 ms times: a correlated pair gains 1.9 on every
    // pass until the lines pass the float range. They restart from silence instead of putting out
    // infinities or numbers of no kind.
    f.setParam(M::MIX, 1.f);
    f.setParam(M::FEEDBACK, 1.f);
    f.setParam(M::CROSSFEED, 0.9f);
    f.setParam(M::CLIP_MODE, static_cast<float>(M::NO_CLIP));
    f.setParam(M::TIME_L, std::log2(0.01f));
    f.setParam(M::TIME_R, std::log2(0.01f));
    float largest = 0.f;
    int firstSilent = -1;
    for (int i = 0; i < 144000; ++i) {
        f.setInput(M::INPUT_L, i == 0 ? 5.f : 0.f);
        f.run();
        for (int o : {M::OUTPUT_L, M::OUTPUT_R}) {
            const float v = f.output(o);
            ASSERT_TRUE(std::isfinite(v)) << "sample " << i;
            largest = std::max(largest, std::fabs(v));
        }
        if (largest > 1e30f && firstSilent < 0 && f.output(M::OUTPUT_L) == 0.f) firstSilent = i;
    }
    EXPECT_GT(largest, 1e30f);
    ASSERT_GE(firstSilent, 0);
    // From the restart on nothing is left in the loop.
    EXPECT_EQ(f.output(M::OUTPUT_L), 0.f);
    EXPECT_EQ(f.output(M::OUTPUT_R), 0.f);
}

TEST_F(DelayTest, UnpatchedModulationLeavesEveryKnobItsOwnValue) {
    // The zero amounts of an unpatched modulation are stored once: every unpatching must clear what
    // the last patched sample left, in the value, the amount and the panel's ring.
    f.setParam(M::MIX, 0.25f);
    f.setParam(M::FIRST_DEPTH + 4 * M::MIX, 0.5f);
    f.run(8);  // the depths follow their knobs at the next block step
    for (const float volts : {10.f, -10.f}) {
        f.setInput(M::MOD_INPUT, volts);
        f.run(1);
        EXPECT_FLOAT_EQ(m.values[M::MIX], 0.25f + 0.05f * volts);
        EXPECT_FLOAT_EQ(m.modulationDisplayValue(M::MIX), 0.05f * volts);
        f.disconnectInput(M::MOD_INPUT);
        f.run(1);
        EXPECT_EQ(m.values[M::MIX], 0.25f);
        EXPECT_EQ(m.modValues[M::MIX], 0.f);
        EXPECT_EQ(m.modulationDisplayValue(M::MIX), 0.f);
    }
}

TEST_F(DelayTest, LoCutAboveNyquistSilencesTheLines) {
    f.setParam(M::LOCUT, 70.f);
    f.setInput(M::INPUT_L, 5.f);
    f.run(10000);  // the coefficients glide to zero
    EXPECT_NEAR(f.output(M::OUTPUT_L), 0.f, 1e-6f);
}

TEST_F(DelayTest, ANonFiniteInputSampleDoesNotPoisonTheLines) {
    f.setInput(M::INPUT_L, std::numeric_limits<float>::quiet_NaN());
    f.run();
    f.setInput(M::INPUT_L, 0.f);
    f.run(2000);
    EXPECT_EQ(impulsePeak(900), 750u);
    EXPECT_TRUE(std::isfinite(f.output(M::OUTPUT_L)));
}

TEST_F(DelayTest, AClockSnapsTheTimesToTheMeasuredTempo) {
    f.setParam(M::TIME_L, -5.6f);  // snaps to 2^-6 x 4/3 at 120 BPM
    clockPulses(1, 12000);
    EXPECT_FALSE(m.tempoSyncActive);  // no tempo measured yet: nothing is timed by a placeholder
    EXPECT_EQ(text(M::TIME_L).find(" s"), 7u);
    clockPulses(2, 12000);  // 240 BPM
    EXPECT_TRUE(m.tempoSyncActive);
    EXPECT_EQ(text(M::TIME_L).find(" s"), std::string::npos);
    EXPECT_NEAR(static_cast<float>(impulsePeak(700)), 48000.f * std::exp2(-6.f) * 4.f / 3.f / 2.f, 1.f);
}

TEST_F(DelayTest, ARateChangeKeepsTheMeasuredTempo) {
    clockPulses(3, 12000);  // 240 BPM: 2^-6 s at 120 BPM becomes 375 samples at 48 kHz
    f.setSampleRate(96000.f);
    f.setInput(M::CLOCK_IN, 0.f);
    EXPECT_EQ(impulsePeak(900), 750u);  // 375 samples at twice the rate, not 1 BPM's line end
    f.disconnectInput(M::CLOCK_IN);
    f.run();
    EXPECT_FALSE(m.tempoSyncActive);
}

TEST_F(DelayTest, TempoVoltageStyleIsSavedAndSetsTheRatio) {
    m.clockProc.clockStyle = decltype(m.clockProc)::BPM_CV;
    auto copy = f.roundTrip();
    auto& d = copy->as<M>();
    EXPECT_EQ(d.clockProc.clockStyle.load(), decltype(d.clockProc)::BPM_CV);
    copy->setInput(M::CLOCK_IN, 1.f);
    copy->run();
    EXPECT_TRUE(d.tempoSyncActive);
    EXPECT_FLOAT_EQ(d.storage->tempoSyncRatio, 2.f);
}

TEST_F(DelayTest, PanelReadoutLabelAndMenus) {
    zazivi::testing::PanelFixture p(world.model("BrevoQZDelay"));
    auto& d = p.as<M>();
    auto readouts = zazivi::testing::descendantsOfType<vlk::brevoqz_rack::delay::ui::TimeDisplay>(p.panel());
    ASSERT_EQ(readouts.size(), 1u);
    p.step();
    EXPECT_EQ(readouts[0]->leftText, "  1.000 s");

    d.params[M::CLIP_MODE].setValue(2.4f);
    rack::ui::Menu* menu = p.openContextMenu();
    auto texts = p.menuTexts(menu);
    EXPECT_TRUE(delaytest::hasEntry(texts, "Softclip @+/-10V [\u2714]"));
    EXPECT_TRUE(delaytest::hasEntry(texts, "Clock in QuarterNotes [\u2714]"));
    EXPECT_TRUE(p.clickMenuItem(menu, "Clock in BPM CV"));
    EXPECT_EQ(d.clockProc.clockStyle.load(), decltype(d.clockProc)::BPM_CV);
    d.params[M::CLIP_MODE].setValue(2.5f);
    EXPECT_TRUE(delaytest::hasEntry(p.menuTexts(p.openContextMenu()), "Hardclip @+/-10V [\u2714]"));
}
