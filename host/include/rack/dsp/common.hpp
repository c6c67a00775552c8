#pragma once

namespace rack::dsp {

/** Middle C, the pitch of 0 V on a 1 V/octave input. */
static constexpr float FREQ_C4 = 261.6256f;
static constexpr float FREQ_A4 = 440.0000f;

}  // namespace rack::dsp
