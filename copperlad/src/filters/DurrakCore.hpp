#pragma once
// Durrak's core: a nonlinear two-integrator state-variable filter solved by two passes of
// secant-gain linearisation, run at 2x or 4x on a linearly interpolated input, brought back by FIR
// decimators, mixed into the chosen mode, DC-blocked, amp-driven and soft-clipped.
//
// Each step is written once over a lanes type L (LaneOps): float for one side, a vector for four
// sides lane by lane, lane groups for several fours stepped together. Every operation is the same
// IEEE operation in each lane, so every instance gives one side's bits.
#include "filters/LaneOps.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace durrak {

using namespace lanes;

extern const std::array<float, 9> kDecim9Taps;
extern const std::array<float, 13> kDecim13Taps;

/** Rational tanh approximation: T(3) = 1. */
template <class L>
LANES_INLINE L T(const L& x) {
    return divExact(mul(x, add(mul(x, x), broadcast<L>(27.f))),
                    add(mul(mul(broadcast<L>(9.f), x), x), broadcast<L>(27.f)));
}

/** (t t + 27) / (9 t t + 27), the secant gain of T. */
template <class L>
LANES_INLINE L rationalGain(const L& t) {
    return divExact(add(mul(t, t), broadcast<L>(27.f)),
                    add(mul(mul(broadcast<L>(9.f), t), t), broadcast<L>(27.f)));
}

constexpr float kInvNegativeRail = 1.0752689f;  // 1 / 0.93

/** The stage saturator's straight parts beyond its knees, of slope 0.05. */
template <class L>
LANES_INLINE L aboveTopKnee(const L& x) {
    return add(broadcast<L>(1.f), mul(broadcast<L>(0.05f), sub(x, broadcast<L>(3.f))));
}
template <class L>
LANES_INLINE L belowBottomKnee(const L& x) {
    return add(broadcast<L>(-0.93f), mul(broadcast<L>(0.05f), add(x, broadcast<L>(2.79f))));
}

/** The asymmetric stage saturator: 1 on the positive side, 0.93 on the negative, slope 0.05 beyond. */
template <class L>
LANES_INLINE L saturate(const L& x) {
    const auto positive = ge(x, broadcast<L>(0.f));
    const L t = T(select(positive, x, mul(broadcast<L>(kInvNegativeRail), x)));
    const L inner = select(positive, t, mul(broadcast<L>(0.93f), t));
    return select(gt(x, broadcast<L>(3.f)), aboveTopKnee(x),
                  select(ge(x, broadcast<L>(-2.79f)), inner, belowBottomKnee(x)));
}

/** saturate(x) / x, evaluated without dividing by x where it could be 0. */
template <class L>
LANES_INLINE L secantGain(const L& x) {
    // Each branch is computed only where a lane takes it.
    const L inner = rationalGain(select(ge(x, broadcast<L>(0.f)), x, mul(broadcast<L>(kInvNegativeRail), x)));
    const auto isInner = andOf(le(x, broadcast<L>(3.f)), ge(x, broadcast<L>(-2.79f)));
    if (all(isInner)) return inner;
    const L outer = divExact(select(gt(x, broadcast<L>(3.f)), aboveTopKnee(x), belowBottomKnee(x)), x);
    return select(isInner, inner, outer);
}

/** State limiter: identity up to 3.4, then approaching 4. */
template <class L>
LANES_INLINE L limitState(const L& s) {
    const L a = absOf(s);
    const auto within = le(a, broadcast<L>(3.4f));
    if (all(within)) return s;
    const L e = mul(sub(a, broadcast<L>(3.4f)), broadcast<L>(1.666667f));
    const L y =
        add(broadcast<L>(3.4f), divExact(mul(broadcast<L>(0.5999999f), e), add(e, broadcast<L>(1.f))));
    return select(within, s, signOf(s, y));
}

/** The solve's denominator 1 + p, held at 0.05 where negative damping would take it toward 0. */
template <class L>
LANES_INLINE L guarded(const L& p) {
    return select(lt(p, broadcast<L>(-0.95f)), broadcast<L>(0.05f), add(broadcast<L>(1.f), p));
}

