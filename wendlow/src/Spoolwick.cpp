#include "Spoolwick.hpp"
#include "SpoolwickWidget.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

const Spoolwick::LaneWiring Spoolwick::kLaneWiring[2] = {
    {LANE_A_RUN_PARAM, LANE_A_RANDOMIZE_PARAM, LANE_A_LENGTH_PARAM, LANE_A_BPM_PARAM, LANE_A_DYNAMICS_PARAM,
     LANE_A_RISE_PARAM, LANE_A_FALL_PARAM, PITCH_A_OUTPUT, ENVELOPE_A_OUTPUT, LANE_A_RUNNING_LIGHT},
    {LANE_B_RUN_PARAM, LANE_B_RANDOMIZE_PARAM, LANE_B_LENGTH_PARAM, LANE_B_BPM_PARAM, LANE_B_DYNAMICS_PARAM,
     LANE_B_RISE_PARAM, LANE_B_FALL_PARAM, PITCH_B_OUTPUT, ENVELOPE_B_OUTPUT, LANE_B_RUNNING_LIGHT},
};

static int laneLength(float knob) {
    return std::clamp(static_cast<int>(std::lround(knob)), 1, SpoolwickLane::kTableSize);
}

Spoolwick::Spoolwick() {
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, NUM_LIGHTS);
    configParam(LANE_A_RUN_PARAM, 0.f, 1.f, 0.f, "Lane A Run toggle");
    configParam(LANE_A_RANDOMIZE_PARAM, 0.f, 1.f, 0.f, "Lane A Randomize");
    configParam(LANE_A_LENGTH_PARAM, 2.f, 16.f, 3.f, "Lane A Length (2-16 steps)");
    configParam(LANE_B_RUN_PARAM, 0.f, 1.f, 0.f, "Lane B Run toggle");
    configParam(LANE_B_RANDOMIZE_PARAM, 0.f, 1.f, 0.f, "Lane B Randomize");
    configParam(LANE_B_LENGTH_PARAM, 2.f, 16.f, 3.f, "Lane B Length (2-16 steps)");
    configParam(LANE_A_BPM_PARAM, 1.f, 240.f, 120.f, "Lane A BPM", " BPM");
    configParam(LANE_B_BPM_PARAM, 1.f, 240.f, 120.f, "Lane B BPM", " BPM");
    configParam(LANE_A_DYNAMICS_PARAM, -1.f, 1.f, 0.f, "Lane A Dynamics. CW: held gates, CCW: note drops");
    configParam(LANE_B_DYNAMICS_PARAM, -1.f, 1.f, 0.f, "Lane B Dynamics. CW: held gates, CCW: note drops");
    configParam(LANE_A_RISE_PARAM, 0.f, 4.f, 0.f, "Lane A Rise time", " s");
    configParam(LANE_A_FALL_PARAM, 0.f, 4.f, 0.5f, "Lane A Fall time", " s");
    configParam(LANE_B_RISE_PARAM, 0.f, 4.f, 0.f, "Lane B Rise time", " s");
    configParam(LANE_B_FALL_PARAM, 0.f, 4.f, 0.5f, "Lane B Fall time", " s");
    configOutput(PITCH_A_OUTPUT, "Pitch CV A (1V/Oct)");
    configOutput(ENVELOPE_A_OUTPUT, "Envelope CV A (0-10V)");
    configOutput(PITCH_B_OUTPUT, "Pitch CV B (1V/Oct)");
    configOutput(ENVELOPE_B_OUTPUT, "Envelope CV B (0-10V)");
    configLight(LANE_A_RUNNING_LIGHT, "Lane A running");
    configLight(LANE_B_RUNNING_LIGHT, "Lane B running");

    for (int lane = 0; lane < 2; ++lane) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        lengthKnobBits[lane] = std::bit_cast<uint32_t>(nan);
        knobLength[lane] = laneLength(nan);
    }
    // Interleaved so both tables come from one run of the generator, lane A first.
    for (int k = 0; k < SpoolwickLane::kTableSize; ++k) {
        laneA.setTableEntry(k, SpoolwickLane::kPitchRange * rack::random::uniform());
        laneB.setTableEntry(k, SpoolwickLane::kPitchRange * rack::random::uniform());
    }
}

Spoolwick::~Spoolwick() = default;

int Spoolwick::laneLengthOf(int lane, float knob) {
    const auto bits = std::bit_cast<uint32_t>(knob);
    if (bits != lengthKnobBits[lane]) {
        lengthKnobBits[lane] = bits;
        knobLength[lane] = laneLength(knob);
    }
    return knobLength[lane];
}

// Inlined into process, as before its knob reads became atomic loads, which made the compiler
// keep it a call of its own.
[[gnu::always_inline]] inline void Spoolwick::processLane(SpoolwickLane& lane, const LaneWiring& wiring,
                                                          float sampleTime) {
    SpoolwickLaneControls controls;
    controls.run = params[wiring.run].getValue();
    controls.randomize = params[wiring.randomize].getValue();
    controls.bpm = params[wiring.bpm].getValue();
    controls.dynamics = params[wiring.dynamics].getValue();
    controls.riseTime = params[wiring.rise].getValue();
    controls.fallTime = params[wiring.fall].getValue();
    const SpoolwickLaneVoltages out = lane.process(controls, sampleTime);
    outputs[wiring.pitchOutput].setVoltage(out.pitch);
    outputs[wiring.envelopeOutput].setVoltage(out.envelope);
}

void Spoolwick::process(const ProcessArgs& args) {
    laneA.length = laneLengthOf(0, params[LANE_A_LENGTH_PARAM].getValue());
    laneB.length = laneLengthOf(1, params[LANE_B_LENGTH_PARAM].getValue());
    processLane(laneA, kLaneWiring[0], args.sampleTime);
    processLane(laneB, kLaneWiring[1], args.sampleTime);
    lights[LANE_A_RUNNING_LIGHT].setBrightness(laneA.running ? 1.f : 0.f);
    lights[LANE_B_RUNNING_LIGHT].setBrightness(laneB.running ? 1.f : 0.f);
}

rack::plugin::Model* modelSpoolwick = rack::createModel<Spoolwick, SpoolwickWidget>("spoolwick-seq");
