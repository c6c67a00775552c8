#include "OscillatorChoiceNames.h"

namespace {
const char* const stringExciterNames[] = {
    "Burst Noise",       "Burst Pink Noise", "Burst Sine",      "Burst Triangle",      "Burst Ramp",
    "Burst Square",      "Burst Sweep",      "Constant Noise",  "Constant Pink Noise", "Constant Sine",
    "Constant Triangle", "Constant Ramp",    "Constant Square", "Constant Sweep",      "Audio In"};

const char* const korrelEngineNames[] = {
    "Waveforms",       "Waveshaper",     "2-Operator FM",  "Formant/PD",
    "Harmonic",        "Wavetable",      "Chords",         "Vowels/Speech",
    "Granular Cloud",  "Filtered Noise", "Particle Noise", "Inharmonic String",
    "Modal Resonator", "Analog Kick",    "Analog Snare",   "Analog Hi-Hat"};
}  // namespace

int stringosc_excitations_count() {
    return 15;
}

std::string stringosc_excitation_name(int i) {
    // The exciter is an 8-bit choice: only the low 8 bits of the stored number count.
    const int n = i & 0xff;
    if (n >= stringosc_excitations_count()) return "Unknown";
    return stringExciterNames[n];
}

int alias_waves_count() {
    return 18;
}

const char alias_wave_name[18][16] = {"Sine",      "Ramp",      "Pulse",         "Noise",        "Alias Mem",
                                      "Osc Mem",   "Scene Mem", "DAW Chunk Mem", "Step Seq Mem", "Audio In",
                                      "TX 2 Wave", "TX 3 Wave", "TX 4 Wave",     "TX 5 Wave",    "TX 6 Wave",
                                      "TX 7 Wave", "TX 8 Wave", "Additive"};

std::string korrel_engine_name(int i) {
    if (i < 0 || i >= 16) return "Error " + std::to_string(i);
    return korrelEngineNames[i];
}
