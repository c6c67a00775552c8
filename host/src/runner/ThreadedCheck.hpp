#pragma once
// The threaded module check: one thread runs process with moving inputs, as the audio thread does,
// while the calling thread works the panel as a user would: steps and draws it, opens its context
// menu with every submenu and every parameter's menu, and turns every knob, for a short time. It
// judges nothing itself; it exists to run under ThreadSanitizer, which reports any value the two
// sides share without an atomic or a lock. A process call that does not return in time ends the
// program, as in the module checks.
#include "ModuleChecker.hpp"

namespace zazivi::runner {

class ThreadedChecker {
  public:
    /** `options.seconds` is how long the two threads run. */
    explicit ThreadedChecker(CheckOptions options) : options_(options) {}
    CheckResult check(rack::plugin::Model& model) const;

  private:
    CheckOptions options_;
};

}  // namespace zazivi::runner
