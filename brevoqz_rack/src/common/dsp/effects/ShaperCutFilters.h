#pragma once
// The second-order cuts around the shaping effects: a high-pass low cut and a low-pass high cut that
// keeps its analog response near half the rate, both at Q 0.707 and at a note in semitones from
// 440 Hz (tuning ignored).

#include "BrevoStorage.h"
#include "dsp/effects/EffectBiquad.h"

namespace shapercuts {

using Biquad = EffectBiquad;
inline constexpr double butterworthQ = 0.707;

/** Silent above half the rate. */
inline void lowCut(Biquad& f, float note) {
    f.coeff_HP(f.omega_for_note(note / 12.0), butterworthQ);
}
/** Transparent above half the rate. */
inline void highCut(Biquad& f, float note) {
    f.coeff_LP_decramped(f.omega_for_note(note / 12.0), butterworthQ);
}

/** A cut designed every block: the design reruns only when its note or the rate changed, as a rerun
 * would store the very same targets. Cleared whenever its filter is reset. */
class CutDesign {
  public:
    void lowCut(Biquad& f, float note) {
        if (changed(f, note)) shapercuts::lowCut(f, note);
    }
    void highCut(Biquad& f, float note) {
        if (changed(f, note)) shapercuts::highCut(f, note);
    }
    void clear() { *this = CutDesign{}; }

  private:
    bool changed(const Biquad& f, float note) {
        const double rateInv = f.provider->sampleRateDoubleInv;
        if (designed && note == lastNote && rateInv == lastRateInv) return false;
        designed = true;
        lastNote = note;
        lastRateInv = rateInv;
        return true;
    }
    bool designed{false};
    float lastNote{0.f};
    double lastRateInv{0.0};
};

}  // namespace shapercuts
