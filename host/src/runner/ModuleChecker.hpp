#pragma once
// The module checks every model must pass:
//  - created and destroyed at 44100, 48000 and 96000 Hz;
//  - one second each with unpatched inputs, with every input at 0 V, at +10 V and at -10 V, with
//    noise on 1 and on 4 channels, and with randomized parameters: every output finite and within
//    +-12 V;
//  - no heap allocation by process after the first second (counted on the audio thread when the
//    program has the allocation hooks);
//  - state saved, restored into a fresh module and saved again gives the same JSON;
//  - after onReset and after sample-rate changes while running, every output stays finite.
// Exceptions come only from CheckWaivers.
#include <rack/plugin/Model.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace zazivi::runner {

struct CheckOptions {
    double seconds = 1.0;  // length of each run
    uint64_t seed = 1;     // noise and randomized parameters
};

struct CheckResult {
    std::string name;                   // "Plugin/Model"
    std::vector<std::string> failures;  // empty when the model passed
    std::vector<std::string> notes;     // waivers applied, checks that could not run
    bool passed() const { return failures.empty(); }
};

class ModuleChecker {
  public:
    explicit ModuleChecker(CheckOptions options) : options_(options) {}
    CheckResult check(rack::plugin::Model& model) const;

  private:
    CheckOptions options_;
};

}  // namespace zazivi::runner
