#pragma once
// Smoothing of a take at playback: a centred triangular moving average of any width, read in
// constant time from two running prefix sums that are built a little at a time.
#include "recorders/Take.hpp"

#include <cstdint>
#include <vector>

namespace recorders {

class TakeSmoother {
  public:
    void invalidate() {
        complete_ = started_ = false;
        built_ = 0;
    }
    /** Extends the sums by up to `step` samples, restarting for a take of another length. */
    bool rebuildStep(const Take& take, int32_t step);
    bool complete() const { return complete_; }

    /** The sum of P1[j] for j < a, the take continued outside 0..n-1 (held ends, or repeated). */
    double prefix2(int64_t a, bool loop) const;
    /** Average around sample `centre` with weights b - |k|, k = -(b-1)..b-1. */
    double smoothed(int64_t centre, int64_t halfWidth, bool loop) const;
    /** The take at a fractional sample position; smoothed when the sums are ready and width > 1. */
    double at(const Take& take, double pos, double width, bool loop) const;

  private:
    // Sums over samples minus `mean_`, so they stay small for long takes far from 0 V.
    std::vector<double> p1_ = std::vector<double>(kTakeCapacity + 1, 0.0);
    std::vector<double> p2_ = std::vector<double>(kTakeCapacity + 1, 0.0);
    double mean_ = 0.0;
    int32_t n_ = 0;
    int32_t built_ = 0;
    bool complete_ = false;
    bool started_ = false;
};

/** Smoothing half-width in take samples for a smoothing time (ms, clamped to 0..10 s). */
double smoothingWidth(const Take& take, double smoothMs);
double clampSmoothMs(double ms);

}  // namespace recorders
