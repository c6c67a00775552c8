#pragma once
// Edge detection, pulses and counters for gates and clocks.
#include <cstdint>

namespace rack::dsp {

/** A Schmitt trigger with three states. It starts undecided and settles to low or high without
 * reporting an edge, so a signal that is already high when first read does not fire. */
struct SchmittTrigger {
    enum State : uint8_t { LOW = 0, HIGH = 1, UNKNOWN = 2 };
    State state = UNKNOWN;

    void reset() { state = UNKNOWN; }
    /** True only when the input rises from low to at or above highThreshold. */
    bool process(float in, float lowThreshold = 0.f, float highThreshold = 1.f) {
        switch (state) {
            case LOW:
                if (in >= highThreshold) {
                    state = HIGH;
                    return true;
                }
                return false;
            case HIGH:
                if (in <= lowThreshold) state = LOW;
                return false;
            default:
                if (in >= highThreshold) {
                    state = HIGH;
                } else if (in <= lowThreshold) {
                    state = LOW;
                }
                return false;
        }
    }
    bool isHigh() const { return state == HIGH; }
    bool isLow() const { return state == LOW; }
    State getState() const { return state; }
};

/** Reports the rising edges of a boolean. Starts high, so a first true does not fire. */
struct BooleanTrigger {
    bool state = true;

    void reset() { state = true; }
    bool process(bool s) {
        bool triggered = s && !state;
        state = s;
        return triggered;
    }
};

/** High for a set time after each trigger. */
struct PulseGenerator {
    float remaining = 0.f;

    void reset() { remaining = 0.f; }
    /** True while the pulse lasts; advances by deltaTime seconds. */
    bool process(float deltaTime) {
        if (remaining > 0.f) {
            remaining -= deltaTime;
            return true;
        }
        return false;
    }
    /** Starts a pulse, or lengthens the current one to at least duration seconds. */
    void trigger(float duration = 1e-3f) {
        if (duration > remaining) remaining = duration;
    }
};

/** True once every `division` calls, for work that need not run every sample. */
struct ClockDivider {
    uint32_t clock = 0;
    uint32_t division = 1;

    void reset() { clock = 0; }
    void setDivision(uint32_t d) { division = d; }
    uint32_t getDivision() const { return division; }
    uint32_t getClock() const { return clock; }
    bool process() {
        clock++;
        if (clock >= division) {
            clock = 0;
            return true;
        }
        return false;
    }
};

/** Counts elapsed time. */
struct Timer {
    float time = 0.f;

    void reset() { time = 0.f; }
    float process(float deltaTime) {
        time += deltaTime;
        return time;
    }
};

}  // namespace rack::dsp
