#include "CheckStartStates.hpp"

#include "CheckWaivers.hpp"

namespace zazivi::runner {

namespace {

const CheckStartState kStartStates[] = {
    // An effect per channel, each built on a background task when its channel first arrives.
    {"BrevoQZRack", "BrevoQZFX*", R"({"modulespecific": {"polyphonicMode": true}})", "in polyphonic mode"},
    {"ZaziviTest", "BuildsVoices*", R"({"voices": true})", "with its voices on"},
};

}  // namespace

std::vector<CheckStartState> startStatesFor(const std::string& plugin, const std::string& model) {
    std::vector<CheckStartState> out;
    for (const auto& s : kStartStates)
        if (plugin == s.plugin && waiverNamesModel(s.model, model)) out.push_back(s);
    return out;
}

}  // namespace zazivi::runner
