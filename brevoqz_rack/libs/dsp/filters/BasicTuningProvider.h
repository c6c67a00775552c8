#pragma once
// A tuning provider that computes directly, twelve-tone equal temperament, no tables: for code that
// runs apart from an engine storage (the response plotter).
#include <algorithm>
#include <cmath>

namespace vlk::filters::detail {

struct BasicTuningProvider {
    bool standardTuning{true};

    /** 2^(n/12), n in semitones from A 440 Hz. */
    float note_to_pitch_ignoring_tuning(float n) const { return std::pow(2.f, n * (1.f / 12.f)); }
    /** Equal temperament: the tuned pitch is the plain one. */
    float note_to_pitch(float n) const { return note_to_pitch_ignoring_tuning(n); }
    float note_to_pitch_inv_ignoring_tuning(float n) const { return 1.f / note_to_pitch_ignoring_tuning(n); }
    /** sin and cos of 2 pi min(0.5, 440 2^(n/12) / rate). */
    void note_to_omega_ignoring_tuning(float n, float& sinu, float& cosi, float rate) const {
        const double omega = 2 * M_PI * std::min(0.5, 440.0 * note_to_pitch_ignoring_tuning(n) / rate);
        sinu = static_cast<float>(std::sin(omega));
        cosi = static_cast<float>(std::cos(omega));
    }
    /** Octaves above MIDI note 0. */
    double logPitchOfMidiNote(int m) const { return m / 12.0; }
};

}  // namespace vlk::filters::detail
