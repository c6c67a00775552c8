#pragma once
// Seconds since the start of a run, counted in frames so that times that are whole frames come out
// exact (24000 frames at 48000 Hz is 0.5 s, not 0.49999...); a rate change starts a new segment.
#include <cmath>
#include <cstdint>
#include <limits>

namespace zazivi::runner {

class RunClock {
  public:
    // The frame count firstFrameWhere gives for a time the segment never reaches.
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

    double seconds() const { return secondsAt(frames_); }

    // The time seconds() will give once the current segment has counted `frames` frames.
    double secondsAt(int64_t frames) const {
        return rate_ > 0.f ? segmentStart_ + double(frames) / double(rate_) : segmentStart_;
    }

    int64_t frames() const { return frames_; }

    // Changes whenever the time stops following the frame count it followed: on a rate change and
    // on a reset. A frame count from firstFrameWhere holds only while this stays the same.
    uint64_t segment() const { return segment_; }

    // The rate of the current segment (0 before the first frame).
    float rate() const { return rate_; }

    // Counts `frames` frames just processed at `rate`, as that many single calls would.
    void advance(float rate, int64_t frames = 1) {
        if (rate != rate_) {
            segmentStart_ = seconds();
            frames_ = 0;
            rate_ = rate;
            ++segment_;
        }
        frames_ += frames;
    }

    void reset() {
        segmentStart_ = 0.0;
        frames_ = 0;
        rate_ = 0.f;
        ++segment_;
    }

    // The first frame count of the current segment, after the one counted now, at which
    // `reached(secondsAt(count))` holds, for a `reached` that, once true, stays true as the time
    // grows; `near` is about the time it turns true (+infinity: never; NaN: not known). A caller that
    // finds its state only changes with `reached` may keep it until the count gets there. The
    // sum in secondsAt never falls as the count grows, so a count is settled by testing it and its
    // predecessor with the very sum seconds() takes; when that takes too long, the next count is
    // given, which is never too late.
    template <class Reached>
    int64_t firstFrameWhere(double near, Reached reached) const {
        const int64_t next = frames_ + 1;
        if (near == std::numeric_limits<double>::infinity()) return kNever;
        if (!(rate_ > 0.f)) return reached(segmentStart_) ? next : kNever;
        const double estimate = std::ceil((near - segmentStart_) * double(rate_));
        // Far beyond any run, or not a time at all: found one count at a time from the next.
        constexpr double kFarthest = 0x1p60;
        int64_t n = estimate > double(next) && estimate < kFarthest ? int64_t(estimate) : next;
        constexpr int kTries = 16;
        for (int i = 0; n > next && reached(secondsAt(n - 1)); ++i) {
            if (i == kTries) return next;
            --n;
        }
        for (int i = 0; !reached(secondsAt(n)); ++i) {
            if (i == kTries) return n + 1;
            ++n;
        }
        return n;
    }

  private:
    double segmentStart_ = 0.0;
    int64_t frames_ = 0;
    float rate_ = 0.f;
    uint64_t segment_ = 0;
};

}  // namespace zazivi::runner
