#pragma once
// The interface side's view of the modules' background tasks (DevaZazivi::AsyncThread): a picture
// of a panel shows what a user sees a moment after opening it only once the jobs its widgets asked
// for have finished.
#include <chrono>
#include <cstdint>

namespace zazivi::tasks {

/** Waits until no background task with a thread of its own has a job pending or running (a task
 * started for repeated runs counts as idle between two runs, once it has made its first). Tasks a test runs
 * by hand (zazivi/testing/Tasks.hpp) are left to the test. False when `timeout` passed first. */
bool waitUntilIdle(std::chrono::milliseconds timeout = std::chrono::seconds(5));

/** How many requested jobs (AsyncThread::run_once) have finished since the program started. */
uint64_t jobsFinished();

}  // namespace zazivi::tasks
