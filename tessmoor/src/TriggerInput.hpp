#pragma once
// Rising-edge detection over a voltage source. Each isTriggered() call reads the source once and
// advances the detector, so an owner polls each trigger input at most once per sample.
#include "VoltageSource.hpp"

#include <cstdint>

struct TriggerInput {
    virtual bool isTriggered() = 0;
    virtual ~TriggerInput() = default;
};

/** A Schmitt trigger that rises at 1.145 V and falls back at 0.955 V: the source is mapped from
 *  0.1 V..2.0 V to 0..1 and compared against 0.55 and 0.45. A source that is already high when first
 *  read settles without firing. */
struct SimpleTrigger final : TriggerInput {
    enum State : uint8_t { LOW = 0, HIGH = 1, UNDECIDED = 2 };

    explicit SimpleTrigger(VoltageSource& source) : source(source) {}

    bool isTriggered() override {
        const float x = (source.getVoltage() - 0.1f) / 1.9f;
        switch (state) {
            case LOW:
                if (x >= 0.55f) {
                    state = HIGH;
                    return true;
                }
                return false;
            case HIGH:
                if (x <= 0.45f) state = LOW;
                return false;
            default:
                if (x >= 0.55f)
                    state = HIGH;
                else if (x <= 0.45f)
                    state = LOW;
                return false;
        }
    }

    VoltageSource& source;
    uint8_t state = UNDECIDED;
};

/** Passes another trigger input through unchanged; the stage counter's later stages are built from
 *  it so that every stage holds the same kind of trigger. */
struct NormalledTrigger final : TriggerInput {
    explicit NormalledTrigger(TriggerInput& trigger) : trigger(trigger) {}
    bool isTriggered() override { return trigger.isTriggered(); }

    TriggerInput& trigger;
};
