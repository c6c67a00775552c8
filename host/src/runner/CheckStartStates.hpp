#pragma once
// Saved states a fresh module of a model is also checked from, besides its default one: modes a user
// chooses from a menu, which change what the module builds in its first blocks, and knob positions
// where a mode's loop grows, which a grid or a sweep passes too briefly to see the end of.
#include <string>
#include <vector>

namespace zazivi::runner {

struct CheckStartState {
    const char* plugin;
    const char* model;             // a trailing '*' matches by prefix, as in the waivers
    const char* data;              // JSON merged into the module's saved "data", or nullptr
    const char* label;             // "in polyphonic mode"
    const char* params = nullptr;  // a JSON object of parameter names and values, or nullptr
    double seconds = 0.0;          // a run of noise this long from the state (0: none)...
    int inputs = -1;               // ...on this many of the first inputs, the others unpatched (-1: all)
};

// Every start state that applies to the model.
std::vector<CheckStartState> startStatesFor(const std::string& plugin, const std::string& model);

}  // namespace zazivi::runner