template <class L>
struct Outputs {
    L low, band, high;
};
using Outputs3 = Outputs<float>;

/** The filter's state and its per-side components, for one filter or several in lanes. */
template <class L>
struct FilterLanes {
    L limit;  // New voicing's resonance limiter, 0..1
    L band;
    L low;
    L gainBand;
    L gainLow;
    L bias;
    L leak;
};

/** The integrators' update from the solved band b and low l at the scaled input u. */
template <class L>
LANES_INLINE void updateStates(FilterLanes<L>& s, const L& b, const L& l, const L& u) {
    L nb = sub(mul(broadcast<L>(2.f), b), s.band);
    L nl = sub(mul(broadcast<L>(2.f), l), s.low);
    // The states drain as the input grows, fully from 8 V on.
    const L au = absOf(u);
    const L f =
        select(le(au, broadcast<L>(8.f)), sub(broadcast<L>(1.f), mul(mul(s.leak, broadcast<L>(0.125f)), au)),
               sub(broadcast<L>(1.f), s.leak));
    const auto leaking = gt(s.leak, broadcast<L>(0.f));
    nb = select(leaking, mul(nb, f), nb);
    nl = select(leaking, mul(nl, f), nl);
    s.band = limitState(nb);
    s.low = limitState(nl);
}

/** What both voicings' steps read of the state and the sub-sample xi: the states z1 (band) and z2
 * (low), the integrators' gains, the scaled input u and the input node a0. */
template <class L>
struct StepInputs {
    L z1, z2, g1, g2, u, a0;
};

template <class L>
LANES_INLINE StepInputs<L> stepInputs(const FilterLanes<L>& s, const L& xi, const L& g) {
    const L z2 = s.low;
    const L u = add(mul(broadcast<L>(1.2f), xi), s.bias);
    return {s.band, z2, mul(g, s.gainBand), mul(g, s.gainLow), u, add(z2, u)};
}

/** The denominator's loop gain k = r + g2 sz1 (sz1 the secant gain at z1) and the first pass's
 * band estimate at resonance r. */
template <class L>
struct FirstPass {
    L k, y1;
};

template <class L>
LANES_INLINE FirstPass<L> firstPass(const StepInputs<L>& in, const L& r, const L& sz1) {
    const L a = mul(in.g1, secantGain(add(in.a0, mul(r, in.z1))));
    const L k = add(r, mul(in.g2, sz1));
    return {k, divExact(sub(in.z1, mul(a, in.a0)), guarded(mul(k, a)))};
}

/** The second pass from the band estimate y1 at the loop gain kc and resonance r: the secant gain
 * s2 at the input node it gives, the solved band b and low l. */
template <class L>
struct SecondPass {
    L s2, b, l;
};

template <class L>
LANES_INLINE SecondPass<L> secondPass(const StepInputs<L>& in, const L& y1, const L& kc, const L& r) {
    const L s2 = secantGain(add(in.a0, mul(kc, y1)));
    const L a2 = mul(in.g1, s2);
    const L sy = secantGain(y1);
    const L k2 = add(r, mul(in.g2, sy));
    const L b = divExact(sub(in.z1, mul(a2, in.a0)), guarded(mul(k2, a2)));
    return {s2, b, add(in.z2, mul(mul(in.g2, sy), b))};
}

/** The Classic step on the sub-sample xi. */
template <class L>
LANES_INLINE Outputs<L> classicStep(FilterLanes<L>& s, const L& xi, const L& g, const L& res) {
    const StepInputs<L> in = stepInputs(s, xi, g);
    const FirstPass<L> p1 = firstPass(in, res, secantGain(in.z1));
    const SecondPass<L> p2 = secondPass(in, p1.y1, p1.k, res);
    const L q = add(add(p2.l, in.u), mul(res, p2.b));

    updateStates(s, p2.b, p2.l, in.u);
    return {p2.l, p2.b, neg(saturate(q))};
}

