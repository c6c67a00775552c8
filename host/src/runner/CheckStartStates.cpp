#include "CheckStartStates.hpp"

#include "CheckWaivers.hpp"

namespace zazivi::runner {

namespace {

const CheckStartState kStartStates[] = {
    // With no clipper, full feedback and crossfeed and short times the loop grows until it overflows,
    // in about 1.4 s; noise on the two audio inputs only, as a clock would set the times.
    {"BrevoQZRack", "BrevoQZDelay", nullptr, "with no clipper, full feedback and the shortest times",
     R"({"Clip Mode": 0, "Feedback": 1, "CrossFeed": 0.9, "Left Delay": -6.6, "Right Delay": -6.6})", 2.5, 2},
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
