#pragma once
// Saved states a fresh module of a model is also checked from, besides its default one: modes a user
// chooses from a menu, which change what the module builds in its first blocks.
#include <string>
#include <vector>

namespace zazivi::runner {

struct CheckStartState {
    const char* plugin;
    const char* model;  // a trailing '*' matches by prefix, as in the waivers
    const char* data;   // JSON merged into the module's saved "data"
    const char* label;  // "in polyphonic mode"
};

// Every start state that applies to the model.
std::vector<CheckStartState> startStatesFor(const std::string& plugin, const std::string& model);

}  // namespace zazivi::runner
