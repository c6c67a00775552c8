#pragma once
// Background tasks run by the test itself. While a ThreadlessTasks lives, every
// DevaZazivi::AsyncThread made gets no thread of its own: its callback runs only when the test calls
// runTasks(), on the test's thread, so file work can be stepped and checked without waiting.
namespace zazivi::testing {

class ThreadlessTasks {
  public:
    ThreadlessTasks();
    ~ThreadlessTasks();
    ThreadlessTasks(const ThreadlessTasks&) = delete;
    ThreadlessTasks& operator=(const ThreadlessTasks&) = delete;

  private:
    bool previous_;
};

/** One pass over the threadless tasks alive: each that was started, or asked to run once, runs its
 * callback once. Returns how many ran. */
int runTasks();

}  // namespace zazivi::testing
