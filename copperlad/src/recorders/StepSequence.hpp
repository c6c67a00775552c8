#pragma once
// Mimoran's step sequence: a plain fixed-size record of step values and durations, moved between
// threads by memory copy, and the pure functions that create, edit, quantize and name its values.
#include <array>
#include <cstdint>

namespace recorders {

inline constexpr int32_t kMaxSteps = 256;
inline constexpr int32_t kMaxSetEntries = 512;
inline constexpr float kSetTolerance = 0.005f;  // volts: closer values count as one in the set

struct StepSequence {
    int32_t length = 0;
    std::array<float, kMaxSteps> values{};
    std::array<float, kMaxSteps> durations{};  // seconds at refBpm
    int32_t setSize = 0;
    std::array<float, kMaxSetEntries> set{};  // distinct step values, ascending
    double tempoBpm = 120.0;
    float swing = 0.5f;
    bool grid = true;
    double refBpm = 0.0;  // 0: none
    std::array<uint8_t, kMaxSteps> trigOff{};
    bool trigRow = false;
};

enum EditMode : int32_t { EDIT_CONTINUOUS = 0, EDIT_CHROMATIC = 1, EDIT_MATCHING = 2 };

struct Scale {
    const char* name;
    uint16_t mask;  // bit n: the pitch class n semitones above the root is allowed
};
extern const std::array<Scale, 16> kScales;
extern const std::array<const char*, 12> kRootNames;

StepSequence defaultSequence();
void addToSet(StepSequence& seq, float volts);
void resetMatchingSet(StepSequence& seq);
void setStep(StepSequence& seq, int index, float volts, int mode);
float valueForKnob(const StepSequence& seq, double knob, int mode, double lo, double hi);
double knobForValue(const StepSequence& seq, float volts, int mode, double lo, double hi);
void rotate(StepSequence& seq, int direction, int count);
void toggleTrig(StepSequence& seq, int index);
bool doubleSteps(StepSequence& seq, int count);
void noteName(float volts, char* buffer, unsigned size);
float quantizeToScale(float volts, int scale, int root);

}  // namespace recorders