/** The New step on the sub-sample xi: the resonance limiter between the passes, the high output
 * the pass-2 secant gain times the input node. */
template <class L>
LANES_INLINE Outputs<L> newStep(FilterLanes<L>& s, const L& xi, const L& g, const L& res) {
    const StepInputs<L> in = stepInputs(s, xi, g);
    const L sz1 = secantGain(in.z1);
    const L y1 = firstPass(in, add(res, mul(broadcast<L>(8.f), s.limit)), sz1).y1;

    const L ay = absOf(y1);
    s.limit = select(gt(ay, broadcast<L>(0.5f)), sub(broadcast<L>(1.f), divExact(broadcast<L>(0.5f), ay)),
                     broadcast<L>(0.f));
    const L r2 = add(res, mul(broadcast<L>(8.f), s.limit));

    const SecondPass<L> p2 = secondPass(in, y1, add(r2, mul(in.g2, sz1)), r2);
    const L q = add(add(p2.l, in.u), mul(r2, p2.b));

    updateStates(s, p2.b, p2.l, in.u);
    return {p2.l, p2.b, mul(neg(p2.s2), q)};
}

template <bool New, class L>
LANES_INLINE Outputs<L> filterStep(FilterLanes<L>& s, const L& xi, const L& g, const L& res) {
    if constexpr (New)
        return newStep(s, xi, g, res);
    else
        return classicStep(s, xi, g, res);
}

struct DurrakFilter : FilterLanes<float> {
    DurrakFilter() : FilterLanes<float>{0.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f} {}

    /** The Classic step. */
    Outputs3 processG(float xi, float g, float res);
    /** The New step. */
    Outputs3 processNew(float xi, float g, float res);
};

/** The n sub-samples (n = 4 at 4x, else 2) from the last input to the new one x, ending at x. */
template <class L>
LANES_INLINE int interpolate(const L& last, const L& x, int oversample, L* xs) {
    const bool four = oversample == 4;
    const int n = four ? 4 : 2;
    const L step = mul(sub(x, last), broadcast<L>(four ? 0.25f : 0.5f));
    for (int i = 1; i <= n; ++i) xs[i - 1] = add(last, mul(broadcast<L>(static_cast<float>(i)), step));
    return n;
}

/** The low, band and high outputs' rings of one decimator, of one side (Width 0) or four in lanes
 * (Width 1, as LaneOps counts widths): N values each pushed newest-first and together, so they share
 * one position; each is kept twice over so its newest N are contiguous. */
template <int N, int Width = 0>
struct DecimRings {
    using Lane = Lanes<Width>;
    Lane ring[3][2 * N] = {};
    int32_t pos = 0;
    void push(const Lane& low, const Lane& band, const Lane& high) {
        pos = pos == 0 ? N - 1 : pos - 1;
        ring[0][pos] = ring[0][pos + N] = low;
        ring[1][pos] = ring[1][pos + N] = band;
        ring[2][pos] = ring[2][pos + N] = high;
    }
    template <class L>
    void push(const Outputs<L>& o) {
        push(o.low, o.band, o.high);
    }
    /** Output m's newest N samples, newest first. */
    const Lane* newest(int m) const { return ring[m] + pos; }
    void clear() {
        for (auto& r : ring)
            for (Lane& x : r) x = Lane{};
        pos = 0;
    }
};

/** Output m's decimated sum, its `count` newest samples taken from `fresh` (newest first): they
 * were pushed just now, and reading them back from the ring would wait for the stores. */
template <int N, int Width, class L>
LANES_INLINE L evaluate(const DecimRings<N, Width>& rings, int m, const std::array<float, size_t{N}>& taps,
                        const L* fresh, int count) {
    const L* r = rings.newest(m);
    L sum = broadcast<L>(0.f);
    int k = 0;
    for (; k < count; ++k) sum = add(sum, mul(broadcast<L>(taps[k]), fresh[k]));
    for (; k < N; ++k) sum = add(sum, mul(broadcast<L>(taps[k]), r[k]));
    return sum;
}

