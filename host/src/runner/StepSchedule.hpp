#pragma once
// A list of [time in seconds, value] steps, each value held until the next step, walked forwards
// as a run's time passes. Patches use it for the Core CV outputs and for parameters that change
// during a run.
#include <jansson.h>

#include <cstddef>
#include <string>
#include <vector>

namespace zazivi::runner {

// Whether a number from a patch keeps its size as a float (a larger one would become infinity).
bool fitsFloat(double value);

class StepSchedule {
  public:
    struct Step {
        double seconds = 0.0;
        float value = 0.f;
    };

    // Reads a JSON array of [time, value] pairs (times from 0, any order; equal times keep their
    // order) in place of the steps held. On failure returns false with a message that starts with
    // `place` and names the step: "<place>[2]: not a [time, voltage] pair".
    bool read(json_t* list, const std::string& place, const char* valueName, std::string& error);
    // Adds one step, keeping the list in time order, and starts over.
    void add(double seconds, float value);

    const std::vector<Step>& steps() const { return steps_; }
    bool empty() const { return steps_.empty(); }

    // Takes every step whose time has come by `seconds`; an earlier time than the last step taken
    // starts over from `before` (a run that was reset). Returns true when the current value was
    // replaced, by a step or by starting over.
    bool advanceTo(double seconds, float before = 0.f);
    // The value of the last step taken, or `before` of the last rewind (0 at first).
    float current() const { return current_; }
    // The time of the next step not yet taken; infinity when none is left.
    double nextSeconds() const;
    void rewind(float before = 0.f);

  private:
    std::vector<Step> steps_;  // sorted by time
    size_t next_ = 0;          // first step not yet taken
    float current_ = 0.f;
};

}  // namespace zazivi::runner
