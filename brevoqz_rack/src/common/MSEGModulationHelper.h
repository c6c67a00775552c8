#pragma once
// Evaluation of MSEG shapes: the timing cache, the value at a time, and the two default shapes.
#include <cstdint>
#include "MSEGStorage.h"
#include "basic_blocks/dsp/MinimalStandardRandom.h"

namespace Brevo::MSEG {

/** Memory of one MSEG player between evaluations (release point, random walk, triggers). */
struct EvaluatorState {
    /** Seeds the random walk from the platform's random device: for set-up code only, never the
        audio thread. */
    EvaluatorState();
    /** Seeds the random walk explicitly (0 counts as 1). */
    explicit EvaluatorState(uint32_t seed);

    int lastSegmentEvaluated{-1};
    float lastOutput{0.f};
    float msegwalk_value{0.f}, msegwalk_time{0.f}, msegwalk_output{0.f};
    bool released{false};
    bool retrigger_FEG{false};
    bool retrigger_AEG{false};
    bool has_triggered{false};  // the release has been latched
    double releaseStartPhase{0.0};
    double timeAlongSegment{0.0};
    float releaseStartValue{0.f};
    StorageRandom randomState;
    float randomLow{-1.f}, randomHigh{1.f};

    void seed(uint32_t s);
    float uniform();
};

void rebuildCache(MSEGStorage* ms);
int timeToSegment(MSEGStorage* ms, double t, bool loopWhole, float& timeAlongSegment);
float valueAt(int cycle, float phase, float deform, MSEGStorage* ms, EvaluatorState* es, bool forceOneShot);
void createInitVoiceMSEG(MSEGStorage* ms);
void createInitSceneMSEG(MSEGStorage* ms);

}  // namespace Brevo::MSEG
