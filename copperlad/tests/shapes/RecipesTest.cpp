// The recipe library: parameter paths, drift, tables and the values they give.
#include "shapes/Recipes.hpp"

#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using shapes::RecipeInstance;

constexpr int kFoldedSine = 8, kHeartbeat = 6, kChirp = 10, kRandomNodes = 15, kFractalLine = 16;

TEST(Recipes, NamesAndOutOfRangeIndicesFallBackToBounce) {
    EXPECT_STREQ(shapes::recipeName(0), "Bounce");
    EXPECT_STREQ(shapes::recipeName(14), "Devil's staircase");
    EXPECT_STREQ(shapes::recipeName(17), "Glitch");
    EXPECT_STREQ(shapes::recipeName(18), "Bounce");
    EXPECT_STREQ(shapes::recipeName(-1), "Bounce");

    RecipeInstance wild, bounce;
    shapes::buildRecipe(wild, 25, 0.4, 0.0, 7);
    shapes::buildRecipe(bounce, 0, 0.4, 0.0, 7);
    EXPECT_EQ(wild.recipe, 0);
    EXPECT_EQ(wild.params, bounce.params);
    EXPECT_EQ(wild.gain, bounce.gain);
}

TEST(Recipes, MixBitsIsTheFinaliserWithAFirstShiftOf15) {
    EXPECT_EQ(shapes::mixBits(0), 0u);
    uint32_t h = 1;
    h ^= h >> 15;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    EXPECT_EQ(shapes::mixBits(1), h);
}

TEST(Recipes, FoldedSineWalksStraightFromLowToHigh) {
    double p[8];
    shapes::recipeVals(kFoldedSine, 0.0, 0.0, 0, p);
    const double low[8] = {3.5, 2, 0.2, 0.6, 2, -1, -0.5, 0};
    for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(p[i], low[i]) << i;
    shapes::recipeVals(kFoldedSine, 1.0, 0.0, 0, p);
    const double high[8] = {8, 5, 0.8, 1, 4, 1, 0.5, 0};
    for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(p[i], high[i]) << i;
    shapes::recipeVals(kFoldedSine, 0.5, 0.0, 0, p);
    EXPECT_DOUBLE_EQ(p[0], 5.75);
    EXPECT_EQ(p[1], 4.0);  // 3.5 rounds half up
    // Out of range and non-finite positions clamp.
    double q[8];
    shapes::recipeVals(kFoldedSine, std::numeric_limits<double>::quiet_NaN(), 0.0, 0, q);
    EXPECT_DOUBLE_EQ(q[0], 3.5);
    shapes::recipeVals(kFoldedSine, 7.0, 0.0, 0, q);
    EXPECT_DOUBLE_EQ(q[0], 8.0);
}

TEST(Recipes, HeartbeatStepsItsBeatsAndSweepsTheRestWithinEachStep) {
    double p[8];
    shapes::recipeVals(kHeartbeat, 0.0, 0.0, 0, p);
    EXPECT_EQ(p[5], 1.0);
    shapes::recipeVals(kHeartbeat, 1.0, 0.0, 0, p);
    EXPECT_EQ(p[5], 4.0);
    // The same sub-position in two different quarters gives the same other parameters.
    double a[8], b[8];
    shapes::recipeVals(kHeartbeat, 0.1, 0.0, 0, a);
    shapes::recipeVals(kHeartbeat, 0.6, 0.0, 0, b);
    EXPECT_EQ(a[5], 1.0);
    EXPECT_EQ(b[5], 3.0);
    for (int i : {0, 1, 2, 3, 4, 6, 7}) EXPECT_NEAR(a[i], b[i], 1e-12) << i;
}

TEST(Recipes, DriftMovesFreeParametersByUpToThreeTenthsOfTheirRangePerSeed) {
    for (int recipe = 0; recipe < shapes::kRecipeCount; ++recipe) {
        double base[8], same[8];
        shapes::recipeVals(recipe, 0.37, 0.0, 1, base);
        shapes::recipeVals(recipe, 0.37, 0.0, 999, same);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(base[i], same[i]) << recipe;
        bool moved = false;
        for (int64_t seed = 0; seed < 6; ++seed) {
            double d[8];
            shapes::recipeVals(recipe, 0.37, 1.0, seed, d);
            for (int i = 0; i < 8; ++i) {
                if (d[i] != base[i]) moved = true;
                EXPECT_LE(std::abs(d[i] - base[i]), 0.3 * 24 + 1) << recipe;  // bounded by the widest range
            }
        }
        EXPECT_TRUE(moved) << recipe;
    }
    // Chirp's contour is linear: drift leaves it alone.
    double a[8], b[8];
    shapes::recipeVals(kChirp, 0.25, 0.0, 3, a);
    shapes::recipeVals(kChirp, 0.25, 1.0, 3, b);
    EXPECT_EQ(a[2], 0.25);
    EXPECT_EQ(b[2], 0.25);
}

