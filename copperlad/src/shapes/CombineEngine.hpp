#pragma once
// The combine engine: three operators (A, B, C), each a wave at a ratio of the main cycle with a
// shape parameter, phase and level, combined by one of eleven algorithms. It keeps what makes the
// result well behaved while controls move: phase continuity across ratio changes, input slew, the
// sample-and-hold, and an estimate of the peak over a cycle for fitting. Plain values only.
#include "common/OnePoleSlew.hpp"

#include <cstdint>

namespace shapes {

enum Wave : uint8_t {
    WAVE_SINE,
    WAVE_TRIANGLE,
    WAVE_RAMP_UP,
    WAVE_RAMP_DOWN,
    WAVE_SQUARE,
    WAVE_ENVELOPE,
    WAVE_STEPPED_RANDOM,
    WAVE_SMOOTH_RANDOM,
    WAVE_STEPPED_LOOP,
    WAVE_SMOOTH_LOOP,
    WAVE_FLAT,
    WAVE_INPUT,
};
inline constexpr int kWaveCount = 12;

enum Algorithm : uint8_t {
    ALGO_MIX,
    ALGO_SCALE,
    ALGO_SCALE2,
    ALGO_RING,
    ALGO_BEND,
    ALGO_MAX,
    ALGO_MIN,
    ALGO_XFADE,
    ALGO_FOLD,
    ALGO_SAMPLE_HOLD,
    ALGO_GATE,
};
inline constexpr int kAlgorithmCount = 11;
inline constexpr int kRatioCount = 15;

extern const char* const kWaveNames[kWaveCount];

double ratioValue(int index);
const char* ratioLabel(int index);
const char* waveName(Wave wave);
const char* paramName(Wave wave);
const char* algorithmName(Algorithm algorithm);
const char* algorithmFormula(Algorithm algorithm);
/** Segments of a random wave at parameter p; 0 for the other waves. */
double randomSegments(Wave wave, double p);
/** The parameter that gives n segments, clamped to 0..1; -1 for waves without segments. */
double paramForSegments(Wave wave, double n);

struct OperatorControls {
    Wave wave = WAVE_SINE;
    int32_t ratio = 3;
    double param = 0.5;
    double phase = 0.0;
    double level = 1.0;
    double input = 0.0;
    double inputGain = 1.0;
    uint32_t seed = 0;
};

struct CombineControls {
    OperatorControls ops[3];
    Algorithm algorithm = ALGO_MIX;
};

struct CombineOutput {
    double value = 0.0;
    double raw[3] = {};
    double scaled[3] = {};
};

/** One operator's value at an absolute operator position (whole part: its cycle number). */
double evalOperator(const OperatorControls& op, double position, int index);

struct CombineEngine {
    using InputSlew = copperlad::OnePoleSlew<double>;

    double sampleRate = 48000.0;
    double phaseShift[3] = {};
    double pendingPhase = 0.0;
    bool pendingPhaseSet = false;
    double lastRatio[3] = {};
    bool ratioKnown[3] = {};
    InputSlew inputSlew[3];
    double inputSlewParam[3] = {-1.0, -1.0, -1.0};
    int32_t inputSlewCountdown[3] = {};
    bool inputStarted[3] = {};
    bool holdActive = false;
    double heldValue = 0.0;
    int64_t holdCycle = 0;
    bool holdFromGate = false;
    bool gateHigh = false;
    bool gateSeen = false;
    double peak = 1.0;
    double scanPeak = 0.0;
    int64_t scanCycle = 0;
    bool scanValid = false;
    int32_t scanAge = 0;
    CombineControls scanControls;
    double scanShift[3] = {};
    int32_t scanStepsPerCall = 0;
    bool scanning = false;
    int32_t scanPos = 0;
    double scanMax = 0.0;
    double cyclePeak = 0.0;
    double lastCyclePeak = 0.0;

    void setSampleRate(double rate);
    CombineOutput process(const CombineControls& c, double position, bool reverse);
    double resultAt(const CombineControls& c, double position, bool reverse) const;
    double operatorAt(const CombineControls& c, int index, double position, bool reverse) const;
    double formulaRaw(const CombineControls& c, double position) const;
    double inputValue(const CombineControls& c, int index);
    void updateHold(const CombineControls& c, double position, const double raw[3]);
    bool scanCurrent(const CombineControls& c, int64_t cycle) const;
    void cycleWrapped();
    void realign();
    void reset();

  private:
    double operatorPosition(const CombineControls& c, int k, double x) const;
    double scanPoint(const CombineControls& c, int64_t cycle, int i) const;
};

}  // namespace shapes
