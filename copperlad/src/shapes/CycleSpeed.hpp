#pragma once
// The speed steps of the shape generators over their timebase: a position in cycles that runs
// 2^speed times as fast as the timebase, never jumps when the speed changes, and reports cycle
// ends; the 1 ms end-of-cycle pulse; and the safe readings of controls they share.
#include "common/Timebase.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace shapes {

/** The nearest integer, halves away from zero; 0 for a non-finite value. */
inline int nearestInt(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::round(std::clamp(v, -1e6, 1e6)));
}

/** floor() as an integer, saturated far beyond any cycle count; 0 for a non-finite value. */
inline int64_t floorInt(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int64_t>(std::floor(std::clamp(v, -9e15, 9e15)));
}

struct CycleSpeed {
    int32_t speed = 0;         // requested step, -2..2: 1/4 .. x4
    int32_t appliedSpeed = 0;  // the step in use
    double positionOffset = 0.0;
    int64_t lastCycleNumber = 0;
    bool resync = true;  // the next position starts counting afresh, without a cycle end

    static const char* label(int step) {
        static const char* const kLabels[5] = {"1/4", "1/2", "x1", "x2", "x4"};
        return kLabels[std::clamp(step, -2, 2) + 2];
    }

    void slower() { speed = std::max(speed - 1, -2); }
    void faster() { speed = std::min(speed + 1, 2); }

    struct Position {
        double position = 0.0;
        bool cycleEnd = false;
    };

    /** One sample. A requested speed is taken at once when `immediate`, else at a timebase cycle
     * end whose count suits the slower of the two speeds; either way the position is continuous. */
    Position advance(const Timebase::Step& tb, bool immediate) {
        const double cycle = static_cast<double>(tb.cycle);
        Position out;
        if (tb.restarted) {
            appliedSpeed = speed;
            positionOffset = 0.0;
            out.position = std::ldexp(1.0, speed) * (cycle + tb.phase);
            lastCycleNumber = floorInt(out.position);
            resync = false;
            return out;
        }
        if (speed != appliedSpeed) {
            const double change = std::ldexp(1.0, appliedSpeed) - std::ldexp(1.0, speed);
            if (immediate) {
                positionOffset += change * (cycle + tb.phase);
                appliedSpeed = speed;
            } else if (tb.wrapped) {
                const int m = std::min(speed, appliedSpeed);
                const int64_t every = m >= 0 ? 1 : int64_t{1} << -m;
                if (tb.cycle % every == 0) {
                    positionOffset += change * cycle;
                    appliedSpeed = speed;
                }
            }
        }
        out.position = positionOffset + std::ldexp(1.0, appliedSpeed) * (cycle + tb.phase);
        const int64_t n = floorInt(out.position);
        out.cycleEnd = !resync && n > lastCycleNumber;
        lastCycleNumber = resync ? n : std::max(lastCycleNumber, n);
        resync = false;
        return out;
    }

    /** Speed x1, counting afresh: what a reset of the module or a loaded state does. */
    void restore(int32_t step) {
        speed = appliedSpeed = std::clamp(step, -2, 2);
        positionOffset = 0.0;
        resync = true;
    }
};

/** The end-of-cycle output: 10 V for 1 ms from each cycle end. */
struct EndPulse {
    double left = 0.0;  // seconds
    float process(bool fire, float sampleTime) {
        if (fire) {
            left = 0.001 - sampleTime;
            return 10.f;
        }
        // Less than half a sample left is rounding of the sample time: the pulse has had its 1 ms.
        if (left > 0.5 * sampleTime) {
            left -= sampleTime;
            return 10.f;
        }
        return 0.f;
    }
};

}  // namespace shapes
