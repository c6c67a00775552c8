// The Aubrel engine: builds, spread rebuilds, the peak scan and the rendered cycle.
#include "shapes/AubrelEngine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using shapes::AubrelControls;
using shapes::AubrelEngine;

/** Writes the controls as the module does: live values plus the running sums. */
void set(AubrelEngine& e, const AubrelControls& c) {
    e.controls = c;
    e.accumulate();
}

float call(AubrelEngine& e, const AubrelControls& c, double x = 0.3, int64_t seed = 0) {
    set(e, c);
    return e.raw(x, seed);
}

TEST(AubrelEngine, SilentAndFlatBeforeTheFirstCall) {
    AubrelEngine e;
    EXPECT_EQ(e.shapeAt(0.4, e.controls, 1.0), 0.0);
    float out[5];
    e.renderCycle(out, 5, shapes::TREAT_FIT, shapes::RANGE_UNIPOLAR_10);
    for (float v : out) EXPECT_EQ(v, 5.f);
    e.renderCycle(out, 0, shapes::TREAT_FIT, shapes::RANGE_BIPOLAR_5);  // writes nothing, no fault
}

TEST(AubrelEngine, ShapeIndicesAreLimited) {
    for (auto [asked, used] : {std::pair{40, 17}, std::pair{-3, 0}}) {
        AubrelEngine e;
        AubrelControls c;
        c.shape = asked;
        call(e, c);
        EXPECT_EQ(e.applied.shape, used);
        EXPECT_EQ(e.active.recipe, used);
    }
}

TEST(AubrelEngine, FirstCallBuildsWholeAndMeasuresThePeakEvenWithABudget) {
    AubrelEngine e;
    e.workBudget = 2;
    AubrelControls c;
    c.shape = 10;  // the chirp, whose tables are otherwise deferred
    c.variation = 0.6;
    call(e, c);
    EXPECT_TRUE(e.built);
    shapes::RecipeInstance whole;
    shapes::buildRecipe(whole, 10, 0.6, 0.0, 0);
    EXPECT_EQ(e.active.tables, whole.tables);
    EXPECT_EQ(e.active.gain, whole.gain);
    EXPECT_GT(e.peak, 0.0);
}

TEST(AubrelEngine, DriftDecidesWhetherTheCycleNumberRebuilds) {
    AubrelEngine e;
    AubrelControls c;
    c.shape = 15;
    c.variation = 0.5;
    for (int64_t seed = 0; seed < 5; ++seed) call(e, c, 0.3, seed);
    EXPECT_EQ(e.activeSeed, 0);  // no drift: the first build stays

    c.drift = 0.8;
    for (int i = 0; i < 40; ++i) call(e, c, 0.3, 4);  // the 32-call check notices the drift
    EXPECT_EQ(e.activeSeed, 4);
    double p4[8];
    std::memcpy(p4, e.active.params.data(), sizeof p4);
    call(e, c, 0.3, 5);
    EXPECT_EQ(e.activeSeed, 5);
    double p5[8];
    shapes::recipeVals(15, e.applied.variation, 0.8, 5, p5);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(e.active.params[i], p5[i]);
    EXPECT_NE(p4[1], p5[1]);
}

TEST(AubrelEngine, SmallAveragedChangesAreIgnored) {
    AubrelEngine e;
    AubrelControls c;
    c.shape = 2;
    c.variation = 0.5;
    for (int i = 0; i < 600; ++i) call(e, c);  // build and scan done
    ASSERT_EQ(e.scanState, 0);
    c.variation = 0.504;
    c.timing = 0.0099;
    c.tilt = -0.0099;
    for (int i = 0; i < 64; ++i) call(e, c);
    EXPECT_EQ(e.applied.variation, 0.5);
    EXPECT_EQ(e.applied.timing, 0.0);
    EXPECT_EQ(e.scanState, 0);
    c.variation = 0.52;
    for (int i = 0; i < 64; ++i) call(e, c);
    EXPECT_NEAR(e.applied.variation, 0.52, 1e-12);
}

