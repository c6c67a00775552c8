#include "tarnwail/Waves.hpp"

namespace lintmoor {

const char* const PULSE_NAMES[WAVE_COUNT] = {"50%", "66%", "75%", "87%", "95%", "PWM"};
const char* const WAVE4_NAMES[WAVE_COUNT] = {"TRI", "NES TRI", "NOISE", "NOISE L", "NOISE S", "SINE"};
const char* const WAVE4_MENU_NAMES[WAVE_COUNT] = {"Triangle",         "NES triangle",
                                                  "Pitched noise",    "NES noise, long",
                                                  "NES noise, short", "Sine (an octave up)"};

}  // namespace lintmoor
