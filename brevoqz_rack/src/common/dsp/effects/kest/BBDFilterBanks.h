#pragma once
// The two filter banks of a bucket-brigade line: four complex one-pole sections each (two conjugate
// pairs from fixed analog poles and residues, scaled by a cut-off), one section per lane. The input
// bank stands for the device's anti-aliasing filter, the output bank for its reconstruction filter;
// the clock reaches them through their tick gains, carried from tick to tick by a fixed rotation.
// Times here (tick times and steps) are in seconds.

#include <limits>

#include <zazivi/simd.hpp>

#include "dsp/effects/kest/BBDLaneBits.h"

namespace kestdsp::bbd {

/** Four complex numbers: real parts and imaginary parts. */
struct Complex4 {
    __m128 re = _mm_setzero_ps();
    __m128 im = _mm_setzero_ps();
};

inline Complex4 operator*(const Complex4& a, const Complex4& b) {
    return {_mm_sub_ps(_mm_mul_ps(a.re, b.re), _mm_mul_ps(a.im, b.im)),
            _mm_add_ps(_mm_mul_ps(a.re, b.im), _mm_mul_ps(a.im, b.re))};
}

/** Lanes 0 + 2 and 1 + 3, then the two partial sums. */
inline float sumLanes(__m128 v) {
#if defined(__ARM_NEON)
    // The same three adds in NEON, not through the stack and the core registers. NEON flushes
    // subnormals as the audio thread's mode makes the scalar unit do (zazivi/FlushDenormals.hpp).
    const float32x4_t x = simde__m128_to_neon_f32(v);
    const float32x2_t pairs = vadd_f32(vget_low_f32(x), vget_high_f32(x));  // 0 + 2, 1 + 3
    return vget_lane_f32(vpadd_f32(pairs, pairs), 0);
#else
    alignas(16) float x[4];
    _mm_store_ps(x, v);
    return (x[0] + x[2]) + (x[1] + x[3]);
#endif
}

namespace detail {
/** c0 + x2 (c1 + x2 (c2 + c3 x2)), innermost first. */
inline __m128 poly(__m128 x2, float c0, float c1, float c2, float c3) {
    __m128 p = _mm_add_ps(_mm_set1_ps(c2), _mm_mul_ps(_mm_set1_ps(c3), x2));
    p = _mm_add_ps(_mm_set1_ps(c1), _mm_mul_ps(x2, p));
    return _mm_add_ps(_mm_set1_ps(c0), _mm_mul_ps(x2, p));
}
}  // namespace detail

/** cos + i sin of each lane's angle theta, given theta + pi (rounded as a float) where the rational
 * approximations start: their reduction to [-pi, pi] and everything after it depend on that sum alone.
 * Inline: inlined, the calls share their constants. */
inline Complex4 unitRotationOfShifted(__m128 y) {
    using detail::poly;
    const __m128 pi = _mm_set1_ps(3.1415927f);
    const __m128 twoPi = _mm_set1_ps(6.2831855f);
    const __m128 turns =
        _mm_cvtepi32_ps(zazivi::simd::truncateToInt(_mm_mul_ps(y, _mm_set1_ps(0.15915494f))));
    y = _mm_sub_ps(y, _mm_mul_ps(twoPi, turns));
    y = zazivi::simd::select(_mm_cmplt_ps(y, _mm_setzero_ps()), _mm_add_ps(y, twoPi), y);
    const __m128 x = _mm_sub_ps(y, pi);
    const __m128 x2 = _mm_mul_ps(x, x);

    const __m128 sinNumerator = _mm_mul_ps(_mm_sub_ps(_mm_setzero_ps(), x),
                                           poly(x2, -11511340032.f, 1640635904.f, -52785432.f, 479249.f));
    const __m128 sinDenominator = poly(x2, 11511340032.f, 277920704.f, 3177720.f, 18361.f);
    const __m128 cosInner =
        _mm_add_ps(_mm_set1_ps(18471600.f),
                   _mm_mul_ps(x2, _mm_add_ps(_mm_set1_ps(-1075032.f), _mm_mul_ps(_mm_set1_ps(14615.f), x2))));
    const __m128 cosNumerator = _mm_sub_ps(_mm_set1_ps(39251520.f), _mm_mul_ps(x2, cosInner));
    const __m128 cosDenominator = poly(x2, 39251520.f, 1154160.f, 16632.f, 127.f);
    return {zazivi::simd::divFast(cosNumerator, cosDenominator),
            zazivi::simd::divFast(sinNumerator, sinDenominator)};
}

/** cos + i sin of each lane's angle, from rational approximations after reduction to [-pi, pi]. */
inline Complex4 unitRotation(__m128 theta) {
    return unitRotationOfShifted(_mm_add_ps(theta, _mm_set1_ps(3.1415927f)));
}

/**
 * The tick rotation of a bank, worked out again only when its angles move far enough to change it.
 * A tick turns a section by its pole angle times a step of some microseconds, millionths of a radian,
 * while a float near pi resolves about a quarter of a millionth: a delay swept by the LFOs moves
 * theta + pi, on which the rotation wholly depends, far less often than once an engine sample.
 */
struct TickRotation {
    // The test inlined into every retune of a line's clock (six an engine sample in the Ensemble);
    // the rare new rotation is worked out in a call.
    [[gnu::always_inline]] void follow(__m128 theta) {
        const __m128 y = _mm_add_ps(theta, _mm_set1_ps(3.1415927f));
        if (sameBits(y, shiftedAngle)) return;
        turnTo(y);
    }
    /** Takes the rotation of the angles whose theta + pi is y. */
    void turnTo(__m128 y);
    /** Forgets the angles, so the next follow works the rotation out. */
    void reset() {
        value = {};
        shiftedAngle = _mm_set1_ps(std::numeric_limits<float>::quiet_NaN());
    }

