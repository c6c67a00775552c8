#pragma once
// The numeric building blocks of the Tarrow stages: the one-pole coefficient G(f), the trapezoidal
// one-pole filter, the 20 Hz control smoother, and the two shapers T (a rational tanh) and A (half
// an inverse hyperbolic sine, four lanes at a time). Every filter keeps one float of state in the effect's
// state array.

#include <algorithm>
#include <cmath>

#include <zazivi/simd.hpp>

namespace vlk::effects::tarrow {

/** G(f) at fs: a rational tan approximation of the prewarped frequency, then g / (1 + g). */
inline float onePoleCoefficient(float hz, float fs) {
    const double x = std::min(3.141592653589793 * hz / fs, 3.141592653589793 / 2);
    const float g = static_cast<float>(x * (1.00005 + x * (0.0388452 - 0.0896638 * x)) /
                                       (1 + x * (0.0404318 - 0.430871 * x)));
    return g / (1.f + g);
}

/** One trapezoidal one-pole step; returns the low-pass output (the high-pass is x minus it). */
inline float lowpass(float& s, float G, float x) {
    const float v = G * (x - s);
    const float lp = s + v;
    s = lp + v;
    return lp;
}

inline float highpass(float& s, float G, float x) {
    return x - lowpass(s, G, x);
}

/** tanh as a rational function. */
inline float T(float x) {
    const float x2 = x * x;
    return x * (2027025.f + x2 * (270270.f + x2 * (6930.f + 36.f * x2))) /
           (2027025.f + x2 * (945945.f + x2 * (51975.f + x2 * (630.f + x2))));
}

/**
 * 0.5 asinh(u) in two double lanes for 2^-12 <= u < infinity: half the logarithm of
 * w = u + sqrt(u^2 + 1). With w = 2^e m and m in [sqrt(1/2), sqrt(2)), half the logarithm of m is
 * atanh(s) for s = (m - 1) / (m + 1), |s| <= 3 - 2 sqrt(2), and atanh(s) = s + s z P(z) with z = s^2.
 * P interpolates (atanh(s) / s - 1) / z at five Chebyshev nodes of z's range, which puts s + s z P
 * within a relative 1.1e-13 of atanh(s); in double arithmetic the float result is then correctly
 * rounded but for a few dozen inputs.
 */
inline __m128d halfAsinhWide(__m128d u) {
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d w = _mm_add_pd(u, _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(u, u), one)));
    const __m128i bits = _mm_castpd_si128(w);
    const __m128i fraction = _mm_and_si128(bits, _mm_set1_epi64x(0x000fffffffffffffLL));
    __m128d m = _mm_castsi128_pd(_mm_or_si128(fraction, _mm_castpd_si128(one)));
    // The biased exponent written into the fraction of 2^52 reads as exactly 2^52 plus it.
    const __m128i twoTo52 = _mm_set1_epi64x(0x4330000000000000LL);
    __m128d e = _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(_mm_srli_epi64(bits, 52), twoTo52)),
                           _mm_set1_pd(4503599627370496.0 + 1023.0));
    const __m128d high = _mm_cmpgt_pd(m, _mm_set1_pd(1.4142135623730951));
    m = _mm_sub_pd(m, _mm_and_pd(high, _mm_mul_pd(m, _mm_set1_pd(0.5))));
    e = _mm_add_pd(e, _mm_and_pd(high, one));
    const __m128d f = _mm_sub_pd(m, one);
    const __m128d s = _mm_div_pd(f, _mm_add_pd(f, _mm_set1_pd(2.0)));
    const __m128d z = _mm_mul_pd(s, s);
    __m128d p = _mm_set1_pd(0.09681326857101004);
    p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(0.11095700415154251));
    p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(0.14285877267957245));
    p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(0.19999999398668794));
    p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(0.3333333333368754));
    const __m128d halfLogM = _mm_add_pd(s, _mm_mul_pd(_mm_mul_pd(s, z), p));
    const __m128d halfLn2 = _mm_set1_pd(0.34657359027997264);
    return _mm_add_pd(_mm_mul_pd(e, halfLn2), halfLogM);
}

/**
 * 0.5 asinh(2x) in four lanes: a soft shaper that keeps growing logarithmically. Below 2^-12 the
 * correctly rounded asinh(t) is t itself, so such lanes return x as it came, bit for bit: a
 * denormal x never meets NEON's flushing arithmetic. An infinite 2x comes out halved, and a NaN x
 * as it came but quiet (NEON's arithmetic would put its default NaN in its place).
 */
inline __m128 A(__m128 x) {
    const __m128 signBit = _mm_set1_ps(-0.f);
    const __m128 t = _mm_add_ps(x, x);
    const __m128 u = _mm_andnot_ps(signBit, t);
    const __m128 tiny = _mm_cmplt_ps(u, _mm_set1_ps(0x1p-12f));
    const __m128 finite = _mm_cmplt_ps(u, _mm_set1_ps(INFINITY));
    const __m128d low = halfAsinhWide(_mm_cvtps_pd(u));
    const __m128d high = halfAsinhWide(_mm_cvtps_pd(_mm_movehl_ps(u, u)));
    const __m128 r = _mm_or_ps(_mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)), _mm_and_ps(signBit, x));
    const __m128 quiet = _mm_or_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x00400000)));
    const __m128 large = zazivi::simd::select(_mm_cmpunord_ps(x, x), quiet, _mm_mul_ps(t, _mm_set1_ps(0.5f)));
    const __m128 passed = zazivi::simd::select(tiny, x, large);
    return zazivi::simd::select(_mm_andnot_ps(tiny, finite), r, passed);
}

inline float A(float x) {
    return _mm_cvtss_f32(A(_mm_set1_ps(x)));
}

/** A over n values in place, n a multiple of four. */
inline void A(float* v, int n) {
    for (int i = 0; i < n; i += 4) _mm_storeu_ps(v + i, A(_mm_loadu_ps(v + i)));
}

}  // namespace vlk::effects::tarrow
