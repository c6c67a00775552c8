#pragma once
// A run that must repeat exactly (a seeded `zazivi run`, the module check) steps the modules'
// background tasks itself at fixed points instead of leaving them to threads whose timing varies
// from run to run. While a TaskPoints lives, every task made gets no thread of their own, and runs
// where the run calls runAt: at every point, each `interval` frames of the engine. What a module
// asked of its tasks by one point has been done when the next frame starts; until that point, the
// module runs with its work still pending. Runs set up one TaskPoints at a time on one thread; a
// nested one is in force for its lifetime, then the one before it again.
#include <zazivi/testing/Tasks.hpp>

#include <cstdint>
#include <limits>

namespace zazivi::runner {

class TaskPoints {
  public:
    // A run whose tasks finish promptly: a job waits at most a millisecond at 48 kHz.
    static constexpr int64_t kPromptFrames = 48;
    // A run whose tasks land late, as a job on the device may take a large part of a second (a
    // table built, a file read from the card): 125 ms at 48 kHz, 0.75 s at 8 kHz.
    static constexpr int64_t kLateFrames = 6000;

    explicit TaskPoints(int64_t interval = kPromptFrames) : previous_(current_), interval_(interval) {
        current_ = this;
    }
    ~TaskPoints() { current_ = previous_; }
    TaskPoints(const TaskPoints&) = delete;
    TaskPoints& operator=(const TaskPoints&) = delete;

    /** Whether a TaskPoints lives: the tasks made now have no thread and wait for the points. */
    static bool inForce() { return current_ != nullptr; }

    /** Frames from `frame` (frames stepped so far) to the next point, 1 to the interval; the
     * largest count when no TaskPoints lives. */
    static int64_t framesToNext(int64_t frame) {
        if (!current_) return std::numeric_limits<int64_t>::max();
        return current_->interval_ - frame % current_->interval_;
    }

    /** Runs the threadless tasks once when `frame` is a point. Call it between frames, outside any
     * count of the audio thread's allocations: the tasks run on the calling thread. */
    static void runAt(int64_t frame) {
        if (current_ && frame % current_->interval_ == 0) zazivi::testing::runTasks();
    }

  private:
    zazivi::testing::ThreadlessTasks threadless_;
    TaskPoints* previous_;
    int64_t interval_;
    static inline TaskPoints* current_ = nullptr;
};

}  // namespace zazivi::runner
