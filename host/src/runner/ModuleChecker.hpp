#pragma once
// The module checks every model must pass:
//  - created and destroyed at 8000, 11025, 22050, 44100, 48000, 96000 and 192000 Hz;
//  - one second each with unpatched inputs, with every input at 0 V, at +10 V and at -10 V, with
//    noise on 1 and on 4 channels, and with randomized parameters: every output finite and within
//    +-12 V;
//  - no heap allocation by process after the first second (counted on the audio thread when the
//    program has the allocation hooks);
//  - state saved, restored into a fresh module and saved again gives the same JSON;
//  - after onReset and after sample-rate changes through every rate while running, every output
//    stays finite;
//  - a fresh module at every rate, with noise from its first sample: outputs finite and bounded;
//  - a fresh module, in its default state and in each start state CheckStartStates gives its model,
//    with NaN and then +inf in its first blocks on two channels: finite again a block after;
//  - both fresh runs again with the background tasks landing late, so that the outputs while a
//    module's work is pending are judged too;
//  - then one sweep over a fresh module (see ModuleSweep): every mode it offers with no allocation
//    once a change has settled, a grid of parameter positions against steps, noise and ramps with
//    bounded outputs, every knob swept slowly over its range against audio-rate CV (for 3 s unless
//    told otherwise), and recovery from huge and non-finite inputs;
//  - a model that writes files on a fresh card: two of its modules in one patch leave every file
//    one module leaves, with the same contents;
//  - no process call takes longer than the watchdog's limit (the program ends, naming the case).
// Exceptions come only from CheckWaivers; a mode it names as unbounded is judged finite (or
// restarting within two blocks of going non-finite) instead of bounded.
#include <rack/plugin/Model.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zazivi::runner {

struct CheckOptions {
    double seconds = 1.0;       // length of each run
    double sweepSeconds = 3.0;  // length of the knob sweep
    uint64_t seed = 1;          // noise, randomized parameters and the sweep's grid
    // A process call that takes longer ends the program; generous, for emulators.
    double watchdogSeconds = 2.0;
    // Each waiver's reason below its note, and every parameter's value in the grid's failures.
    bool verbose = false;
    // False for a model whose level is a known fault still to mend: its outputs must stay finite
    // and recover, but their level is not judged.
    bool judgeLevel = true;
};

struct CheckResult {
    std::string name;                   // "Plugin/Model"
    std::vector<std::string> failures;  // empty when the model passed
    // Waivers applied (a line each; with verbose, the reason on the lines after a '\n'), checks that
    // could not run.
    std::vector<std::string> notes;
    int cases = 0;  // runs made: default scenarios and sweep cases
    bool passed() const { return failures.empty(); }
};

class ProcessWatchdog;
struct SweepOptions;

class ModuleChecker {
  public:
    explicit ModuleChecker(CheckOptions options);
    ~ModuleChecker();
    CheckResult check(rack::plugin::Model& model) const;

  private:
    /** Fresh modules: from the first sample at every rate, and with bad values in their first blocks;
     * `tasks` ends the name of each case, saying how the background tasks land. */
    void fresh(rack::plugin::Model& model, const SweepOptions& options, const std::string& tasks,
               CheckResult& result) const;
    void sweep(rack::plugin::Model& model, const SweepOptions& options, CheckResult& result) const;
    /** Two modules of a model that writes files, in one patch on a fresh card, leave what one does. */
    void twoWriters(rack::plugin::Model& model, CheckResult& result) const;

    CheckOptions options_;
    std::unique_ptr<ProcessWatchdog> watchdog_;
};

}  // namespace zazivi::runner
