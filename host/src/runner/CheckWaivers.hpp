#pragma once
// The one place where a model may be excused from a module check, each entry with the reason its
// design gives. Anything not listed here must pass every check.
#include <string>
#include <vector>

namespace zazivi::runner {

struct CheckWaiver {
    const char* plugin = nullptr;
    const char* model = nullptr;  // nullptr: every model of the plug-in; a trailing '*' matches by prefix
    // Outputs may reach this bound in volts instead of 12 (0: the usual bound).
    float outputBound = 0.f;
    // Outputs may grow without bound, as the model's design lets them: they are judged finite, or
    // restarting within a couple of blocks of going non-finite, instead of bounded. With
    // `unboundedParam` (a parameter's name) only while that parameter rounds to one of
    // `unboundedModes`; without it, in every mode.
    bool unbounded = false;
    const char* unboundedParam = nullptr;
    std::vector<float> unboundedModes{};
    // A member of the saved state (a key at any depth) whose value may differ after restoring: it
    // must still be present on both sides with the same shape (types, keys and lengths).
    const char* unrestoredStateMember = nullptr;
    // Heap allocation by process() is expected (beyond the first second).
    bool allowsAllocation = false;
    // Heap allocation by process() only on a sample where an input carries more channels than it
    // ever did before: what the design makes for each new channel at that change.
    bool allocatesForNewChannels = false;
    const char* reason = "";
};

// Whether a waiver's model pattern names the model.
bool waiverNamesModel(const char* pattern, const std::string& model);

// The waiver in one line, for the check's report: the models it names and what it allows them,
// such as "BrevoQZFX*: outputs up to 40 V". Its reason is kept for the verbose report.
std::string waiverSummary(const CheckWaiver& waiver);

// Every waiver that applies to the model.
std::vector<CheckWaiver> waiversFor(const std::string& plugin, const std::string& model);

}  // namespace zazivi::runner
