#pragma once
// Parameter quantities of the rhythm knobs: the tooltip shows the value the module plays (knob
// plus CV, mapped), and typing a played value sets the knob so that, with the present CV, the
// module plays it.
#include <rack.hpp>

#include <string>

#include "SpindrelKnobInputs.hpp"

struct SpindrelPlayedQuantity : rack::engine::ParamQuantity {
    // Set by the module's constructor; null leaves the host's plain behaviour.
    SpindrelKnobInputs* knobInputs = nullptr;

    std::string getDisplayValueString() override;
    void setDisplayValueString(std::string text) override;

    virtual unsigned readPlayed(float knobValue) = 0;
    virtual float readKnobValue(unsigned played) = 0;
    virtual std::string formatPlayed(unsigned played);
};

struct SpindrelLengthQuantity : SpindrelPlayedQuantity {
    unsigned readPlayed(float knobValue) override;
    float readKnobValue(unsigned played) override;
};

struct SpindrelHitsQuantity : SpindrelPlayedQuantity {
    unsigned readPlayed(float knobValue) override;
    float readKnobValue(unsigned played) override;
    // "5 / 16": hits over the played length.
    std::string formatPlayed(unsigned played) override;
};

struct SpindrelShiftQuantity : SpindrelPlayedQuantity {
    unsigned readPlayed(float knobValue) override;
    float readKnobValue(unsigned played) override;
};
