#pragma once
// The Aubrel engine: the built recipe that matches the requested shape, variation, drift and cycle,
// the four shape transforms applied on evaluation, and the measured peak of the transformed shape.
// Rebuilds and peak scans are spread over calls with a fixed work budget while the previous recipe
// keeps sounding. Held by value and copied byte for byte to the screen: no pointers, no heap.
#include "shapes/Recipes.hpp"
#include "common/Settings.hpp"

#include <cstdint>

namespace shapes {

struct AubrelControls {
    int32_t shape = 0;
    double variation = 0.0;
    double timing = 0.0;
    double lift = 0.0;
    double symmetry = 0.0;
    double tilt = 0.0;
    double drift = 0.0;
    bool reverse = false;
};

struct AubrelEngine {
    AubrelControls controls;
    double controlSums[6] = {};  // variation, drift, timing, lift, symmetry, tilt
    int32_t sumCount = 0;
    AubrelControls applied;
    RecipeInstance active;
    bool built = false;
    int32_t activeShape = 0;
    int64_t activeSeed = 0;
    int32_t checkCounter = 0;
    double peak = 0.0;
    int32_t workBudget = 0;

    int32_t scanState = 0;  // 0 idle, 1 coarse scan, 2 choose a peak, 3 refine
    double coarse[256] = {};
    int32_t scanIndex = 0;
    int32_t peaksRefined = 0;
    int32_t refineStep = 0;
    double scanMax = 0.0;
    double heldPeak = 0.0;
    double peakPositions[3] = {};
    double refineLow = 0.0, refineHigh = 0.0, refineValue = 0.0;
    bool refineHalf = false;

    double liveLift = 0.0;
    double livePower = 1.0;
    int32_t liftCountdown = 0;
    double appliedPower = 1.0;

    int32_t pendingState = 0;  // 0 idle, 1 building, 2 ready
    RecipeInstance pending;
    AubrelControls pendingControls;
    int64_t pendingSeed = 0;
    int32_t pendingStep = 0;
    double pendingPeak = 0.0;

    /** The output at phase x for the cycle number `seed`, roughly -1..+1 before treatment. */
    float raw(double x, int64_t seed);
    /** The transformed value of the active recipe; 0 when nothing is built. */
    double shapeAt(double x, const AubrelControls& c, double power) const;
    /** n output voltages of one cycle under the live transforms. */
    void renderCycle(float* out, int n, Treat treat, Range range) const;
    /** The live controls with the summed fields replaced by their means; clears the sums. */
    AubrelControls averaged();
    /** The owner adds the live values each time it writes `controls`. */
    void accumulate();

    void rescanTransforms();
    void stepPeakScan(int units);
    void stepBuild(int units);
    void swapIn();
    void spreadUpdate(int shape, int64_t seed);

  private:
    void restartScan();
    void completeBuild(int shape, int64_t seed);
    void startPending(int shape, int64_t seed);
    /** What the 32-call check of the averaged controls asks for. */
    enum class Change { None, Recipe, Transforms };
    Change checkAveraged();
    int scanUnits() const;
    double scanValue(double x) const;
};

/** 2^(-2.5 x lift), the power the lift control puts on the shape. */
double liftPower(double lift);

}  // namespace shapes
