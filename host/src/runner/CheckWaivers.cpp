#include "CheckWaivers.hpp"

#include <cstring>
#include <iterator>

namespace zazivi::runner {

namespace {

// Keep entries sorted by plug-in and model, with the reason from the model's own design.
const CheckWaiver kWaivers[] = {
    {"BrevoQZRack", "BrevoQZDelay", false, 40.f,
     "an unclipped dry path: inputs x 0.2 with every channel summed, so four channels of +-10 V are 8 units; "
     "the clippers hold the wet read within 2 units and the mix within 0..1 blends the two, so the output "
     "reaches 8 units x 5 V = 40 V at Mix 0. The \"No Clipper (Potentially Unbounded)\" choice leaves the "
     "loop open by its name: feedback and crossfeed at 1 double a correlated pair on every pass"},
    {"BrevoQZRack", "BrevoQZDelay", false, 0.f,
     "with \"No Clipper (Potentially Unbounded)\" nothing limits the loop: feedback and crossfeed, which "
     "modulation takes past 1, grow a correlated pair on every pass until the lines overflow, and the "
     "module then restarts them",
     nullptr, true, "Clip Mode", 0.f},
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
    {"BrevoQZRack", "BrevoQZFX*", false, 0.f,
     "the \"paramNatural\" record holds the engine values as the audio path last set them; a restored "
     "module sets them at its first block, and never reads the record back",
     "paramNatural"},
    {"BrevoQZRack", "BrevoQZFX*", false, 40.f,
     "monophonic processing sums every channel of an input into one effect: four channels of +-10 V "
     "enter as 40 V, and an effect at unity gives them back at that level"},
    {"BrevoQZRack", "BrevoQZFXVocoder", false, 400.f,
     "the wet path is 4 x the sum of the carrier's bands, each band scaled by the square root of its "
     "modulator band's envelope, which is capped at 6; the modulator enters 24 dB above its Gain setting, so "
     "a loud sideband opens every band at x2.449, and a carrier on a band's centre passes both of its "
     "stages at unity: four summed channels (40 V in) can leave at up to 4 x 2.449 x 40 V, about 392 V"},
    {"BrevoQZRack", "BrevoQZFXPhaser", false, 2600.f,
     "the loop's input is held to +-32 units, and the wet pair's side is lifted by up to 15.85 (Width "
     "+24 dB) at full mix: wet channels at opposite extremes leave at 32 x 15.85 = 507 units, 2536 V, "
     "unclipped; random settings stay near the input's 40 V"},
    {"BrevoQZRack", "BrevoQZFXReverb", false, 10100.f,
     "the equaliser's peak band reaches +48 dB (x251), unclipped, on four summed channels (up to 40 V in); "
     "the reverb's tail adds to the dry path on top"},
    {"BrevoQZRack", "BrevoQZFXReverb2", false, 3.1e5f,
     "a tone on one of the loop's modes rings up: with Decay Time held to its knob's 64 s, both dampings "
     "at their least and Room Size anywhere modulation takes it (scanned from -9 to 1), the loop's "
     "transfer function gives a steady gain of up to about 1540 from the mono input to a wet side with "
     "Width at +24 dB (x15.85) and the four taps (gains summing to 1.125); Mix is not limited, and "
     "modulation takes it to -4..5, so four summed channels (8 units) leave at up to 5 x 8 + 5 x 1540 x 8 "
     "= 61,640 units, 308 kV, unclipped; the module check's random settings reach about 70 V"},
    {"BrevoQZRack", "BrevoQZFXRotarySpeaker", false, 3500.f,
     "four summed channels enter the drive as up to 8 units, and its Asymmetric curve lifts them to 8.94; "
     "the rotor's blend of the two low-passes (factors -0.3 to 0.9) carries at most 1.75 of that and the "
     "horn's 12-tap read of the crossover's high band (its responses summing to 1.51 and 2.08) 3.14 at a "
     "level of at most 1, 43.6 units; Width +24 dB lifts the side by 15.85: 692 units, 3460 V, unclipped; "
     "random settings reach about 80 V"},
    {"BrevoQZRack", "BrevoQZFXChorus", false, 1250.f,
     "the line holds both inputs' four summed channels (8 + 8 units) plus the feedback's clipped return "
     "(1 unit), and the 12-tap sinc read overshoots by up to 1.179: each voice reads up to 20.04 units; "
     "the four voices' pans put 1.197 on each side and 1.239 into their difference, so the mid reaches 24 "
     "units and the side 0.5 x 1.239 x 20.04 x 15.85 (Width +24 dB) = 197 units: 221 units, 1105 V, "
     "before the two cut filters' small overshoot, unclipped"},
    {"BrevoQZRack", "BrevoQZFXDistortion", false, 3.8e6f,
     "whatever the input, the shaper loop puts out at most +-24 units: the saturating shapers stay within "
     "the Asymmetric table's 22.5, and Digital, a quantiser that never saturates, is held there. The two "
     "decimators' impulse response sums to 3.95 in absolute value, the output gain reaches +24 dB "
     "(x15.85), and the post-equaliser's peak of +48 dB (x251) has an impulse response summing to at "
     "most 504 (over a band wider than the spectrum: x251 less the tail that brings the edges back to "
     "0 dB): 24 x 3.95 x 15.85 x 504 = 758,000 units, 3.79 MV, unclipped; the module check's random "
     "settings reach about 5 kV"},
    {"BrevoQZRack", "BrevoQZFXDravik", false, 1.3e6f,
     "the cells' outputs stay within +-1 (each a blend of its held state and a tanh); the two decimation "
     "stages lift a full-band signal by up to 3.32 (their responses' magnitudes summed) and the DC blocker "
     "by 2.43: 8.07 units. The loudness term reaches (0.9 + 6) x (1 + e^(0.11898 x 24)) = 126.8 at Bias 1 "
     "and Drive -24 dB, and Width and Gain +24 dB lift by 15.85 each: 8.07 x 126.8 x 15.85 x 15.85 = "
     "257,000 units, 1.29 MV, unclipped; random settings reach about 750 V"},
    {"BrevoQZRack", "BrevoQZFXEnsemble", false, 120.f,
     "Mix takes -1..1 and a negative mix subtracts the wet signal, so Mix -1 doubles the dry path: four "
     "summed channels (8 units) leave at 16 units. The wet side is bounded apart from the input: the soft "
     "shaper holds what enters each line to +-1, and the voices, read through the line and the output "
     "circuit and then the reconstruction filter, leave at up to 7.7 units (measured on every type with "
     "every control stepped across and past its range, the filter gliding to each new cut-off): 23.7 "
     "units, 118.5 V, unclipped; random settings reach about 86 V"},
    {"BrevoQZRack", "BrevoQZFXFrequencyShifter", false, 260.f,
     "the delay holds four summed channels (8 units) plus the feedback's soft-clipped return (at most 1 "
     "unit), and the 12-tap sinc read overshoots by up to 1.179 (10.6 units); the shift's quadrature pair "
     "is recombined at 2 x (re cos + im sin), at most 2 x sqrt(2) x 10.6 = 30 units (150 V), and the "
     "half-band filters on the pair ring up to about 1.7 on full-band input: 255 V, unclipped"},
    {"BrevoQZRack", "BrevoQZFXKest", false, 150.f,
     "the makeup gain, 4 x 10^(((T/12)(1/r - 1) - 1)/20) on the quarter level of the two up-sampling "
     "stages, is 2.14 at the lowest threshold (-96 dB) and the highest ratio (20): the polarity that is "
     "not squashed leaves four summed channels of +-10 V (40 V) at up to 85.5 V, and the half-band "
     "filters' ringing lifts the peaks of full-band noise by up to about 1.7 (144.7 V measured), unclipped"},
    {"BrevoQZRack", "BrevoQZFXTarrow", false, 400.f,
     "the dulling stage ends in a soft clip of at most 0.25 (its rational tanh never exceeds 1), the 10 Hz "
     "DC blocker after it passes a full swing whole (its response sums to 2), and the output section "
     "works 20 dB above its Gain knob, +44 dB (x158.5) at most: 0.5 x 158.5 = 79.2 units, 396 V, "
     "unclipped; the mix of 0..1 blends that with the dry input. Random settings reach about 41 V"},
    {"BrevoQZRack", "BrevoQZFXResonator", false, 6600.f,
     "the three bands are summed through the soft shaper, which holds the wet signal within +-1 unit "
     "however the bands ring; the down-sampler's impulse response sums to 5.18 in absolute value, the "
     "output gain reaches +48 dB (x251.2), and Mix, held to -1..1, at -1 gives 2 x dry - wet: four summed "
     "channels (8 units) leave at up to 2 x 8 + 5.18 x 251.2 = 1317 units, 6.59 kV, unclipped; the "
     "module check's random settings reach about 1.5 kV"},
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
    {"BrevoQZRack", "BrevoQZOSCModern", false, 605.f,
     "engine units x 5 V, unclipped: each wave is a second difference of its polynomial, held to the wave's "
     "own peak; at full levels (+-0.5 each) the saw and the pulse, a difference of two saws, reach 1.5 "
     "units together and the third wave 0.5, and 16 unison voices at 1/sqrt(16), their pans summing to the "
     "voice count, give 8 units on a side; the Bright character filter, the half-band decimator (order 12, "
     "steep) and the DC blocker together pass at most 15.01 times their input's peak (their joint response "
     "at 48 kHz): 120.1 units, 600 V. Random settings reach about 15 V"},
    {"BrevoQZRack", "BrevoQZOSCSHNoise", false, 480.f,
     "engine units x 5 V, unclipped: each voice holds levels within +-0.5, 16 unison voices at 1/sqrt(16), "
     "their pans summing to the voice count, hold 2 units on a side; the leaky integrator rebuilds the "
     "steps as a DC blocker would, up to twice the held level, and the 12-tap sinc edges overshoot by up to "
     "1.179 (4.72 units); the low and high cuts pass at most 2.433 and 1.373 times their input's peak (the "
     "magnitude sums of their responses at the steepest designs), and the half-band decimator (order 12, "
     "steep) with the DC blocker 6.04 times: 95.2 units, 476 V. Random settings stay under 7 V"},
    {"BrevoQZRack", "BrevoQZOSCSine", false, 1005.f,
     "engine units x 5 V, unclipped: the shapes stay within +-1, and 16 unison voices at 1/sqrt(16), their "
     "pans summing to the voice count, give 4 units on a side; the low and high cuts pass at most 2.433 and "
     "1.373 times their input's peak (the magnitude sums of their responses at the steepest designs), and "
     "the Bright character filter, the half-band decimator (order 12, steep) and the DC blocker together "
     "15.01 times (their joint response at 48 kHz): 200.6 units, 1003 V. Random settings reach about 21 V"},
    {"BrevoQZRack", "BrevoQZOSCString", false, 3000.f,
     "engine units x 5 V, unclipped: the output cubic (1.5 - 0.5 o^2) o peaks at 1 for |o| up to 1.73 and "
     "folds past it. o blends the two strings' sums of exciter and line read: the lines hold the loop "
     "filters' output held to +-2 times a feedback within +-1, read through the 12-tap sinc (overshoot up "
     "to 1.179: 2.358), and the constant pink exciter adds up to 1.7 x 1.281 (its low-pass on +-1 noise) = "
     "2.177 at full level; |o| up to 4.535 gives 39.84 units. The Bright character filter, the half-band "
     "decimators (the 2x string's and the VCO's, order 12, steep) and the DC blocker together pass at most "
     "15.01 times their input's peak (their joint response at 48 kHz): 598 units, 2990 V. Random settings "
     "reach about 23 V"},
    {"BrevoQZRack", "BrevoQZOSCWavetable", false, 290.f,
     "engine units x 5 V, unclipped: each voice's table value is held to +-1, and 16 unison voices at "
     "1/sqrt(16), their pans summing to the voice count, hold 4 units on a side; the leaky integrator "
     "rebuilds the steps as a DC blocker would, up to twice the held level, and the 12-tap sinc edges "
     "overshoot by up to 1.179 (9.43 units); the half-band decimator (order 12, steep) with the DC blocker "
     "passes at most 6.04 times its input's peak (their joint response at 48 kHz): 57 units, 285 V. Random "
     "settings reach about 21 V"},
    {"BrevoQZRack", "BrevoQZLFO", false, 128.f,
     "unipolar outputs are 10 V a unit; the amplitude knob (0..1) plus four full-depth inputs spans -4..5, "
     "limited to +-3 on every output, and the envelope stays within 0..1 (its sustain held to its range): "
     "unit waves give 30 V, and the step sequencer's cubic transitions, overshooting their steps by up to "
     "1.5, 45 V. The Noise shape's correlated draws peak at 1/sqrt(0.04) = 5 times a uniform draw at full "
     "correlation, and its cubic through four of them at 1.5 times that: (0.5 + 0.5 x 7.5) x 3 x 10 V = "
     "127.5 V; random settings reach about 26 V"},
    {"BrevoQZRack", "BrevoQZMixer", false, 95.f,
     "an unclipped mixer (inputs x 0.2, sum x 5): three inputs of +-10 V at full level give 6 units, the "
     "coloured noise up to 5, the two ring modulators up to 4 each; 19 units at full gain are 95 V"},
    {"BrevoQZRack", "BrevoQZMixerSlider", false, 95.f,
     "the Mixer with faders: three inputs of +-10 V give 6 units, the noise up to 5 and the two ring "
     "modulators up to 4 each; 19 units x 5 V at full gain, unclipped"},
    {"BrevoQZRack", "BrevoQZModMatrix", false, 90.f,
     "an unclamped sum: a target of +-10 V plus four modulators of +-10 V, each at depth +-1 worth 20 V per "
     "10 V, gives up to 90 V"},
    {"BrevoQZRack", "BrevoQZUnisonHelper", false, 400.f,
     "returned voices summed as they come, unclipped: a channel hears at most four voices on this host's "
     "4-channel ports, 40 V from +-10 V inputs; the Bright character filter lifts an alternating signal by "
     "(1 + f) / (1 - f), 9.1 at 96 kHz (365 V), and the cut filters' overshoot adds a little more"},
    {"BrevoQZRack", "BrevoQZQuadAD", false, 40.f,
     "envelopes of 0 to 10 V each, unclipped; a Sum adds the previous output, so a chain of Sums carries "
     "up to all four envelopes: 40 V (with all four Sums on the ring is opened before output 1)"},
    {"BrevoQZRack", "BrevoQZQuadLFO", false, 80.f,
     "the Quadrature and Entangled amplitudes are the knob plus its modulation, unclipped: a knob of 0..1 "
     "with four modulation inputs of 10 V at full depth spans -4..5, and Entangled takes LFO 1's amplitude "
     "as twice that less 1 (up to 9); its deform, modulated the same way, bends the wave twice with a "
     "factor of up to 1.5, which lifts a unit wave to 5/3: 9 x 5/3 = 15 units plus the unipolar offset of "
     "1, x 5 V = 80 V"},
    {"BrevoQZRack", "BrevoQZVCF", false, 174100.f,
     "engine units x 5 V, unclipped: each channel's +-10 V (2 units) meets Pre-Filter Gain at up to 2 cubed "
     "(16 units in), and Gain multiplies the filter's output by up to 8 more. The warp filters saturate only "
     "what their sections feed back, never what they pass on: a section gives at most its zeros' summed "
     "gain times its input plus its feedback coefficients' sum (at most 3) times the saturator's 1. The "
     "notch and all-pass sections' zeros sum to 4, so four in a row take 16 units to 4^4 x 16 + 3 x (4^3 + "
     "4^2 + 4 + 1) = 4351 units: x 8 x 5 V = 174 040 V, on a signal that alternates every sample; random "
     "settings reach about 1.8 kV, and the other models, measured at full resonance, below 6.2 kV"},
    {"BrevoQZRack", "BrevoQZWaveshaper", false, 250.f,
     "engine units x 5 V, unclipped: the pass-through waveshape gives 0.2 x 10 V plus a bias of 1 (3 units), "
     "Gain at 2 multiplies by 8 (24 units, 120 V), and the DC blocker passes a full swing whole on top of "
     "its held output (up to 48 units, 240 V) before the cut filters' small overshoot"},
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
    {"ZaziviTest", "Unclipped*", false, 0.f,
     "a loop that grows without bound by design while its clipper is off", nullptr, true, "Clipper", 0.f},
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
