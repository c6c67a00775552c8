#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "ControlTypes.h"
#include "ParameterTestSupport.h"
#include "dsp/OscillatorCutFilters.h"

namespace {

struct CutParameters {
    Parameter low, high;
    CutParameters(float lowValue, float highValue) {
        low.set_type(ctl_freq_audible_deactivatable_low);
        high.set_type(ctl_freq_audible_deactivatable_high);
        low.value.f = lowValue;
        high.value.f = highValue;
        low.deactivated = high.deactivated = false;
    }
};

void fillBlock(float* left, float* right) {
    for (int k = 0; k < 16; ++k) {
        left[k] = std::sin(0.9f * static_cast<float>(k)) * 0.7f;
        right[k] = std::cos(0.4f * static_cast<float>(k)) * 0.6f;
    }
}

}  // namespace

// Out-of-range values are held to the parameter's range; a NaN is held to the minimum rather than
// reaching the filter state, where it would stay for good.
TEST(OscillatorCutFilters, BlockValuesAreHeldToTheRange) {
    auto storage = paramtest::makeStorage();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CutParameters p(0.f, 0.f);
    const struct {
        float value;
        bool toMinimum;
    } cases[] = {{nan, true}, {-1000.f, true}, {1000.f, false}};
    for (const auto& c : cases) {
        OscillatorCutFilters held(storage.get()), direct(storage.get());
        const float low = c.toMinimum ? p.low.min_value.f : p.low.max_value.f;
        const float high = c.toMinimum ? p.high.min_value.f : p.high.max_value.f;
        float l1[16], r1[16], l2[16], r2[16];
        fillBlock(l1, r1);
        fillBlock(l2, r2);
        held.apply(p.low, c.value, p.high, c.value, l1, r1);
        direct.apply(p.low, low, p.high, high, l2, r2);
        for (int k = 0; k < 16; ++k) {
            ASSERT_FALSE(std::isnan(l1[k])) << c.value << " " << k;
            ASSERT_EQ(l1[k], l2[k]) << c.value << " " << k;
            ASSERT_EQ(r1[k], r2[k]) << c.value << " " << k;
        }
    }
}

// The Sine's pair fuses each product with an input or a target into its sum; the others round
// every operation. The same design through each gives the filter's own bits.
TEST(OscillatorCutFilters, EachRoundingRunsItsOwnFilterStep) {
    auto storage = paramtest::makeStorage();
    CutParameters p(-20.f, 30.f);
    double states[2][8];
    for (StepRounding r : {StepRounding::Separate, StepRounding::Fused}) {
        OscillatorCutFilters cuts(storage.get(), r);
        cuts.start(p.low, p.high);
        OscillatorCutFilters::Filter low = cuts.low_cut, high = cuts.high_cut;
        float left[16], right[16], expectLeft[16], expectRight[16];
        fillBlock(left, right);
        fillBlock(expectLeft, expectRight);
        cuts.apply(p.low, p.low.value.f, p.high, p.high.value.f, left, right);
        for (int half = 0; half < 16; half += 8) {
            for (auto* f : {&low, &high}) {
                if (r == StepRounding::Fused)
                    f->process_block_fused(expectLeft + half, expectRight + half);
                else
                    f->process_block(expectLeft + half, expectRight + half);
            }
        }
        for (int k = 0; k < 16; ++k) {
            ASSERT_EQ(left[k], expectLeft[k]) << static_cast<int>(r) << " " << k;
            ASSERT_EQ(right[k], expectRight[k]) << static_cast<int>(r) << " " << k;
        }
        // The double-precision histories show the rounding where the float outputs may hide it.
        int i = 0;
        for (const auto& pair : {std::make_pair(&cuts.low_cut, &low), std::make_pair(&cuts.high_cut, &high)})
            for (int c = 0; c < 2; ++c) {
                EXPECT_EQ(pair.first->s1[c], pair.second->s1[c]);
                EXPECT_EQ(pair.first->s2[c], pair.second->s2[c]);
                states[static_cast<int>(r)][i++] = pair.first->s1[c];
                states[static_cast<int>(r)][i++] = pair.first->s2[c];
            }
    }
    int differing = 0;
    for (int k = 0; k < 8; ++k) differing += states[0][k] != states[1][k];
    EXPECT_GT(differing, 0);  // otherwise a swapped rounding would pass unseen
}

