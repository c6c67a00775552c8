#pragma once

#include "SpoolwickLane.hpp"

#include <rack.hpp>

#include <cstdint>

// Two-lane random pitch and envelope sequencer. Each lane runs on its own
// tempo; nothing beyond the parameter values is saved.
struct Spoolwick : rack::engine::Module {
    enum ParamId {
        LANE_A_RUN_PARAM,
        LANE_A_RANDOMIZE_PARAM,
        LANE_A_LENGTH_PARAM,
        LANE_B_RUN_PARAM,
        LANE_B_RANDOMIZE_PARAM,
        LANE_B_LENGTH_PARAM,
        LANE_A_BPM_PARAM,
        LANE_B_BPM_PARAM,
        LANE_A_DYNAMICS_PARAM,
        LANE_B_DYNAMICS_PARAM,
        LANE_A_RISE_PARAM,
        LANE_A_FALL_PARAM,
        LANE_B_RISE_PARAM,
        LANE_B_FALL_PARAM,
        NUM_PARAMS
    };
    enum InputId { NUM_INPUTS };
    enum OutputId { PITCH_A_OUTPUT, ENVELOPE_A_OUTPUT, PITCH_B_OUTPUT, ENVELOPE_B_OUTPUT, NUM_OUTPUTS };
    enum LightId { LANE_A_RUNNING_LIGHT, LANE_B_RUNNING_LIGHT, NUM_LIGHTS };

    // Parameter, output and light ids of one lane.
    struct LaneWiring {
        int run, randomize, length, bpm, dynamics, rise, fall;
        int pitchOutput, envelopeOutput;
        int runningLight;
    };
    static const LaneWiring kLaneWiring[2];

    Spoolwick();
    ~Spoolwick() override;
    void process(const ProcessArgs& args) override;

    SpoolwickLane laneA;
    SpoolwickLane laneB;

  private:
    void processLane(SpoolwickLane& lane, const LaneWiring& wiring, float sampleTime);
    int laneLengthOf(int lane, float knob);

    // Each length knob's bits and the length they round to: the rounding, a library call on the
    // device, runs when a knob moves. At first a NaN's bits, with the length a NaN gives.
    uint32_t lengthKnobBits[2];
    int knobLength[2];
};