TEST(AubrelEngine, PeakHoldsDuringARescanAndFollowsItAfter) {
    AubrelEngine e;
    e.workBudget = 2;
    AubrelControls c;
    c.shape = 7;
    c.variation = 0.3;
    c.tilt = 0.8;
    for (int i = 0; i < 400; ++i) call(e, c);
    ASSERT_EQ(e.scanState, 0);
    const double before = e.peak;
    c.tilt = 0.0;  // a lower peak
    bool scanned = false;
    for (int i = 0; i < 400; ++i) {
        call(e, c);
        if (e.scanState != 0) {
            scanned = true;
            EXPECT_GE(e.peak, before);
        }
    }
    EXPECT_TRUE(scanned);
    EXPECT_LT(e.peak, before);
    // The scan found the true maximum of the transformed shape to within the refinement.
    double truth = 0.0;
    for (int i = 0; i < 20000; ++i) truth = std::max(truth, std::abs(e.shapeAt(i / 20000.0, c, 1.0)));
    EXPECT_NEAR(e.peak, truth, 1e-3);
}

TEST(AubrelEngine, LiftActsOnTheOutputWithin32Calls) {
    AubrelEngine e;
    AubrelControls c;
    c.shape = 1;
    for (int i = 0; i < 10; ++i) call(e, c);
    const float flat = call(e, c, 0.3);
    c.lift = 0.8;
    int calls = 0;
    while (call(e, c, 0.3) == flat && calls < 100) ++calls;
    EXPECT_LT(calls, 32);
}

TEST(AubrelEngine, AWithdrawnShapeChangeStillSwapsInThenTheRequestRebuilds) {
    AubrelEngine e;
    e.workBudget = 2;
    AubrelControls c;
    c.shape = 3;
    for (int i = 0; i < 400; ++i) call(e, c);
    c.shape = 5;
    for (int i = 0; i < 10; ++i) call(e, c);
    EXPECT_EQ(e.pendingState, 1);
    EXPECT_EQ(e.applied.shape, 3);  // the old shape keeps sounding
    c.shape = 3;
    int calls = 0;
    while (e.applied.shape != 5 && calls < 400) {
        call(e, c);
        ++calls;
    }
    EXPECT_EQ(e.applied.shape, 5);
    EXPECT_LT(calls, 300);
    call(e, c);
    EXPECT_EQ(e.pendingState, 1);
    EXPECT_EQ(e.pendingControls.shape, 3);
}

TEST(AubrelEngine, SpreadShapeChangeTakesAbout256Calls) {
    AubrelEngine e;
    e.workBudget = 2;
    AubrelControls c;
    for (int i = 0; i < 400; ++i) call(e, c);
    c.shape = 12;
    int calls = 0;
    while (e.applied.shape != 12 && calls < 1000) {
        call(e, c);
        ++calls;
    }
    EXPECT_EQ(calls, 256);
}

TEST(AubrelEngine, RenderedCycleUsesRangeAndFit) {
    AubrelEngine e;
    AubrelControls c;
    c.shape = 1;
    c.tilt = -1.0;  // the spring starts at +1 and the tilt lifts the start to +2
    for (int i = 0; i < 600; ++i) call(e, c);
    ASSERT_GT(e.peak, 1.9);
    float out[65];
    e.renderCycle(out, 65, shapes::TREAT_FIT, shapes::RANGE_BIPOLAR_10);
    float most = 0.f;
    for (float v : out) most = std::max(most, std::abs(v));
    EXPECT_LE(most, 10.f + 1e-4f);
    EXPECT_GT(most, 9.5f);  // the true peak may fall between the 65 points
    EXPECT_FLOAT_EQ(out[10], static_cast<float>(10.0 * e.shapeAt(10 / 64.0, c, 1.0) / e.peak));
}

}  // namespace
