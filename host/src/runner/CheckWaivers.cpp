#include "CheckWaivers.hpp"

#include <cstring>
#include <iterator>

namespace zazivi::runner {

namespace {

// Keep entries sorted by plug-in and model, with the reason from the model's own design.
const CheckWaiver kWaivers[] = {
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
    {"BrevoQZRack", "BrevoQZOSCKorrel", true, 0.f,
     "the Korrel oscillator allocates its voice, work buffer, resampler and FM converter when it is built, "
     "and the VCO builds a channel's oscillator in process when the channel count, the engine settings or "
     "a reset ask for it; steady blocks allocate nothing"},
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
    {"ZaziviTest", "Gain", false, 20.f,
     "a gain of up to 2 on inputs of up to +-10 V, unclipped in its Clean mode"},
};

}  // namespace

std::vector<CheckWaiver> waiversFor(const std::string& plugin, const std::string& model) {
    std::vector<CheckWaiver> out;
    for (const auto& w : kWaivers) {
        if (!w.plugin || plugin != w.plugin) continue;
        if (w.model && model != w.model) continue;
        out.push_back(w);
    }
    return out;
}

}  // namespace zazivi::runner
