#pragma once
// Durrak's core: a nonlinear two-integrator state-variable filter solved by two passes of
// secant-gain linearisation, run at 2x or 4x on a linearly interpolated input, brought back by FIR
// decimators, mixed into the chosen mode, DC-blocked, amp-driven and soft-clipped.
#include <array>
#include <cstdint>

namespace durrak {

extern const std::array<float, 9> kDecim9Taps;
extern const std::array<float, 13> kDecim13Taps;

/** Rational tanh approximation: T(3) = 1. */
inline float T(float x) {
    return x * (x * x + 27.f) / (9.f * x * x + 27.f);
}

/** The asymmetric stage saturator: 1 on the positive side, 0.93 on the negative, slope 0.05 beyond. */
float saturate(float x);
/** saturate(x) / x, evaluated without dividing by x where it could be 0. */
float secantGain(float x);
/** State limiter: identity up to 3.4, then approaching 4. */
float limitState(float s);

struct Outputs3 {
    float low, band, high;
};

struct DurrakFilter {
    float limit = 0.f;  // New voicing's resonance limiter, 0..1
    float band = 0.f;
    float low = 0.f;
    float gainBand = 1.f;
    float gainLow = 1.f;
    float bias = 0.f;
    float leak = 0.f;

    /** The Classic step. */
    Outputs3 processG(float xi, float g, float res);
    /** The New step. */
    Outputs3 processNew(float xi, float g, float res);

  private:
    void updateStates(float b, float l, float u);
};

/** The low, band and high outputs' rings of one decimator, N floats each pushed newest-first and
 * together, so they share one position; each is kept twice over so its newest N are contiguous. */
template <int N>
struct DecimRings {
    std::array<std::array<float, 2 * N>, 3> ring{};
    int32_t pos = 0;
    void push(float low, float band, float high) {
        pos = pos == 0 ? N - 1 : pos - 1;
        ring[0][pos] = ring[0][pos + N] = low;
        ring[1][pos] = ring[1][pos + N] = band;
        ring[2][pos] = ring[2][pos + N] = high;
    }
    /** Output m's newest N samples, newest first. */
    const float* newest(int m) const { return ring[m].data() + pos; }
    /** Output m's decimated sum, its `count` newest samples taken from `fresh` (newest first). */
    float evaluate(int m, const std::array<float, N>& taps, const float* fresh, int count) const {
        const float* r = newest(m);
        float sum = 0.f;
        int k = 0;
        for (; k < count; ++k) sum += taps[k] * fresh[k];
        for (; k < N; ++k) sum += taps[k] * r[k];
        return sum;
    }
    void clear() {
        for (auto& r : ring) r.fill(0.f);
        pos = 0;
    }
};

class HeldRings;

struct Side : DurrakFilter {
    float lastIn = 0.f;
    float dcState = 0.f;
    float dcCoef = 0.001f;
    DecimRings<13> rings13;
    DecimRings<9> rings9;
    float ampTarget = 1.f;
    float ampLevel = 1.f;
    float ampCoef = 1.f;
    bool ampActive = false;
    float ampSat = 8.652153f;
    // The holder of rings13 and rings9 while a group of four keeps them in lanes (their copies here
    // are stale then), else null.
    HeldRings* ringsHeldBy = nullptr;

    void clearState();
    /** Takes the rings back from a holder keeping them. */
    void releaseRings();
};

struct TapMix {
    int32_t fromTap = 0;
    int32_t toTap = 0;
    float fade = 1.f;
    bool instant = false;
};

/** What a tap takes from the filter's low, band and high outputs, for one side or four in lanes. */
template <bool New, class T>
T tapValue(T lp, T bp, T hp, int32_t tap) {
    switch (tap) {
        case 0:
            return lp;
        case 1:
            return bp;
        case 2:
            return hp;
        case 3:
            return New ? lp + hp + 0.037f * bp : lp + hp;
        default:
            return lp - hp;
    }
}

/** The mix's output: its tap, or while a change of tap fades, partway from the old tap to the new. */
template <bool New, class T>
T tapMixValue(const TapMix& mix, T lp, T bp, T hp) {
    if (mix.fade >= 1.f || mix.instant) return tapValue<New>(lp, bp, hp, mix.toTap);
    const T from = tapValue<New>(lp, bp, hp, mix.fromTap);
    return from + mix.fade * (tapValue<New>(lp, bp, hp, mix.toTap) - from);
}

template <bool New>
float processSide(Side& side, int oversample, float in, float g, float res, float drive, float outGain,
                  float finalGain, const TapMix& mix);

/** The decimated outputs a mode mix reads, as bits: low, band, high. */
constexpr unsigned kLowOutput = 1, kBandOutput = 2, kHighOutput = 4;
template <bool New>
unsigned tapOutputs(int32_t tap) {
    switch (tap) {
        case 0:
            return kLowOutput;
        case 1:
            return kBandOutput;
        case 2:
            return kHighOutput;
        case 3:
            return New ? kLowOutput | kHighOutput | kBandOutput : kLowOutput | kHighOutput;
        default:
            return kLowOutput | kHighOutput;
    }
}
/** The outputs the mix reads now: its target tap's, and while it crossfades, its source tap's. */
template <bool New>
unsigned mixOutputs(const TapMix& mix) {
    const bool fading = !(mix.fade >= 1.f || mix.instant);
    return tapOutputs<New>(mix.toTap) | (fading ? tapOutputs<New>(mix.fromTap) : 0u);
}

/** The steps of processSide for callers that run the filters themselves: the 2 or 4 interpolated
 * samples (their count returned), then the host-rate output of the filter's results for them. */
int interpolateSide(Side& side, int oversample, float in, float drive, std::array<float, 4>& xs);
template <bool New>
float finishSide(Side& side, int oversample, const std::array<Outputs3, 4>& outputs, float outGain,
                 float finalGain, const TapMix& mix);
/** finishSide in two steps: the filter's results into the decimators and the decimated outputs
 * `used` names (the others 0); then the mode mix, DC blocker, amp drive and clip of those. */
Outputs3 decimateSide(Side& side, int oversample, const std::array<Outputs3, 4>& outputs, unsigned used);
template <bool New>
float shapeSide(Side& side, const Outputs3& decimated, float outGain, float finalGain, const TapMix& mix);
extern template float shapeSide<true>(Side&, const Outputs3&, float, float, const TapMix&);
extern template float shapeSide<false>(Side&, const Outputs3&, float, float, const TapMix&);
extern template float finishSide<true>(Side&, int, const std::array<Outputs3, 4>&, float, float,
                                       const TapMix&);
extern template float finishSide<false>(Side&, int, const std::array<Outputs3, 4>&, float, float,
                                        const TapMix&);

extern template float processSide<true>(Side&, int, float, float, float, float, float, float, const TapMix&);
extern template float processSide<false>(Side&, int, float, float, float, float, float, float, const TapMix&);

}  // namespace durrak
