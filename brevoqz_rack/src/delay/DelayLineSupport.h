#pragma once
// What the delay modules share: the port rule for reading one channel of an input, and the guard
// that keeps non-finite values out of delay lines and filters, which are never cleared and would
// otherwise carry one such sample for good.
#include <cmath>

#include <rack.hpp>

#include "BrevoStorage.h"
#include "filters/BiquadFilter.h"
#include "basic_blocks/dsp/Clamp.h"

namespace vlk::brevoqz_rack::delay {

/** The sinc line's windowed read reaches 6 samples either side of the delay. */
constexpr int sincReach = 6;
/** The tuned delays' line, and the four channels a port carries. */
constexpr int tunedLineLength = 16384;
constexpr int tunedChannels = 4;
/** The frequency of note 0 (middle C five octaves down). */
constexpr double noteZeroHz = 8.17579891564371;

/** The filters in a feedback loop: one sample a step, as the loop closes every sample. */
using LoopFilter =
    filters::Biquad::BiquadFilter<BrevoStorage, 1, filters::Biquad::DefaultTuningAndDBAdapter<BrevoStorage>>;
/** The loop filters' resonance. */
constexpr double loopFilterQ = 0.707;

/** Radians per sample of a note in semitones from A4 (440 Hz), tuning ignored. */
inline double omegaForNote(const BrevoStorage& storage, float note) {
    return 2 * 3.141592653589793 * 440 * storage.note_to_pitch_ignoring_tuning(note) *
           storage.sampleRateDoubleInv;
}

/** Channel c of an input; a one-channel cable feeds every channel; 0 V beyond a port's four. */
inline float spreadVoltage(const rack::engine::Input& in, int c) {
    if (c > 3) return 0.f;
    return in.getVoltage(in.getChannels() == 1 ? 0 : c);
}

/** Channel c of an input as it stands, not spread: a pitch in slot c tunes channel c only, so a
 *  one-channel pitch tunes channel 0 and leaves the others at 0 V; 0 V beyond a port's four. */
inline float slotVoltage(const rack::engine::Input& in, int c) {
    return c > 3 ? 0.f : in.getVoltage(c);
}

inline float finiteOrZero(float x) {
    return std::isfinite(x) ? x : 0.f;
}

using basic_blocks::dsp::clampNanLow;

}  // namespace vlk::brevoqz_rack::delay
