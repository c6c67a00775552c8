#include "shapes/AubrelEngine.hpp"

#include "common/Finite.hpp"

#include <algorithm>
#include <cmath>

namespace shapes {

using copperlad::finiteOr0;

namespace {
constexpr int kImmediateUnits = 1 << 30;
constexpr int kLastShape = kRecipeCount - 1;
}  // namespace

double liftPower(double lift) {
    return std::exp(-1.7328679513998633 * lift);
}

double AubrelEngine::shapeAt(double x, const AubrelControls& c, double power) const {
    if (!built) return 0.0;
    if (c.reverse) x = x > 0.0 ? 1.0 - x : 0.0;
    double k = 0.5 + 0.48 * c.timing;
    double u = x < k ? 0.5 * x / k : 0.5 + 0.5 * (x - k) / (1.0 - k);
    double v = active.eval(u);
    if (c.symmetry > 0.0 && u > 0.5) v += c.symmetry * (active.eval(1.0 - u) - v);
    if (c.lift != 0.0) {
        double b = std::clamp(0.5 + 0.5 * v, 0.0, 1.0);
        v = 2.0 * std::pow(b, power) - 1.0;
    }
    v += c.tilt * (2.0 * u - 1.0);
    return finiteOr0(v);
}

void AubrelEngine::accumulate() {
    const double live[6] = {controls.variation, controls.drift,    controls.timing,
                            controls.lift,      controls.symmetry, controls.tilt};
    for (int i = 0; i < 6; ++i) controlSums[i] += live[i];
    ++sumCount;
}

AubrelControls AubrelEngine::averaged() {
    AubrelControls a = controls;
    if (sumCount > 0) {
        double n = sumCount;
        a.variation = controlSums[0] / n;
        a.drift = controlSums[1] / n;
        a.timing = controlSums[2] / n;
        a.lift = controlSums[3] / n;
        a.symmetry = controlSums[4] / n;
        a.tilt = controlSums[5] / n;
    }
    if (!(controls.drift > 0.0)) a.drift = 0.0;
    for (double& s : controlSums) s = 0.0;
    sumCount = 0;
    return a;
}

int AubrelEngine::scanUnits() const {
    return workBudget <= 0 ? kImmediateUnits : workBudget;
}

void AubrelEngine::restartScan() {
    scanState = 1;
    scanIndex = 0;
    scanMax = 0.0;
    heldPeak = peak;
}

void AubrelEngine::completeBuild(int shape, int64_t seed) {
    buildRecipe(active, shape, controls.variation, controls.drift, seed);
    built = true;
    activeSeed = seed;
    applied = controls;
    applied.shape = shape;
    appliedPower = liftPower(applied.lift);
    restartScan();
    checkCounter = 0;
    stepPeakScan(scanUnits());
}

AubrelEngine::Change AubrelEngine::checkAveraged() {
    if (++checkCounter <= 31) return Change::None;
    checkCounter = 0;
    AubrelControls a = averaged();
    if (std::abs(a.variation - applied.variation) > 0.005 || std::abs(a.drift - applied.drift) > 0.005 ||
        (a.drift > 0.0) != (applied.drift > 0.0))
        return Change::Recipe;
    if (std::abs(a.timing - applied.timing) > 0.01 || std::abs(a.lift - applied.lift) > 0.01 ||
        std::abs(a.symmetry - applied.symmetry) > 0.01 || std::abs(a.tilt - applied.tilt) > 0.01 ||
        a.reverse != applied.reverse)
        return Change::Transforms;
    return Change::None;
}

float AubrelEngine::raw(double x, int64_t seed) {
    if (--liftCountdown <= 0) {
        liftCountdown = 32;
        if (controls.lift != liveLift) {
            liveLift = controls.lift;
            livePower = liftPower(liveLift);
        }
    }
    int s = std::clamp<int32_t>(controls.shape, 0, kLastShape);
    if (workBudget > 0 && built) {
        spreadUpdate(s, seed);
        // One budget per call; the scan resumes on the next.
        if (scanState != 0) stepPeakScan(workBudget);
    } else {
        bool shapeChanged = s != activeShape;
        activeShape = s;
        if ((applied.drift > 0.0 && seed != activeSeed) || shapeChanged || !built) {
            completeBuild(s, seed);
        } else if (scanState != 0) {
            stepPeakScan(scanUnits());
        } else {
            Change change = checkAveraged();
            if (change == Change::Recipe) {
                completeBuild(s, seed);
            } else if (change == Change::Transforms) {
                rescanTransforms();
                stepPeakScan(scanUnits());
            }
        }
    }
    return static_cast<float>(shapeAt(x, controls, livePower));
}

void AubrelEngine::spreadUpdate(int s, int64_t seed) {
    auto stepAndMaybeSwap = [&] {
        stepBuild(workBudget);
        if (pendingState == 2 && seed >= pendingSeed) swapIn();
    };
    if (s != applied.shape || (applied.drift > 0.0 && seed != activeSeed)) {
        if (pendingState == 0 || pendingControls.shape != s) {
            startPending(s, seed);
            if (pendingState == 2 && seed >= pendingSeed) swapIn();
        } else if (pendingState == 1) {
            if (pendingControls.drift > 0.0 && seed != pendingSeed) {
                startPending(s, seed);
                if (pendingState == 2 && seed >= pendingSeed) swapIn();
            } else {
                stepAndMaybeSwap();
            }
        } else if (!(pendingControls.drift > 0.0) || seed == pendingSeed) {
            swapIn();
        } else {
            startPending(s, seed);
            if (pendingState == 2 && seed >= pendingSeed) swapIn();
        }
        return;
    }
    if (pendingState == 1) {
        stepAndMaybeSwap();
        return;
    }
    if (pendingState == 2 || scanState != 0) return;
    Change change = checkAveraged();
    if (change == Change::Recipe) {
        startPending(s, seed);
        if (pendingState == 2 && seed >= pendingSeed) swapIn();
        return;
    }
    if (change == Change::Transforms) {
        rescanTransforms();
        return;
    }
    if (pendingState == 0 && scanState == 0 && applied.drift > 0.0)
        startPending(applied.shape, activeSeed + 1);
}

void AubrelEngine::startPending(int shape, int64_t seed) {
    buildRecipeTables(pending, shape, controls.variation, controls.drift, seed);
    pendingControls = controls;
    pendingControls.shape = shape;
    pendingSeed = seed;
    pendingStep = 0;
    pendingPeak = 0.0;
    pendingState = 1;
    stepBuild(workBudget);
}

void AubrelEngine::stepBuild(int units) {
    if (pendingState != 1) return;
    const int steps = recipeTableSteps(pending);
    for (int unit = 0; unit < units && pendingState == 1; ++unit) {
        if (pendingStep < steps) {
            for (int i = 0; i < 4 && pendingStep < steps; ++i) recipeTableStep(pending, pendingStep++);
            continue;
        }
        double v = std::abs(pending.raw((pendingStep - steps) / 512.0));
        if (v > pendingPeak) pendingPeak = v;
        ++pendingStep;
        if (pendingStep > steps + 511) {
            pending.gain = pendingPeak > 0.001 ? 1.0 / pendingPeak : 1.0;
            pendingState = 2;
        }
    }
}

void AubrelEngine::swapIn() {
    active = pending;
    activeShape = pendingControls.shape;
    built = true;
    activeSeed = pendingSeed;
    applied = controls;
    applied.shape = pendingControls.shape;
    applied.variation = pendingControls.variation;
    applied.drift = pendingControls.drift;
    pendingState = 0;
    checkCounter = 0;
    appliedPower = liftPower(applied.lift);
    restartScan();
}

void AubrelEngine::rescanTransforms() {
    applied.timing = controls.timing;
    applied.lift = controls.lift;
    applied.symmetry = controls.symmetry;
    applied.tilt = controls.tilt;
    applied.reverse = controls.reverse;
    appliedPower = liftPower(applied.lift);
    restartScan();
}

double AubrelEngine::scanValue(double x) const {
    return std::abs(shapeAt(x, applied, appliedPower));
}

void AubrelEngine::stepPeakScan(int units) {
    for (int unit = 0; unit < units && scanState != 0; ++unit) {
        if (scanState == 1) {
            double v = scanValue(scanIndex / 256.0);
            coarse[scanIndex] = v;
            scanMax = std::max(scanMax, v);
            if (++scanIndex > 255) {
                scanState = 2;
                peaksRefined = 0;
            }
        } else if (scanState == 2) {
            int best = -1;
            if (peaksRefined < 3) {
                for (int j = 0; j < 256; ++j) {
                    bool left = j == 0 || coarse[j - 1] <= coarse[j];
                    bool right = j == 255 || coarse[j] >= coarse[j + 1];
                    if (!left || !right) continue;
                    bool near = false;
                    for (int r = 0; r < peaksRefined; ++r)
                        if (std::abs(j - peakPositions[r]) <= 2.0) near = true;
                    if (near) continue;
                    if (best < 0 || coarse[j] > coarse[best]) best = j;
                }
            }
            if (best < 0) {
                scanState = 0;
                continue;
            }
            peakPositions[peaksRefined] = best;
            refineLow = std::max(0.0, (best - 1) / 256.0);
            refineHigh = best == 255 ? 0.999999999 : (best + 1) / 256.0;
            refineStep = 0;
            refineHalf = false;
            scanState = 3;
        } else {
            double third = (refineHigh - refineLow) / 3.0;
            if (!refineHalf) {
                refineValue = scanValue(refineLow + third);
                refineHalf = true;
                continue;
            }
            double m1 = refineLow + third, m2 = refineHigh - third;
            double v2 = scanValue(m2);
            if (refineValue < v2) {
                scanMax = std::max(scanMax, v2);
                refineLow = m1;
            } else {
                scanMax = std::max(scanMax, refineValue);
                refineHigh = m2;
            }
            refineHalf = false;
            if (++refineStep >= 14) {
                ++peaksRefined;
                scanState = 2;
            }
        }
    }
    peak = scanState != 0 ? std::max(heldPeak, scanMax) : scanMax;
}

void AubrelEngine::renderCycle(float* out, int n, Treat treatment, Range range) const {
    for (int i = 0; i < n; ++i) {
        double x = n > 1 ? std::min(static_cast<double>(i) / (n - 1), 0.999999999) : 0.0;
        double v = shapeAt(x, controls, livePower);
        v = std::isfinite(v) ? treat(v, treatment, peak) : 0.0;
        out[i] = rangeVolts(v, range);
    }
}

}  // namespace shapes
