#pragma once
// The second-order cuts around the shaping effects: a high-pass low cut and a low-pass high cut that
// keeps its analog response near half the rate, both at Q 0.707 and at a note in semitones from
// 440 Hz (tuning ignored).

#include "dsp/effects/BrevoFXConfig.h"

namespace shapercuts {

using Biquad = brevo::vlkfx::BrevoFXConfig::BiquadFilter;
inline constexpr double butterworthQ = 0.707;

/** Silent above half the rate. */
inline void lowCut(Biquad& f, float note) {
    f.coeff_HP(f.omega_for_note(note / 12.0), butterworthQ);
}
/** Transparent above half the rate. */
inline void highCut(Biquad& f, float note) {
    f.coeff_LP_decramped(f.omega_for_note(note / 12.0), butterworthQ);
}

}  // namespace shapercuts
