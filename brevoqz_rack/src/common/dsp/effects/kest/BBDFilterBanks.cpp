#include "dsp/effects/kest/BBDFilterBanks.h"

#include <cmath>
#include <complex>

namespace kestdsp::bbd {

namespace {

// Sections 0 to 3 are the lanes: two conjugate pairs.
alignas(16) constexpr float kInputResidueRe[4] = {-10329.271f, -10329.271f, 366.99057f, 366.99057f};
alignas(16) constexpr float kInputResidueIm[4] = {-329.848f, 329.848f, -1811.4318f, 1811.4318f};
alignas(16) constexpr float kInputPoleRe[4] = {-55482.f, -55482.f, -26292.f, -26292.f};
alignas(16) constexpr float kInputPoleIm[4] = {-25082.f, 25082.f, -59437.f, 59437.f};
alignas(16) constexpr float kOutputResidueRe[4] = {-11256.f, -11256.f, -13802.f, -13802.f};
alignas(16) constexpr float kOutputResidueIm[4] = {-99566.f, 99566.f, -24606.f, 24606.f};
alignas(16) constexpr float kOutputPoleRe[4] = {-51468.f, -51468.f, -26276.f, -26276.f};
alignas(16) constexpr float kOutputPoleIm[4] = {-21437.f, 21437.f, -59699.f, 59699.f};

Complex4 load(const float* re, const float* im) {
    return {_mm_load_ps(re), _mm_load_ps(im)};
}

Complex4 one() {
    return {_mm_set1_ps(1.f), _mm_setzero_ps()};
}

__m128 broadcast(float x) {
    return _mm_set1_ps(x);
}

/** residue / pole per lane, the textbook complex quotient with exact scalar division. */
Complex4 quotient(const Complex4& n, const Complex4& d) {
    alignas(16) float nr[4], ni[4], dr[4], di[4], qr[4], qi[4];
    _mm_store_ps(nr, n.re);
    _mm_store_ps(ni, n.im);
    _mm_store_ps(dr, d.re);
    _mm_store_ps(di, d.im);
    for (int k = 0; k < 4; ++k) {
        const float m = dr[k] * dr[k] + di[k] * di[k];
        qr[k] = (nr[k] * dr[k] + ni[k] * di[k]) / m;
        qi[k] = (ni[k] * dr[k] - nr[k] * di[k]) / m;
    }
    return load(qr, qi);
}
}  // namespace

void TickRotation::turnTo(__m128 y) {
    shiftedAngle = y;
    value = unitRotationOfShifted(y);
}

void PowerBase::set(const Complex4& z) {
    _mm_storeu_ps(re, z.re);
    _mm_storeu_ps(im, z.im);
    for (int k = 0; k < 4; ++k) {
        positiveReal[k] = im[k] == 0.f && re[k] > 0.f;
        if (positiveReal[k]) continue;
        const std::complex<float> c(re[k], im[k]);
        logMagnitude[k] = std::log(std::abs(c));
        angle[k] = std::arg(c);
    }
}

Complex4 PowerBase::power(float t) const {
    alignas(16) float pr[4], pi[4];
    for (int k = 0; k < 4; ++k) {
        if (positiveReal[k]) {
            pr[k] = std::pow(re[k], t);
            pi[k] = im[k];
            continue;
        }
        const float magnitude = std::exp(t * logMagnitude[k]);
        const float a = t * angle[k];
        pr[k] = magnitude * std::cos(a);
        pi[k] = magnitude * std::sin(a);
    }
    return load(pr, pi);
}

Complex4 principalPower(const Complex4& z, float t) {
    PowerBase base;
    base.set(z);
    return base.power(t);
}

void discretise(const Complex4& poles, float factor, float period, Complex4& discrete, __m128& angles) {
    alignas(16) float pr[4], pi[4], dr[4], di[4], a[4];
    _mm_store_ps(pr, poles.re);
    _mm_store_ps(pi, poles.im);
    for (int k = 0; k < 4; ++k) {
        const std::complex<float> d =
            std::exp(std::complex<float>((factor * pr[k]) * period, (factor * pi[k]) * period));
        dr[k] = d.real();
        di[k] = d.imag();
        a[k] = std::arg(d);
    }
    discrete = load(dr, di);
    angles = _mm_load_ps(a);
}

void InputFilterBank::prepare(float period) {
    state = {};
    tickGain = one();
    residues = load(kInputResidueRe, kInputResidueIm);
    poles = load(kInputPoleRe, kInputPoleIm);
    scaledResidues = discretePoles = baseGain = {};
    tickRotation.reset();
    samplePeriod = period;
    tunedCutoff = std::numeric_limits<float>::quiet_NaN();
}

void InputFilterBank::set_freq(float cutoff) {
    if (cutoff == tunedCutoff) return;
    tunedCutoff = cutoff;
    const float factor = cutoff / referenceCutoff;
    scaledResidues = {_mm_mul_ps(residues.re, broadcast(factor)), _mm_mul_ps(residues.im, broadcast(factor))};
    discretise(poles, factor, samplePeriod, discretePoles, poleAngles);
    baseGain = {_mm_mul_ps(scaledResidues.re, broadcast(samplePeriod)),
                _mm_mul_ps(scaledResidues.im, broadcast(samplePeriod))};
    poleBase.set(discretePoles);
}

void InputFilterBank::set_time(float t) {
    tickGain = baseGain * poleBase.power(t);
}

void OutputFilterBank::prepare(float period) {
    tickGain = one();
    residueRatios = quotient(load(kOutputResidueRe, kOutputResidueIm), load(kOutputPoleRe, kOutputPoleIm));
    poles = load(kOutputPoleRe, kOutputPoleIm);
    discretePoles = baseGain = {};
    tickRotation.reset();
    samplePeriod = period;
    tunedCutoff = std::numeric_limits<float>::quiet_NaN();
}

void OutputFilterBank::set_freq(float cutoff) {
    if (cutoff == tunedCutoff) return;
    tunedCutoff = cutoff;
    const float factor = cutoff / referenceCutoff;
    discretise(poles, factor, samplePeriod, discretePoles, poleAngles);
    baseGain = residueRatios * discretePoles;
    poleBase.set(discretePoles);
}

void OutputFilterBank::set_time(float t) {
    tickGain = baseGain * poleBase.power(1.f - t);
}

}  // namespace kestdsp::bbd
