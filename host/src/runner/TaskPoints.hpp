#pragma once
// A run that must repeat exactly steps the modules' background tasks itself at fixed points, every
// kTaskFrames frames of the engine, instead of leaving them to threads whose timing varies from run
// to run: what a module asked of its tasks by one point has been done when the next frame starts.
// Tasks made while a zazivi::testing::ThreadlessTasks lives have no thread; tasks with one are left
// to it.
#include <zazivi/testing/Tasks.hpp>

#include <cstdint>

namespace zazivi::runner {

struct TaskPoints {
    static constexpr int kTaskFrames = 48;

    /** Frames from `frame` (frames stepped so far) to the next point, 1 to kTaskFrames. */
    static int64_t framesToNext(int64_t frame) { return kTaskFrames - frame % kTaskFrames; }

    /** Runs the threadless tasks once when `frame` is a point. Call it between frames, outside any
     * count of the audio thread's allocations: the tasks run on the calling thread. */
    static void runAt(int64_t frame) {
        if (frame % kTaskFrames == 0) zazivi::testing::runTasks();
    }
};

}  // namespace zazivi::runner
