#pragma once
// What the module checks ask of a module's outputs after each step, and the first sample that
// failed it.
#include <rack/engine/Module.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zazivi::runner {

enum class Judge {
    Bound,       // finite and within the bound
    Finite,      // finite, at any level
    Restarting,  // non-finite only within kRestartFrames of going so, then finite for as long: a
                 // module that grows without bound by design, and starts again once it overflows
};

struct Violation {
    bool found = false;
    int output = 0;
    int channel = 0;
    float value = 0.f;
    int64_t frame = 0;             // the first failing sample (of the non-finite stretch, for Restarting)
    bool stayedNonFinite = false;  // Restarting: non-finite samples went on for too long
    float bound = 0.f;             // Bound: the level the value went past
};

/** What the output did, for a failure: " reached 15 V, past its bound of 12 V,", " went non-finite",
 * " went non-finite and did not restart within 128 samples". */
std::string violationText(const Violation& v);

/** The modes in which a model's outputs may grow without bound (its waivers name them). */
struct UnboundedModes {
    bool always = false;
    std::vector<std::pair<int, float>> params;  // parameter id, the mode's value
    /** Whether the module's parameters hold one of the modes now. */
    bool inForce(const rack::engine::Module& module) const;
};

class OutputJudge {
  public:
    // Two blocks of 64 samples: the block that overflowed and the one that hears of it.
    static constexpr int64_t kRestartFrames = 128;

    OutputJudge(float bound, Judge judge) : bound_(bound), judge_(judge) {}
    /** A Bound or Finite judge becomes Restarting for the rest of the run. */
    void allowRestarts() { judge_ = Judge::Restarting; }
    Judge judge() const { return judge_; }
    /** Looks at every output after the step of `frame`; keeps the first violation. */
    void look(const rack::engine::Module& module, int64_t frame);
    const Violation& violation() const { return violation_; }

  private:
    float bound_;
    Judge judge_;
    Violation violation_;
    Violation stretch_;  // Restarting: the first sample of the latest non-finite stretch
    int64_t lastNonFinite_ = 0;
};

}  // namespace zazivi::runner