TEST(Recipes, EveryRecipeIsFiniteNormalisedAndTreatsBadPhasesAsZero) {
    for (int recipe = 0; recipe < shapes::kRecipeCount; ++recipe)
        for (double v : {0.0, 0.3, 0.77, 1.0}) {
            RecipeInstance r;
            shapes::buildRecipe(r, recipe, v, 0.5, 11);
            double peak = 0.0;
            for (int i = 0; i < 512; ++i) {
                double e = r.eval(i / 512.0);
                ASSERT_TRUE(std::isfinite(e)) << recipe;
                peak = std::max(peak, std::abs(e));
            }
            EXPECT_NEAR(peak, 1.0, 1e-9) << recipe << " " << v;
            for (double bad :
                 {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
                EXPECT_EQ(r.raw(bad), r.raw(0.0)) << recipe;
        }
}

TEST(Recipes, ASilentShapeKeepsGainOne) {
    RecipeInstance r;
    r.recipe = 40;  // evaluates to 0 everywhere
    EXPECT_EQ(r.eval(0.3), 0.0);
    // Harmonics with no partials is silent.
    shapes::buildRecipeTables(r, 7, 0.0, 0.0, 0);
    r.params[0] = 0.0;
    double peak = 0.0;
    for (int i = 0; i < 512; ++i) peak = std::max(peak, std::abs(r.raw(i / 512.0)));
    EXPECT_EQ(peak, 0.0);
    EXPECT_EQ(r.gain, 1.0);
}

TEST(Recipes, ChirpHoldsAWholeNumberOfPeriodsOnceItsStepsRan) {
    for (double v : {0.0, 0.2, 0.5, 0.9, 1.0}) {
        RecipeInstance r;
        shapes::buildRecipeTables(r, kChirp, v, 0.0, 0);
        ASSERT_EQ(shapes::recipeTableSteps(r), 1024);
        for (int i = 0; i < 1024; ++i) shapes::recipeTableStep(r, i);
        double periods = r.tables[1024] * r.tables[1025];
        EXPECT_GE(periods, 1.0 - 1e-9);
        EXPECT_NEAR(periods, std::round(periods), 1e-9) << v;
        // Same result as the one-call build.
        RecipeInstance whole;
        shapes::buildRecipe(whole, kChirp, v, 0.0, 0);
        EXPECT_EQ(whole.tables, r.tables);
    }
    RecipeInstance other;
    shapes::buildRecipeTables(other, 3, 0.5, 0.0, 0);
    EXPECT_EQ(shapes::recipeTableSteps(other), 0);
}

TEST(Recipes, FractalLineAndRandomNodesArePeriodic) {
    for (int recipe : {kFractalLine, kRandomNodes})
        for (double v : {0.0, 0.5, 1.0}) {
            RecipeInstance r;
            shapes::buildRecipe(r, recipe, v, 0.0, 0);
            EXPECT_NEAR(r.raw(std::nextafter(1.0, 0.0)), r.raw(0.0), 1e-6) << recipe << " " << v;
        }
}

TEST(Recipes, BounceStartsAtTheTopAndFallsToTheFloor) {
    RecipeInstance r;
    shapes::buildRecipe(r, 0, 0.5, 0.0, 0);
    EXPECT_NEAR(r.raw(0.0), -1.0, 1e-12);
    double top = -2.0;
    for (int i = 0; i < 4096; ++i) top = std::max(top, r.raw(i / 4096.0));
    EXPECT_NEAR(top, 1.0, 1e-3);
}

}  // namespace

namespace {

uint64_t digestOf(double v, uint64_t h) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (h ^ bits) * 0x100000001B3ull;
}

}  // namespace

// Every recipe at three variations, with drift, bit for bit: the same on every target (on x86-64
// with the C library's fused multiply-add routines turned off, as the test registration does).
TEST(Recipes, ValuesAreTheSameBitsOnEveryTarget) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (int recipe = 0; recipe < shapes::kRecipeCount; ++recipe)
        for (double v : {0.0, 0.41, 1.0}) {
            RecipeInstance r;
            shapes::buildRecipe(r, recipe, v, 0.3, 12345);
            h = digestOf(r.gain, h);
            for (int i = 0; i < 256; ++i) h = digestOf(r.raw(i / 256.0), h);
        }
    EXPECT_TRUE(zazivi::testing::matchesPinned("recipes/every-recipe", h));
}