    Complex4 value;
    __m128 shiftedAngle = _mm_set1_ps(std::numeric_limits<float>::quiet_NaN());  // theta + pi of value
};

/** Each lane of z raised to the real power t (principal value). */
Complex4 principalPower(const Complex4& z, float t);

/** Four bases whose principal powers are taken for many exponents: what depends on the base alone
 * (its logarithm, or that it is a positive real) is worked out once. Each power is principalPower's. */
struct PowerBase {
    void set(const Complex4& z);
    Complex4 power(float t) const;

    float re[4]{}, im[4]{};
    float logMagnitude[4]{}, angle[4]{};
    bool positiveReal[4]{};
};

/** exp(factor * pole * period) per lane and the argument of each result. */
void discretise(const Complex4& poles, float factor, float period, Complex4& discrete, __m128& angles);

struct InputFilterBank {
    static constexpr float referenceCutoff = 9900.f;

    void prepare(float samplePeriod);
    void set_freq(float cutoff);
    void set_time(float t);
    void set_delta(float step) { tickRotation.follow(_mm_mul_ps(poleAngles, _mm_set1_ps(step))); }
    void advanceGain() { tickGain = tickRotation.value * tickGain; }
    /** One engine sample: every section decays by its pole and takes the input on its real part. */
    void update(float u) {
        state = discretePoles * state;
        state.re = _mm_add_ps(state.re, _mm_set1_ps(u));
    }

    Complex4 state;
    Complex4 tickGain;
    Complex4 residues;
    Complex4 poles;  // radians per second
    Complex4 scaledResidues;
    Complex4 discretePoles;
    __m128 poleAngles = _mm_setzero_ps();
    TickRotation tickRotation;
    float samplePeriod{0.f};
    Complex4 baseGain;
    // The cut-off the pole terms were last worked out for (NaN: none); a line retunes often
    // to the same one.
    float tunedCutoff{std::numeric_limits<float>::quiet_NaN()};
    PowerBase poleBase;
};

struct OutputFilterBank {
    static constexpr float referenceCutoff = 9500.f;

    void prepare(float samplePeriod);
    void set_freq(float cutoff);
    void set_time(float t);
    void set_delta(float step) { tickRotation.follow(_mm_mul_ps(poleAngles, _mm_set1_ps(-step))); }
    void advanceGain() { tickGain = tickRotation.value * tickGain; }

    Complex4 tickGain;
    Complex4 residueRatios;  // residue / pole
    Complex4 poles;          // radians per second
    Complex4 discretePoles;
    __m128 poleAngles = _mm_setzero_ps();
    TickRotation tickRotation;
    float samplePeriod{0.f};
    Complex4 baseGain;
    float tunedCutoff{std::numeric_limits<float>::quiet_NaN()};
    PowerBase poleBase;
};

}  // namespace kestdsp::bbd
