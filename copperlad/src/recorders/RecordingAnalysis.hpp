#pragma once
// The analysis of a Mimoran recording, run on the file worker: the tempo grid (step length, swing
// and phase) that the logged onsets lie on, the onsets turned into grid steps, and a repeating
// loop among them. Deterministic computation on fixed arrays; nothing is allocated.
#include "recorders/StepDetector.hpp"
#include "recorders/StepSequence.hpp"

namespace recorders {

struct GridFit {
    bool found = false;
    double step = 0.0;    // seconds: one grid step, a sixteenth note
    double swing = 0.5;   // 0.5 (straight) to 0.75: where the off-beat lies inside a pair of steps
    double origin = 0.0;  // seconds: an on-beat at or before the first event
};

enum AnalysisStatus : int32_t { ANALYSIS_GRID = 0, ANALYSIS_NO_GRID = 1, ANALYSIS_TOO_FEW = 2 };

struct Analysis {
    int32_t status = ANALYSIS_TOO_FEW;
    GridFit fit;
    StepSequence loopSequence;
    StepSequence gridSequence;
    StepSequence rawSequence;
    int32_t loopLength = 0;
    int32_t loopStart = 0;
    bool truncated = false;
    int32_t gridSteps = 0;
};

GridFit fitGrid(const EventLog& log, double endTime);
void analyze(const EventLog& log, double endTime, Analysis& out);

/** A time's place on a grid of pairs of steps: the step index (even = on-beat) and how far off. */
struct GridPoint {
    int64_t index;
    double deviation;
};
GridPoint gridPoint(double t, double pair, double swing, double origin);

}  // namespace recorders
