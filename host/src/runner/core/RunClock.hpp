#pragma once
// Seconds since the start of a run, counted in frames so that times that are whole frames come out
// exact (24000 frames at 48000 Hz is 0.5 s, not 0.49999...); a rate change starts a new segment.
#include <cstdint>

namespace zazivi::runner {

class RunClock {
  public:
    double seconds() const {
        return rate_ > 0.f ? segmentStart_ + double(frames_) / double(rate_) : segmentStart_;
    }

    // Counts the frame just processed at `rate`.
    void advance(float rate) {
        if (rate != rate_) {
            segmentStart_ = seconds();
            frames_ = 0;
            rate_ = rate;
        }
        ++frames_;
    }

    void reset() {
        segmentStart_ = 0.0;
        frames_ = 0;
        rate_ = 0.f;
    }

  private:
    double segmentStart_ = 0.0;
    int64_t frames_ = 0;
    float rate_ = 0.f;
};

}  // namespace zazivi::runner
