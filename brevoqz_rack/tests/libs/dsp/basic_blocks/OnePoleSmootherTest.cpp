#include "basic_blocks/dsp/OnePoleSmoother.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vlk::basic_blocks::dsp::OnePoleSmoother;
using vlk::basic_blocks::dsp::StepRounding;

TEST(OnePoleSmoother, FirstTargetIsTakenAtOnceLaterOnesGlide) {
    OnePoleSmoother<float> s;
    EXPECT_FLOAT_EQ(s.rate, 0.004f);
    s.newValue(2.f);
    EXPECT_EQ(s.value, 2.f);
    s.newValue(4.f);
    EXPECT_EQ(s.value, 2.f);
    s.setRate(0.25f, 0.75f);
    s.process();
    EXPECT_FLOAT_EQ(s.value, 2.5f);
    s.snap();
    EXPECT_EQ(s.value, 4.f);

    OnePoleSmoother<float> held;
    held.snapTo(-1.f);
    held.newValue(3.f);
    EXPECT_EQ(held.value, -1.f);  // already holding a value: no jump to the new target
    held.process();
    EXPECT_EQ(held.value, -1.f * 0.996f + 3.f * 0.004f);

    OnePoleSmoother<double> d;
    d.newValue(1.0);
    d.newValue(0.0);
    d.process();
    EXPECT_DOUBLE_EQ(d.value, double(0.996f));
}

// Values whose two roundings differ: the classic oscillators round every operation, the Sine rounds
// value x keep + (target x rate) once.
TEST(OnePoleSmoother, EachRoundingKeepsItsOwnBits) {
    const struct {
        double value, target;
    } cases[] = {{0.1, 0.7}, {1.0 / 3.0, -2.0 / 7.0}, {123.456, 1e-3}, {-0.9, 0.9}};
    int differing = 0;
    for (const auto& c : cases) {
        OnePoleSmoother<double> separate;
        OnePoleSmoother<double, StepRounding::Fused> fused;
        for (auto* s : {&separate.value, &fused.value}) *s = c.value;
        separate.first = fused.first = false;
        separate.keep = fused.keep = 0.996;
        separate.rate = fused.rate = 0.004;
        separate.newValue(c.target);
        fused.newValue(c.target);
        separate.process();
        fused.process();
        EXPECT_EQ(separate.value, c.value * 0.996 + c.target * 0.004) << c.value;
        EXPECT_EQ(fused.value, std::fma(c.value, 0.996, c.target * 0.004)) << c.value;
        differing += separate.value != fused.value;
    }
    EXPECT_GT(differing, 0);  // the table would not tell a swapped rounding apart otherwise
}

}  // namespace
