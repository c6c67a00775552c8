#include "CheckWaivers.hpp"

#include <cstring>
#include <iterator>

namespace zazivi::runner {

namespace {

// Keep entries sorted by plug-in and model, with the reason from the model's own design.
const CheckWaiver kWaivers[] = {
    {"BrevoQZRack", "BrevoQZFX*", false, 0.f,
     "the \"paramNatural\" record holds the engine values as the audio path last set them; a restored "
     "module sets them at its first block, and never reads the record back",
     "paramNatural"},
    {"BrevoQZRack", "BrevoQZFX*", false, 40.f,
     "monophonic processing sums every channel of an input into one effect: four channels of +-10 V "
     "enter as 40 V, and an effect at unity gives them back at that level"},
    {"BrevoQZRack", "BrevoQZFXBramblor", true, 0.f,
     "polyphonic by default: the effect of a channel is made the first time that channel is used"},
    {"BrevoQZRack", "BrevoQZFXReverb", false, 10100.f,
     "the equaliser's peak band reaches +48 dB (x251), unclipped, on four summed channels (up to 40 V in); "
     "the reverb's tail adds to the dry path on top"},
    {"BrevoQZRack", "BrevoQZFXChorus", false, 80.f,
     "feedback up to 1 and full width on four summed channels (up to 40 V in) peak above the input"},
    {"BrevoQZRack", "BrevoQZFXPhaser", true, 0.f,
     "the phaser builds the filters of its stages when the stage count changes"},
    {"BrevoQZRack", "BrevoQZOSCClassic", false, 20.f,
     "engine units x 5 V, unclipped: saw and sub at full mix sum to 2 units, and a retrigger's step through "
     "the DC blocker (which passes a step whole) and the half-band filter's overshoot add up to about 3.5 "
     "units"},
    {"BrevoQZRack", "BrevoQZOSCFM2", false, 20.f,
     "engine units x 5 V, unclipped: a retrigger on every block (noise on Reset) steps the phase, and the DC "
     "blocker passes each step whole on top of the held offset, with the half-band filter's overshoot"},
    {"BrevoQZRack", "BrevoQZOSCFM3", false, 20.f,
     "engine units x 5 V, unclipped: with noise on its inputs the output reaches about 14 V (2.8 units); "
     "retrigger steps pass the DC blocker whole and the half-band filter overshoots on them"},
    {"BrevoQZRack", "BrevoQZOSCSHNoise", false, 20.f,
     "engine units x 5 V, unclipped: with random settings the output reaches about 12.5 V; held steps "
     "pass the DC blocker whole and the half-band filter overshoots on each"},
    {"BrevoQZRack", "BrevoQZOSCWavetable", false, 20.f,
     "engine units x 5 V, unclipped: with random settings (unison voices summed) the output reaches "
     "about 12.5 V, with the half-band filter's overshoot on the table's edges"},
    {"Lintmoor", "Fennick", false, 160.f,
     "a gain stage of up to +24 dB (x15.85), unclipped: inputs of +-10 V give up to +-158.5 V"},
    {"Lintmoor", "ZolvoLFO", false, 12.5f,
     "the offset is held at +-10 V before the LFO's swing of up to 2.5 V is added, unclamped: +-12.5 V"},
    {"Tessmoor", "Thalk", false, 60.f,
     "an unclipped matrix mixer: four inputs of up to +-10 V at gain 1 sum to 40 V, and the doubled aux path "
     "adds 20 V"},
    {"ZaziviTest", "ForgetfulCount*", false, 0.f, "the count is a record of the last run, never read back",
     "count"},
    {"ZaziviTest", "Gain", false, 20.f,
     "a gain of up to 2 on inputs of up to +-10 V, unclipped in its Clean mode"},
};

}  // namespace

bool waiverNamesModel(const char* pattern, const std::string& model) {
    if (!pattern) return true;
    const size_t n = std::strlen(pattern);
    if (n > 0 && pattern[n - 1] == '*') return model.compare(0, n - 1, pattern, n - 1) == 0;
    return model == pattern;
}

std::vector<CheckWaiver> waiversFor(const std::string& plugin, const std::string& model) {
    std::vector<CheckWaiver> out;
    for (const auto& w : kWaivers) {
        if (!w.plugin || plugin != w.plugin) continue;
        if (!waiverNamesModel(w.model, model)) continue;
        out.push_back(w);
    }
    return out;
}

}  // namespace zazivi::runner
