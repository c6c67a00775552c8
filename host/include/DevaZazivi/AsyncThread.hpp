#pragma once
// A module's background task. The callback runs on the task's own thread, never on the audio
// thread: once per run_once() request, or again and again between start() and stop().
// run_once() and start() only touch atomics, so the audio thread may call them.
#include <DevaZazivi/FunctionSized.hpp>

#include <atomic>
#include <memory>

class CoreProcessor;

namespace DevaZazivi {

class AsyncThread {
  public:
    using Callback = CallbackSized<8>;

    AsyncThread(CoreProcessor* module, Callback callback);
    // Stops the task and waits for a job that is running to finish.
    ~AsyncThread();
    AsyncThread(const AsyncThread&) = delete;
    AsyncThread& operator=(const AsyncThread&) = delete;

    // Runs the callback once, soon, on the task's thread. Requests made while one is still pending
    // merge into that one.
    void run_once();
    // Runs the callback repeatedly until stop().
    void start();
    // Ends the repetition and waits for a job in progress, so that whatever the callback uses may be
    // torn down right after (called from inside the callback it does not wait).
    void stop();

    bool is_running() const;
    CoreProcessor* module() const { return module_; }

    // The thread side, defined with the task (tests reach it through zazivi/testing/Tasks.hpp).
    struct Worker;

  private:
    CoreProcessor* module_;
    std::unique_ptr<Worker> worker_;
};

}  // namespace DevaZazivi