/** The decimated outputs a mode mix reads, as bits: low, band, high. */
constexpr unsigned kLowOutput = 1, kBandOutput = 2, kHighOutput = 4;

/** The filter's results of one host sample (2 or 4 steps, oldest first) through the decimators: at
 * 2x into the 13-tap ones; at 4x into the 9-tap ones, which feed the 13-tap ones every second step.
 * The decimated outputs `used` names are returned, the others 0. */
template <int Width, class L>
LANES_INLINE Outputs<L> decimate(DecimRings<13, Width>& rings13, DecimRings<9, Width>& rings9, int oversample,
                                 const std::array<Outputs<L>, 4>& steps, unsigned used) {
    constexpr L Outputs<L>::*kParts[3] = {&Outputs<L>::low, &Outputs<L>::band, &Outputs<L>::high};
    std::array<std::array<L, 2>, 3> into13;  // per output, newest first
    if (oversample != 4) {
        rings13.push(steps[0]);
        rings13.push(steps[1]);
        for (int m = 0; m < 3; ++m) into13[m] = {steps[1].*kParts[m], steps[0].*kParts[m]};
    } else {
        rings9.push(steps[0]);
        rings9.push(steps[1]);
        Outputs<L> first, second;
        for (int m = 0; m < 3; ++m) {
            const L fresh[2] = {steps[1].*kParts[m], steps[0].*kParts[m]};
            first.*kParts[m] = evaluate(rings9, m, kDecim9Taps, fresh, 2);
        }
        rings9.push(steps[2]);
        rings9.push(steps[3]);
        for (int m = 0; m < 3; ++m) {
            const L fresh[4] = {steps[3].*kParts[m], steps[2].*kParts[m], steps[1].*kParts[m],
                                steps[0].*kParts[m]};
            second.*kParts[m] = evaluate(rings9, m, kDecim9Taps, fresh, 4);
        }
        rings13.push(first);
        rings13.push(second);
        for (int m = 0; m < 3; ++m) into13[m] = {second.*kParts[m], first.*kParts[m]};
    }
    constexpr unsigned kUsed[3] = {kLowOutput, kBandOutput, kHighOutput};
    Outputs<L> r{broadcast<L>(0.f), broadcast<L>(0.f), broadcast<L>(0.f)};
    for (int m = 0; m < 3; ++m)
        if (used & kUsed[m]) r.*kParts[m] = evaluate(rings13, m, kDecim13Taps, into13[m].data(), 2);
    return r;
}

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

/** One side's fields as the one lane of a float, for the steps written over sides in lanes. */
struct OneSide {
    Side& side;
    LANES_INLINE float get(float Side::*field) const { return side.*field; }
    LANES_INLINE void set(float Side::*field, float v) const { side.*field = v; }
    LANES_INLINE bool anyAmpActive() const { return side.ampActive; }
    LANES_INLINE bool ampActive() const { return side.ampActive; }
    LANES_INLINE void setAmpActive(bool active) const { side.ampActive = active; }
};

struct TapMix {
    int32_t fromTap = 0;
    int32_t toTap = 0;
    float fade = 1.f;
    bool instant = false;
};

/** What a tap takes from the filter's low, band and high outputs. */
template <bool New, class L>
LANES_INLINE L tapValue(const L& lp, const L& bp, const L& hp, int32_t tap) {
    switch (tap) {
        case 0:
            return lp;
        case 1:
            return bp;
        case 2:
            return hp;
        case 3:
            return New ? add(add(lp, hp), mul(broadcast<L>(0.037f), bp)) : add(lp, hp);
        default:
            return sub(lp, hp);
    }
}

