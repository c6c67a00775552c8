#include "recorders/TakeSmoother.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void setTake(recorders::Take& t, std::initializer_list<float> values) {
    int i = 0;
    for (float v : values) t.samples[i++] = v;
    t.length = i;
    t.seconds = i * 0.001;
}

void build(recorders::TakeSmoother& s, const recorders::Take& t) {
    while (!s.rebuildStep(t, 64)) {
    }
}

}  // namespace

TEST(TakeSmoother, OneSampleReadsAsItselfEverywhere) {
    recorders::Take t;
    setTake(t, {3.5f});
    recorders::TakeSmoother s;
    build(s, t);
    for (bool loop : {false, true})
        for (double pos : {-2.0, 0.0, 0.4, 7.0}) EXPECT_NEAR(s.at(t, pos, 3.7, loop), 3.5, 1e-12) << pos;
}

TEST(TakeSmoother, ConstantTakeReadsBackForEveryWidth) {
    recorders::Take t;
    t.length = 500;
    t.seconds = 0.5;
    for (int i = 0; i < 500; ++i) t.samples[i] = 7.25f;
    recorders::TakeSmoother s;
    build(s, t);
    for (double w : {0.5, 1.0, 1.5, 9.3, 400.0, 2.0e7}) {
        EXPECT_NEAR(s.at(t, 123.4, w, true), 7.25, 1e-9) << w;
        EXPECT_NEAR(s.at(t, 3.0, w, false), 7.25, 1e-9) << w;
    }
}

TEST(TakeSmoother, TriangleWeightsLoopAndHeldEnds) {
    recorders::Take t;
    setTake(t, {0, 0, 0, 0, 8, 0, 0, 0, 0, 4});
    recorders::TakeSmoother s;
    // Before the sums are complete the read is the plain interpolation.
    s.rebuildStep(t, 3);
    EXPECT_DOUBLE_EQ(s.at(t, 4.0, 2.0, false), 8.0);
    build(s, t);
    // Half-width 2: weights 1, 2, 1 over 4.
    EXPECT_NEAR(s.at(t, 4.0, 2.0, false), 4.0, 1e-12);
    EXPECT_NEAR(s.at(t, 3.0, 2.0, false), 2.0, 1e-12);
    // Width 1.5 blends half-widths 1 (no smoothing: 8) and 2 (4) equally.
    EXPECT_NEAR(s.at(t, 4.0, 1.5, false), 6.0, 1e-12);
    EXPECT_DOUBLE_EQ(s.at(t, 4.0, 1.0, false), 8.0);
    // Across the end: the loop mixes in the start, Once repeats the last sample.
    EXPECT_NEAR(s.at(t, 0.0, 2.0, true), (4.0 * 1 + 0 * 2 + 0 * 1) / 4.0, 1e-12);
    EXPECT_NEAR(s.at(t, 9.0, 2.0, false), (0 + 4.0 * 2 + 4.0) / 4.0, 1e-12);
}
