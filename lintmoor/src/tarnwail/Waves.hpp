#pragma once

namespace lintmoor {

constexpr int WAVE_COUNT = 6;
// Wave index of the voltage-controlled pulse width on channels 1-3.
constexpr int WAVE_PWM = 5;
// Wave index of the 32-step triangle on channel 4, the only channel-4 wave with band-limited steps.
constexpr int WAVE4_NES_TRIANGLE = 1;
constexpr int WAVE4_NOISE_SHORT = 4;

// Fraction of the cycle that is high, for pulse waves 0-4. Each file has its own copy: the audio
// path reads it every sample, and a copy of its own is addressed without the shared library's
// table of globals.
constexpr float PULSE_WIDTHS[5] = {0.5f, 85.f / 256.f, 0.25f, 0.125f, 13.f / 256.f};
// Pulse wave names give, roughly and in percent, the low part of the cycle.
extern const char* const PULSE_NAMES[WAVE_COUNT];
extern const char* const WAVE4_NAMES[WAVE_COUNT];
extern const char* const WAVE4_MENU_NAMES[WAVE_COUNT];

}  // namespace lintmoor