/** The mix's output: its tap, or while a change of tap fades, partway from the old tap to the new. */
template <bool New, class L>
LANES_INLINE L tapMixValue(const TapMix& mix, const Outputs<L>& d) {
    if (mix.fade >= 1.f || mix.instant) return tapValue<New>(d.low, d.band, d.high, mix.toTap);
    const L from = tapValue<New>(d.low, d.band, d.high, mix.fromTap);
    return add(from, mul(broadcast<L>(mix.fade), sub(tapValue<New>(d.low, d.band, d.high, mix.toTap), from)));
}

/** The amp drive of the sides' DC-blocked outputs y: levels stepped toward their targets, a level
 * back at 1 switching its side's drive off, the driven output bent toward a soft clip. `sides` is
 * a OneSide or four sides in lanes. */
template <class Sides, class L>
LANES_INLINE L ampDrive(const Sides& sides, const L& y) {
    if (!sides.anyAmpActive()) return y;
    const auto active = sides.ampActive();
    const L level = sides.get(&Side::ampLevel);
    const L target = sides.get(&Side::ampTarget);
    const L coef = sides.get(&Side::ampCoef);
    // A target of exactly 1 brings the level back down by at least 1e-06 a sample, so it ends.
    const auto toOne = eq(target, broadcast<L>(1.f));
    L delta = mul(sub(level, broadcast<L>(1.f)), coef);
    delta = select(lt(delta, broadcast<L>(1e-06f)), broadcast<L>(1e-06f), delta);
    const L fallen = sub(level, delta);
    const auto settled = andOf(toOne, le(fallen, broadcast<L>(1.f)));
    const L stepped =
        select(toOne, select(settled, broadcast<L>(1.f), fallen), add(level, mul(sub(target, level), coef)));
    const L next = select(active, stepped, level);
    sides.set(&Side::ampLevel, next);
    const auto scale = andNotOf(settled, active);
    if (!none(andOf(settled, active))) sides.setAmpActive(scale);
    if (none(scale)) return y;

    const L driven = mul(y, next);
    L m = mul(sub(next, broadcast<L>(1.f)), sides.get(&Side::ampSat));
    m = select(lt(m, broadcast<L>(0.f)), broadcast<L>(0.f),
               select(gt(m, broadcast<L>(1.f)), broadcast<L>(1.f), m));
    const L sat = select(lt(driven, broadcast<L>(-72.f)), broadcast<L>(-24.f),
                         select(gt(driven, broadcast<L>(72.f)), broadcast<L>(24.f),
                                mul(broadcast<L>(24.f), T(mul(driven, broadcast<L>(0.041666668f))))));
    return select(scale, add(driven, mul(m, sub(sat, driven))), y);
}

/** The host-rate output of the sides' decimated outputs: the mode mix, DC blocker, amp drive and
 * final soft clip. */
template <bool New, class Sides, class L>
LANES_INLINE L shape(const Sides& sides, const Outputs<L>& decimated, const L& outGain, const L& finalGain,
                     const TapMix& mix) {
    const L t = tapMixValue<New>(mix, decimated);

    // The filter's low output is inverted; the inverted one-pole highpass restores the polarity.
    const L dc = sides.get(&Side::dcState);
    const L v = add(dc, mul(outGain, t));
    sides.set(&Side::dcState, sub(dc, mul(sides.get(&Side::dcCoef), v)));
    const L y = ampDrive(sides, neg(v));

    if constexpr (New) {
        (void)finalGain;
        return select(lt(y, broadcast<L>(-30.f)), broadcast<L>(-10.f),
                      select(gt(y, broadcast<L>(30.f)), broadcast<L>(10.f),
                             mul(broadcast<L>(10.f), T(mul(y, broadcast<L>(0.1f))))));
    } else {
        const L g = mul(y, finalGain);
        return select(lt(g, broadcast<L>(-27.f)), broadcast<L>(-9.f),
                      select(gt(g, broadcast<L>(27.f)), broadcast<L>(9.f),
                             mul(broadcast<L>(9.f), T(mul(g, broadcast<L>(0.11111111f))))));
    }
}

template <bool New>
float processSide(Side& side, int oversample, float in, float g, float res, float drive, float outGain,
                  float finalGain, const TapMix& mix);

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
