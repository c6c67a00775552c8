#pragma once

#include "SharedWord.hpp"

#include <rack.hpp>

#include <cstdint>

// Knob and button values one lane reads on a sample.
struct SpoolwickLaneControls {
    float run = 0.f;
    float randomize = 0.f;
    float bpm = 120.f;
    float dynamics = 0.f;
    float riseTime = 0.f;   // seconds
    float fallTime = 0.5f;  // seconds
};

struct SpoolwickLaneVoltages {
    float pitch = 0.f;
    float envelope = 0.f;
};

// One free-running lane of Spoolwick: a step clock with its own tempo, a
// table of 16 random voltages, and a rise/hold/fall envelope per note.
class SpoolwickLane {
  public:
    static constexpr int kTableSize = 16;
    static constexpr float kPitchRange = 5.f;      // table voltages lie in [0, 5)
    static constexpr float kEnvelopePeak = 10.f;   // volts
    static constexpr float kInstantTime = 0.001f;  // rise/fall below this are instant

    enum Stage : uint8_t { STAGE_IDLE = 0, STAGE_RISE = 1, STAGE_HOLD = 2, STAGE_FALL = 3 };

    // Redraws all 16 table entries in step order.
    void randomizeTable();
    void setTableEntry(int step, float volts) { pitchTable[step] = volts; }

    SpoolwickLaneVoltages process(const SpoolwickLaneControls& controls, float sampleTime);

    bool running = false;
    int stepIndex = 0;
    // Single precision throughout, the multiply-adds fused: a fall as long as the step period
    // ends within a sample of the next boundary, and these roundings decide whether that
    // boundary finds the envelope idle.
    float phase = 0.f;      // seconds since the last step boundary
    float holdTimer = 0.f;  // seconds left of a held gate
    float envelope = 0.f;   // volts, 0..10
    float pitchTable[kTableSize] = {};
    float currentPitch = 0.f;
    bool dropped = false;
    uint8_t stage = STAGE_IDLE;
    // Step count the sequencer uses; set by the module every sample, read by the panel.
    SharedWord<int> length = 2;

  private:
    void stop();
    // Decides the note of a step boundary; returns false when the note is dropped.
    bool startNote(float dynamics, float riseTime, float period);
    void advanceEnvelope(float riseTime, float fallTime, float sampleTime);

    rack::dsp::SchmittTrigger runTrigger;
    rack::dsp::SchmittTrigger randomizeTrigger;
};
