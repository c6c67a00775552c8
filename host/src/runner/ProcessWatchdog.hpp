#pragma once
// Guards the module checks against a process call that never returns: while armed, a thread of its
// own watches a counter the checking thread moves after every engine step. When the counter stands
// still for longer than the limit, it prints the model and the case the check was in and ends the
// program with status 1, so a hanging module fails its check instead of hanging the whole run. It
// also names the case a sanitizer's fatal report came from, or in other builds the case a fatal
// signal (a crash inside the module) stopped.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace zazivi::runner {

class ProcessWatchdog {
  public:
    explicit ProcessWatchdog(double limitSeconds = 2.0);
    ~ProcessWatchdog();
    ProcessWatchdog(const ProcessWatchdog&) = delete;
    ProcessWatchdog& operator=(const ProcessWatchdog&) = delete;

    double limitSeconds() const { return limitSeconds_; }
    /** Starts watching; `model` and `what` name the case in the report. */
    void arm(const std::string& model, const std::string& what);
    void disarm();
    /** Called by the checking thread after each step: progress. Allocation-free. */
    void tick() { ticks_.fetch_add(1, std::memory_order_relaxed); }

  private:
    static void reportSanitizerDeath();
    static void reportSignal(int signal);
    void watch();
    [[noreturn]] void fire();

    const double limitSeconds_;
    std::atomic<uint64_t> ticks_{0};
    std::mutex mutex_;  // guards what follows, never taken by the checking thread while it steps
    std::condition_variable wake_;
    bool armed_ = false;
    bool stopping_ = false;
    uint64_t armings_ = 0;
    std::string model_;
    std::string what_;
    std::thread thread_;
};

}  // namespace zazivi::runner
