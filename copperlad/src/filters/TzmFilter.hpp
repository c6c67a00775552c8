#pragma once
// Tazmel's core: a state-variable filter in which every stage is nonlinear (a summing amplifier
// with two unequal soft rails, tanh transconductors, integrators that saturate near the rails,
// and a diode-loaded resonance coupling), solved per step by a predictor and damped Newton steps.
// It runs at four times the host rate, behind the halfband interpolators and decimators of
// `QuadUpsampler` and `Channel`.
#include "filters/Halfband.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tzm {

/** One voicing of the circuit. */
struct Constants {
    float scale;               // C0: transconductor scale S
    float lowpassWeight;       // C1
    float totalWeight;         // C2
    float classicCutoffScale;  // C3
    float railPositive;        // C4
    float railNegative;        // C5
    float amplifierGain;       // C6
    float outputGain;          // C7
    float driveScale;          // C8
    float nodeScale;           // C9
    float slopeNegative;       // C10: for z <= 0
    float slopePositive;       // C11: for z > 0
};

extern const Constants kBritishNew;
extern const Constants kBritish;
extern const Constants kGermanNew;
extern const Constants kGerman;

/** First-order coupling filter, transposed direct form: u = b0 m + q; q = b1 m - a1 u. */
struct H1Coeffs {
    float b0, b1, a1;
};

struct Outputs3 {
    float lowpass, bandpass, highpass;
};

/** Four filters' results over the four steps of a host sample, one filter per lane: lowpass[t]
 * and so on. */
struct LaneResults {
    __m128 lowpass[4], bandpass[4], highpass[4];
};

float tanhApprox(float t);
/** tanh(t) / t. */
float tanhRatio(float t);

class TzmFilter {
  public:
    const Constants* constants = &kGerman;
    float dcCoef = 0.0007199484f;
    float s1 = 0.f, s2 = 0.f;
    float couplingState = 0.f;
    float dcLevel = 0.f;
    float highpass = 0.f;
    float bandpass = 0.f;
    float diodeVoltage = 0.f;
    float sum = 0.f;
    float ratioHigh = 1.f;
    float ratioBand = 1.f;
    float diodeCurrent = 0.f;

    Outputs3 process(float x, float g, const H1Coeffs& h, float k);
    /** The four steps of one host sample, whose controls are the same: out[t] for x[t]. */
    void processSample(const float (&x)[4], float g, const H1Coeffs& h, float k, Outputs3 (&out)[4]);
    void reset();
    /** Switches the voicing; the stored ratios follow the new transconductor scale. */
    void setConstants(const Constants* c);
    bool finite() const;
};

/** Two halfband down-sampling stages of the four outputs together, one per lane (lowpass,
 * bandpass, highpass, mix), and the DC level taken off after them. */
struct Decimator {
    /** One stage's history: the second sample of each pair, for the even taps, and the first, for
     * the centre tap, both pushed at once and so kept under one position, each twice over so that
     * the newest M are contiguous. */
    template <int M>
    class Stage {
      public:
        /** What a push leaves for the sums: the newest M second samples, newest first,
         * contiguous, and the first sample M / 2 - 1 pairs back, the centre tap's. */
        struct Taps {
            const __m128* newest;
            __m128 centre;
        };
        /** Pushes a pair and returns its taps. The position is read once: the vectors' stores
         * may alias it, and every read after them would load it again. */
        Taps push(__m128 first, __m128 second) {
            const size_t offset = (offset_ == 0 ? sizeof second_ / 2 : offset_) - sizeof(__m128);
            offset_ = offset;
            __m128* s = at(second_, offset);
            __m128* f = at(first_, offset);
            s[0] = s[M] = second;
            f[0] = f[M] = first;
            return {s, f[M / 2 - 1]};
        }
        /** Clears the lanes that are all ones in `lanes`, as a fresh stage would start. */
        void clear(__m128 lanes) {
            for (__m128& v : second_) v = _mm_andnot_ps(lanes, v);
            for (__m128& v : first_) v = _mm_andnot_ps(lanes, v);
        }

      private:
        /** The vector `offset` bytes into `history`. */
        static __m128* at(__m128* history, size_t offset) {
            return reinterpret_cast<__m128*>(reinterpret_cast<char*>(history) + offset);
        }

        __m128 second_[2 * M]{};
        __m128 first_[2 * M]{};
        // The newest position in bytes, which the addressing takes as it is.
        size_t offset_ = 0;
    };
    Stage<8> inner;
    Stage<24> outer;
    __m128 dcLevel = _mm_setzero_ps();
};

/** One side of a voice: its filter, the level its lowpass is followed at, and the down-sampling of
 * its outputs back to the host rate. */
class Channel {
  public:
    enum Output { LOWPASS, BANDPASS, HIGHPASS, MIX, NUM_OUTPUTS };
    /** The host-rate outputs; an output whose mask bit is clear reads 0. */
    using Results = std::array<float, NUM_OUTPUTS>;
    /** A channel to finish: the mask of its patched outputs (1 << Output) and where its outputs go. */
    struct Finishing {
        Channel* channel;
        int mask;
        Results* out;
    };

    TzmFilter filter;
    float envelope = 0.f;

    /** The mean of the lowpass's magnitude over each lane's four steps, for track. */
    static __m128 lowpassLevels(const LaneResults& r);
    /** Follows the level of the lowpass, one value per host sample. */
    void track(float level);
    /** The host-rate outputs of up to four channels from their filters' results, channel i in lane
     * i. Every output is down-sampled, patched or not, and one that starts does so from silence.
     * The mix output is (1 - mix) lowpass + mix hpGain highpass; the highpass gets hpGain on top of
     * gain. The channels' sums are independent chains of additions, taken side by side. */
    static void finish(std::span<const Finishing> group, const LaneResults& r, float mix, float gain,
                       float hpGain);
    void reset();
    /** Sets the rates and clears the down-sampling history (the DC level stays). */
    void setSampleRate(float fs);

  private:
    template <int N>
    static void finishGroup(const Finishing* group, const LaneResults& r, float mix, float gain,
                            float hpGain);
    void clearStarted(int mask);
    template <int N>
    static __m128 mixOf(__m128 lowpass, __m128 highpass, float mix, float hpGain);
    void clearHistory(__m128 lanes);

    Decimator down_;
    float dcCoef_ = 0.001f;
    int lastMask_ = 0;
    float envelopeCoef_ = 0.00042f;
};

}  // namespace tzm