// A retrigger snaps the coefficients to their targets. A filter caught mid-glide drops a state that
// no longer fits them: kept, the misfit rang a low cut of a few Hz up a hundredfold, and retriggers
// six blocks apart stacked it without bound. A settled filter keeps its state.
TEST(OscillatorCutFilters, RetriggersWhileTheCutsMoveStayBounded) {
    auto storage = paramtest::makeStorage();
    CutParameters p(-60.f, 70.f);
    OscillatorCutFilters cuts(storage.get());
    cuts.start(p.low, p.high);
    std::minstd_rand random(1);
    const auto uniform = [&random](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(random() - 1) / 2147483646.f;
    };
    float peak = 0.f;
    for (int block = 0; block < 4000; ++block) {
        if (block % 6 == 0) cuts.start(p.low, p.high);
        float left[16], right[16];
        // A slow wave with a little noise: what a low oscillator note gives the cuts.
        for (int k = 0; k < 16; ++k)
            left[k] = right[k] =
                0.7f * std::sin(0.001f * static_cast<float>(16 * block + k)) + uniform(-0.3f, 0.3f);
        cuts.apply(p.low, uniform(-60.f, 70.f), p.high, uniform(-60.f, 70.f), left, right);
        for (float v : left) peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LT(peak, 2.f);

    for (int block = 0; block < 2000; ++block) {  // held values: the glide settles
        float left[16], right[16];
        fillBlock(left, right);
        cuts.apply(p.low, -20.f, p.high, 30.f, left, right);
    }
    ASSERT_TRUE(cuts.low_cut.glide_settled());
    ASSERT_TRUE(cuts.high_cut.glide_settled());
    const double kept[] = {cuts.low_cut.s1[0], cuts.low_cut.s2[1], cuts.high_cut.s1[1], cuts.high_cut.s2[0]};
    cuts.start(p.low, p.high);
    EXPECT_EQ(cuts.low_cut.s1[0], kept[0]);
    EXPECT_EQ(cuts.low_cut.s2[1], kept[1]);
    EXPECT_EQ(cuts.high_cut.s1[1], kept[2]);
    EXPECT_EQ(cuts.high_cut.s2[0], kept[3]);
    EXPECT_NE(kept[0], 0.0);
}

// A retrigger one block into a glide of the low cut, after a slow wave of 0.7: the state is kept bit
// for bit where it rings within what the snapped cut could hold from such inputs (its ring's size
// within 0.7 x about 2), and starts from silence where it rings past that. Without the clear the
// second state rings to 1.68 (the snapped coefficients run on with no input).
TEST(OscillatorCutFilters, ARetriggerMidGlideClearsOnlyAStateThatRingsPastWhatTheCutHolds) {
    auto storage = paramtest::makeStorage();
    const struct {
        float from, to;
        bool kept;
    } rows[] = {{-20.f, -40.f, true}, {-20.f, -60.f, false}};
    for (const auto& row : rows) {
        CutParameters p(row.from, 70.f);
        p.high.deactivated = true;
        OscillatorCutFilters cuts(storage.get());
        cuts.start(p.low, p.high);
        for (int block = 0; block < 3000; ++block) {
            float left[16], right[16];
            for (int k = 0; k < 16; ++k)
                left[k] = right[k] = 0.7f * std::sin(0.01f * static_cast<float>(16 * block + k));
            cuts.apply(p.low, block < 2999 ? row.from : row.to, p.high, 70.f, left, right);
        }
        ASSERT_FALSE(cuts.low_cut.glide_settled());
        OscillatorCutFilters::Filter snapped = cuts.low_cut;
        snapped.snap_coefficients();
        double ring = 0;
        for (int k = 0; k < 40000; ++k) {
            float l = 0.f, r = 0.f;
            snapped.filter_stereo_sample(l, r);
            ring = std::max(ring, static_cast<double>(std::fabs(l)));
        }
        const double before[] = {cuts.low_cut.s1[0], cuts.low_cut.s1[1], cuts.low_cut.s2[0],
                                 cuts.low_cut.s2[1]};
        p.low.value.f = row.to;
        cuts.start(p.low, p.high);
        const double after[] = {cuts.low_cut.s1[0], cuts.low_cut.s1[1], cuts.low_cut.s2[0],
                                cuts.low_cut.s2[1]};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], row.kept ? before[i] : 0.0) << row.to << " " << i;
        if (row.kept)
            EXPECT_LT(ring, 2 * 0.7) << row.to;
        else
            EXPECT_GT(ring, 2 * 0.7) << row.to;
    }
}
