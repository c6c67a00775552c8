#include "granular/host/GainControl.hpp"

#include <gtest/gtest.h>

#include <vector>

using copperlad_rivor::GainControl;
using rivor::Frame;

namespace {
struct Stage {
    GainControl g;
    Stage(GainControl::SoftClippingMode mode = GainControl::SOFT_CLIPPING_OFF, float rate = 48000.0f) {
        g.Init(rate, mode, true);
    }
    std::vector<Frame<float>> run(Frame<float> in, int blocks, uint8_t manual = 0,
                                  bool left_unpatched = false, bool right_unpatched = false,
                                  bool live = true) {
        std::vector<Frame<float>> input(12, in), out(12);
        for (int b = 0; b < blocks; ++b)
            g.Process(live, manual, left_unpatched, right_unpatched, input.data(), out.data(), 12);
        return out;
    }
};
}  // namespace

TEST(GainControl, NothingPatchedIsSilentAndRestartsTheSettling) {
    Stage s;
    auto out = s.run({0.3f, 0.3f}, 10, 0, true, true);
    EXPECT_EQ(out[5].l, 0.0f);
    EXPECT_EQ(s.g.gain(), 1.0f);
    EXPECT_EQ(s.g.signal_samples(), 0u);
}

TEST(GainControl, OnlyTheRightInputFeedsBothChannels) {
    Stage s;
    auto out = s.run({0.0f, 0.25f}, 1, 0, true, false);
    EXPECT_EQ(out[11].l, out[11].r);
    EXPECT_GT(out[11].l, 0.25f);  // automatic gain starts above unity (0.9 / 0.5)
}

TEST(GainControl, AutomaticGainHoldsForASecondThenSettlesAndNeverLimits) {
    Stage s;
    s.run({0.1f, 0.1f}, 4000);  // one second
    EXPECT_NEAR(s.g.gain(), 1.8f, 1e-3);
    auto out = s.run({0.1f, 0.1f}, 4000 * 5);
    // The level follows the envelope towards 0.1: gain towards 9.
    EXPECT_GT(s.g.gain(), 8.0f);
    EXPECT_GT(out[0].l, 0.8f);
    auto loud = s.run({0.9f, 0.9f}, 1);
    EXPECT_GT(loud[11].l, 1.0f);  // the engine host limits later
}

TEST(GainControl, SignalCountingStopsWhileNotLive) {
    Stage s;
    s.run({0.1f, 0.1f}, 100, 0, false, false, false);
    EXPECT_EQ(s.g.signal_samples(), 0u);
    s.run({0.1f, 0.1f}, 100);
    EXPECT_EQ(s.g.signal_samples(), 1200u);
}

TEST(GainControl, ManualLimiting) {
    // The manual gain glides 1 % per block to 40 at code 255.
    Stage hard;
    auto out = hard.run({0.5f, -0.5f}, 2000, 255);
    EXPECT_EQ(out[0].l, 1.0f);
    EXPECT_EQ(out[0].r, -1.0f);
    Stage full(GainControl::SOFT_CLIPPING_FULL);
    out = full.run({3.0f / 40.0f, -4.0f / 40.0f}, 3000, 255);
    EXPECT_NEAR(out[11].l, 0.9f, 1e-3);
    EXPECT_NEAR(out[11].r, -1.0f, 1e-3);
}

TEST(GainControl, DriveSaturatesOnlyAboveTheAutomaticGain) {
    Stage unity(GainControl::SOFT_CLIPPING_DRIVE);
    unity.run({0.1f, 0.1f}, 2000, 1);  // about 0 dB against an automatic 1.8
    EXPECT_EQ(unity.g.saturation(), 0.0f);
    Stage hot(GainControl::SOFT_CLIPPING_DRIVE);
    hot.run({0.1f, 0.1f}, 2000, 255);
    EXPECT_NEAR(hot.g.saturation(), 1.0f, 1e-4);
}

TEST(GainControl, QualityChangeKeepsASettledStage) {
    Stage s;
    s.run({0.1f, 0.1f}, 4000 * 7);
    float gain = s.g.gain();
    s.g.Init(24000.0f, GainControl::SOFT_CLIPPING_FULL, false);
    EXPECT_EQ(s.g.gain(), gain);
    EXPECT_EQ(s.g.signal_samples(), 144000u);
}
