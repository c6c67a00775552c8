#pragma once
// A cycle phase 0..1 advanced once per sample, from a tempo or from a clock it locks onto.
#include "common/Finite.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace shapes {

struct TimebaseInput {
    double bpm = 120.0;
    bool clockConnected = false;
    float clock = 0.f;  // volts, finite (the owner passes 0 for anything else)
    float reset = 0.f;  // volts, finite
    bool resetButton = false;
    bool restart = false;  // a level: acted on in every sample it is set
    int32_t pulsesPerCycle = 4;
    bool resetOnPulse = true;
};

/** Free-running, one cycle is a bar of four beats; clocked, one cycle is `pulsesPerCycle` pulses.
 * The clock rate is measured from a ring of pulse intervals and the phase is pulled towards the
 * pulse grid by a rate correction, never by a jump, once locked. A value type: an owner
 * reinitialises it by assigning a fresh one. */
struct Timebase {
    struct Step {
        double phase = 0.0;
        int64_t cycle = 0;
        bool wrapped = false;
        bool restarted = false;
    };

    static constexpr int kIntervalRing = 96;

    double sampleRate = 48000.0;
    double phase = 0.0;
    double rate = 0.5;       // cycles per second advancing the phase
    double clockRate = 0.5;  // cycles per second measured from the clock, or the tempo's
    int64_t cycle = 0;
    int64_t sampleClock = 0;
    int64_t lastPulseAt = 0;
    int32_t pulseIndex = 0;
    std::array<double, kIntervalRing> intervals{};
    int32_t intervalWrite = 0;
    int32_t intervalCount = 0;
    bool clockSeen = false;
    bool rateKnown = false;
    bool clockRateActive = false;
    bool clockMode = false;
    bool restartArmed = false;
    double phaseOffset = 0.0;  // phase at which pulse 0 of the cycle falls, 0..1
    bool clockHigh = false;
    bool resetHigh = false;
    bool resetButtonHeld = false;

    Step process(const TimebaseInput& in) {
        const int32_t n = std::max(in.pulsesPerCycle, int32_t{1});
        const double tempoRate = std::isfinite(in.bpm) ? std::clamp(in.bpm, 20.0, 300.0) / 240.0 : 0.5;
        Step step;

        bool resetEvent = false;
        if (resetHigh && in.reset <= 0.1f) {
            resetHigh = false;
        } else if (!resetHigh && in.reset >= 1.0f) {
            resetHigh = true;
            resetEvent = true;
        }
        if (in.resetButton && !resetButtonHeld) resetEvent = true;
        resetButtonHeld = in.resetButton;
        if (in.restart) resetEvent = true;

        bool holdPhase = false;
        if (resetEvent) {
            if (!in.clockConnected || (!in.resetOnPulse && !clockSeen)) {
                restartFree();
                holdPhase = true;
                step.restarted = true;
            } else if (in.resetOnPulse) {
                restartArmed = true;
            } else {
                // Move the pulse grid to this moment rather than jumping the phase back at the next
                // pulse: the phase reached since the reset is what the next pulse expects.
                double sincePulse = std::min(elapsed() * clockRate, 1.0 / n);
                phaseOffset = fraction(-(static_cast<double>(pulseIndex) / n + sincePulse));
                phase = 0.0;
                cycle = 0;
                holdPhase = true;
                step.restarted = true;
            }
        }

        if (!in.clockConnected) {
            if (clockMode) {
                clockSeen = rateKnown = clockRateActive = false;
                phaseOffset = 0.0;
                clockHigh = false;
            }
            clockMode = false;
            rate = clockRate = tempoRate;
        } else {
            clockMode = true;
            if (!clockRateActive) rate = clockRate = tempoRate;
        }
        ++sampleClock;

        bool pulse = false;
        if (in.clockConnected) pulse = clockEdge(in.clock, n, step);

        if (restartArmed) {
            bool onPulse = pulse || (clockSeen && elapsed() <= 0.01);
            if (onPulse) {
                restartArmed = false;
                phaseOffset = 0.0;
                pulseIndex = 0;
                rate = clockRate;
                cycle = 0;
                phase = in.resetOnPulse ? std::min(clockRate * elapsed(), 0.5) : 0.0;
                clockSeen = in.resetOnPulse;
                holdPhase = true;
                step.restarted = true;
                step.wrapped = false;
            } else if (!in.resetOnPulse || !in.clockConnected) {
                restartArmed = false;
                phaseOffset = 0.0;
                pulseIndex = 0;
                cycle = 0;
                phase = 0.0;
                clockSeen = false;
                holdPhase = true;
                step.restarted = true;
                step.wrapped = false;
            }
        }

        if (!holdPhase) {
            double r = copperlad::finiteOr(rate, 0.5);
            phase += r / sampleRate;
            if (phase >= 0.999999999) {
                phase = std::max(phase - std::floor(phase + 1e-9), 0.0);
                ++cycle;
                step.wrapped = true;
            }
        }
        step.phase = phase;
        step.cycle = cycle;
        return step;
    }

  private:
    static double fraction(double x) { return x - std::floor(x); }

    double elapsed() const { return static_cast<double>(sampleClock - lastPulseAt) / sampleRate; }

    void restartFree() {
        phase = 0.0;
        cycle = 0;
        pulseIndex = 0;
        phaseOffset = 0.0;
        clockSeen = false;
    }

    void jumpTo(double p, Step& step) {
        double old = phase;
        bool cycleEnd = phaseOffset != 0.0 ? old - p > 0.5 : (p == 0.0 && old > 0.5);
        phase = p;
        if (cycleEnd) {
            ++cycle;
            step.wrapped = true;
        }
    }

    /** Schmitt trigger on the clock and, on a rising edge, the rate measurement. */
    bool clockEdge(float clock, int32_t n, Step& step) {
        if (clockHigh && clock <= 0.1f) {
            clockHigh = false;
            return false;
        }
        if (clockHigh || clock < 1.0f) return false;
        clockHigh = true;

        double interval = elapsed();
        lastPulseAt = sampleClock;
        if (!clockSeen || (rateKnown && n * clockRate * interval > 2.0)) {
            clockSeen = true;
            rateKnown = false;
            intervalCount = 0;
            pulseIndex = 0;
            jumpTo(fraction(phaseOffset), step);
            return true;
        }

        intervals[intervalWrite] = interval;
        intervalWrite = (intervalWrite + 1) % kIntervalRing;
        intervalCount = std::min(intervalCount + 1, kIntervalRing);
        int32_t window = std::min(n, intervalCount);
        double sum = 0.0;
        for (int32_t i = 1; i <= window; ++i)
            sum += intervals[(intervalWrite - i + kIntervalRing) % kIntervalRing];
        double cycleLength = sum / window * n;
        double measured = cycleLength < 0.05 ? 20.0 : (cycleLength > 60.0 ? 1.0 / 60.0 : 1.0 / cycleLength);

        pulseIndex = (pulseIndex + 1) % n;
        double target = fraction(static_cast<double>(pulseIndex) / n + phaseOffset);
        if (target >= 1.0) target = 0.0;

        if (!rateKnown) {
            rate = clockRate = measured;
            rateKnown = clockRateActive = true;
            jumpTo(target, step);
        } else {
            double e = target - phase;
            e -= std::nearbyint(e);
            double pulses = e * n;
            double factor = pulses < -5.0 ? 0.5 : (pulses > 5.0 ? 1.5 : 1.0 + 0.1 * pulses);
            clockRate = measured;
            rate = std::clamp(measured * factor, 1.0 / 60.0, 20.0);
        }
        return true;
    }
};

}  // namespace shapes
