#include "CheckWaivers.hpp"

#include <cstring>
#include <iterator>

namespace zazivi::runner {

namespace {

// Keep entries sorted by plug-in and model, with the reason from the model's own design.
const CheckWaiver kWaivers[] = {
    {"BrevoQZRack", "BrevoQZDelayLineByFreqExpanded", false, 23.6f,
     "the lines hold what enters them at up to +-20 V (the widest limiter setting), and the 12-tap sinc read "
     "of such a signal can overshoot by the largest absolute tap sum of the table, 1.179: 23.6 V"},
    {"BrevoQZRack", "BrevoQZDigitalRingMod", false, 50.f,
     "an unscaled product of two signals: inputs of +-10 V meet at +-5 V after the 2x up-sampling, so steady "
     "inputs give up to 25 V, and the half-band filters overshoot on steps and noise (their responses sum to "
     "about 2.7 per phase)"},
    {"BrevoQZRack", "BrevoQZEGxVCA", false, 171.f,
     "an unclipped amplifier: the level's gain is its value cubed (up to 8), the envelope's analog curves "
     "overshoot to 1.02 (cubed 1.061), and true panning at the edge sums both inputs (gains 1 and 1.0045): "
     "inputs of +-10 V give up to 170.2 V"},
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
