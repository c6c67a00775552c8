#pragma once
// Turns cutoff (semitones from A 440 Hz), resonance, type and subtype into the eight coefficients a
// filter unit reads, and smooths each change over one block: the target moves a fifth of the way
// per block and the unit ramps to it linearly.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <zazivi/FusedMultiplyAdd.hpp>

#include "BasicTuningProvider.h"
#include "FilterTypeNames.h"
#include "QuadFilterUnitState.h"

namespace vlk::filters {

/**
 * What the maker reads of its provider besides the pitch conversions. The primary template is the
 * engine storage's shape; providers of another shape specialise it.
 */
template <typename Provider>
struct FilterTuningAccess {
    static bool isStandardTuning(const Provider* p) { return p->tuningIsStandard; }
    /** The active tuning's pitch of table entry j (MIDI note j - 256), in octaves above note 0. */
    static double logPitch(const Provider* p, int j) {
        return p->currentTuning.logScaledFrequencyForMidiNote(j - 256);
    }
    static bool combCorrectlyTuned(const Provider* p) { return p->getPatch().correctlyTunedCombFilter; }
};

template <>
struct FilterTuningAccess<detail::BasicTuningProvider> {
    static bool isStandardTuning(const detail::BasicTuningProvider* p) { return p->standardTuning; }
    static double logPitch(const detail::BasicTuningProvider* p, int j) {
        return p->logPitchOfMidiNote(j - 256);
    }
    static bool combCorrectlyTuned(const detail::BasicTuningProvider*) { return true; }
};

template <typename Provider>
class FilterCoefficientMaker {
  public:
    using Access = FilterTuningAccess<Provider>;

    FilterCoefficientMaker() { Reset(); }

    void Reset() {
        firstRun = true;
        std::fill(std::begin(C), std::end(C), 0.f);
        std::fill(std::begin(dC), std::end(dC), 0.f);
        std::fill(std::begin(targetC), std::end(targetC), 0.f);
        provider = nullptr;
    }

    void MakeCoeffs(float cutoff, float resonance, FilterType type, FilterSubType subtype, Provider* p,
                    bool tuningAdjusted) {
        provider = p;
        if (provider && tuningAdjusted && !Access::isStandardTuning(provider)) cutoff = retuned(cutoff);
        const int s = subtype;
        switch (type) {
            case fut_lp12:
                return s == 0 ? Coeff_SVF(cutoff, resonance, false) : Coeff_LP12(cutoff, resonance, s);
            case fut_lp24:
                return s == 0 ? Coeff_SVF(cutoff, resonance, true) : Coeff_LP24(cutoff, resonance, s);
            case fut_hp12:
                return s == 0 ? Coeff_SVF(cutoff, resonance, false) : Coeff_HP12(cutoff, resonance, s);
            case fut_hp24:
                return s == 0 ? Coeff_SVF(cutoff, resonance, true) : Coeff_HP24(cutoff, resonance, s);
            case fut_bp12:
                return s == 0 ? Coeff_SVF(cutoff, resonance, false) : Coeff_BP12(cutoff, resonance, s);
            case fut_bp24:
                // The two-pole set, unlike LP and HP 24 dB.
                return s == 0 ? Coeff_SVF(cutoff, resonance, false) : Coeff_BP24(cutoff, resonance, s);
            case fut_legacy_ladder:
                return Coeff_LegacyLadder(cutoff, resonance);
            case fut_notch12:
            case fut_notch24:
                return Coeff_Notch(cutoff, resonance, s);
            case fut_comb_pos:
                return Coeff_COMB(cutoff, resonance, s);
            case fut_comb_neg:
                return Coeff_COMB(cutoff, resonance, s + 2);
            case fut_snh:
                return Coeff_SNH(cutoff, resonance);
            case fut_apf:
                return Coeff_APF(cutoff, resonance);
            default:
                MakeModelCoeffs(cutoff, resonance, type, subtype);
                return;
        }
    }

    void FromDirect(const float (&N)[n_cm_coeffs]) {
        // A set of no number (a cutoff or resonance modulated to none) leaves the filter where it
        // stands; a ramp or target that came to hold one starts again from the next good set.
        const auto finite = [](const float* v) {
            return std::all_of(v, v + n_cm_coeffs, [](float x) { return std::isfinite(x); });
        };
        if (!finite(N)) {
            std::fill(std::begin(dC), std::end(dC), 0.f);
            return;
        }
        if (firstRun || !finite(C) || !finite(targetC)) {
            std::fill(std::begin(dC), std::end(dC), 0.f);
            std::copy(std::begin(N), std::end(N), C);
            std::copy(std::begin(N), std::end(N), targetC);
            firstRun = false;
            return;
        }
        for (int k = 0; k < n_cm_coeffs; ++k) {
            targetC[k] = zazivi::fusedMultiplyAdd(kTargetKeep, targetC[k], kTargetApproach * N[k]);
            dC[k] = (targetC[k] - C[k]) * blockSizeInv;
        }
    }

    void Coeff_SVF(float cutoff, float resonance, bool fourPole) {
        const double f = 440.0 * provider_note_to_pitch(cutoff);
        const double x = std::min(0.5 * sampleRateInv * f, 0.11);
        const float F = static_cast<float>(2 * std::sin(M_PI * x));
        const float q = std::sqrt(std::clamp(resonance, 0.f, 1.f));
        const float K1 = fourPole ? 2.1f : 2.15f;
        const float K2 = fourPole ? 0.1f : 0.15f;
        const float Q = std::min(std::min(2.f - 1.52f * F, 2.f), 2.f - q * K1 + 0.9f * F * F * K2);
        const float N[n_cm_coeffs] = {F, Q, 0.1f * q * F, 1.f - 0.65f * q, 0, 0, 0, 0};
        FromDirect(N);
    }

    void Coeff_LP12(float cutoff, float resonance, int subtype) {
        biquadSet(cutoff, resonance, subtype, lp, false);
    }
    void Coeff_LP24(float cutoff, float resonance, int subtype) {
        biquadSet(cutoff, resonance, subtype, lp, true);
    }
    void Coeff_HP12(float cutoff, float resonance, int subtype) {
        biquadSet(cutoff, resonance, subtype, hp, false);
    }
    void Coeff_HP24(float cutoff, float resonance, int subtype) {
        biquadSet(cutoff, resonance, subtype, hp, true);
    }
    void Coeff_BP12(float cutoff, float resonance, int subtype) {
        biquadSet(cutoff, resonance, subtype, bp, false);
    }
    void Coeff_BP24(float cutoff, float resonance, int subtype) {
        biquadSet(cutoff, resonance, subtype, bp, true);
    }

    void Coeff_Notch(float cutoff, float resonance, int subtype) {
        const Angle a = angleOf(cutoff);
        const double t = std::max(0.0, 1.0 - (1.0 - resonance) * (1.0 - resonance));
        const double e = subtype == 1 ? 1 - 0.99 * t : 2.5 - 2.49 * t;
        const double alpha = a.s * e;
        ToNormalizedLattice(1 / (1 + alpha), -2 * a.c, 1 - alpha, 1, -2 * a.c, 1, 0.005);
    }

    void Coeff_APF(float cutoff, float resonance) {
        const Angle a = angleOf(cutoff);
        const double t = std::max(0.0, 1.0 - (1.0 - resonance) * (1.0 - resonance));
        const double alpha = a.s * (2.5 - 2.49 * t);
        ToNormalizedLattice(1 / (1 + alpha), -2 * a.c, 1 - alpha, 1 - alpha, -2 * a.c, 1 + alpha, 0.005);
    }

    /** Mode bit 0: "100% Wet"; bit 1: negative feedback. */
    void Coeff_COMB(float cutoff, float resonance, int mode) {
        float d = provider_note_to_pitch_inv(cutoff) * kInv440 * sampleRate;
        if (provider && !Access::combCorrectlyTuned(provider)) d -= 6.f;
        // 12 samples of margin at both ends of the line for the 12-tap read.
        d = std::clamp(d, static_cast<float>(comb_line_tail),
                       static_cast<float>(comb_line_length - comb_line_tail));
        float fb = std::clamp(resonance, 0.f, 1.f);
        if (mode & 2) fb = -fb;
        const bool fullyWet = mode & 1;
        const float N[n_cm_coeffs] = {d, fb, fullyWet ? 0.f : 0.5f, fullyWet ? 1.f : 0.5f, 0, 0, 0, 0};
        FromDirect(N);
    }

    void Coeff_SNH(float cutoff, float resonance) {
        const float N[n_cm_coeffs] = {
            1.f / (provider_note_to_pitch(-cutoff) * kInv440 * sampleRate), resonance, 0, 0, 0, 0, 0, 0};
        FromDirect(N);
    }

    void Coeff_LegacyLadder(float cutoff, float resonance) {
        const double w = std::clamp(provider_note_to_pitch(cutoff) * 440.0 * sampleRateInv, 0.0, 0.187);
        const float g = static_cast<float>(1 - std::exp(-2 * M_PI * w));
        const float k = std::min(2.15f * std::clamp(resonance, 0.f, 1.f), 0.5f / (g * g * g * g));
        const float N[n_cm_coeffs] = {3.f / (3.f - k), g, k, 0, 0, 0, 0, 0};
        FromDirect(N);
    }

    /** Two reflection coefficients, their complements, three tap weights and the damping amount. */
    void ToNormalizedLattice(double a0inv, double a1, double a2, double b0, double b1, double b2, double n) {
        const double a1p = a0inv * a1, a2p = a0inv * a2, b2p = a0inv * b2;
        const double k1 = a1p / (1 + a2p), k2 = a2p;
        const double q1 = std::sqrt(std::fabs(1 - k1 * k1)), q2 = std::sqrt(std::fabs(1 - k2 * k2));
        const double p1 = (a0inv * b1 - a1p * b2p) / q2;
        const double p0 = (a0inv * b0 - a2p * b2p - q2 * k1 * p1) / (q1 * q2);
        const float N[n_cm_coeffs] = {float(k1), float(k2), float(q1),  float(q2),
                                      float(p0), float(p1), float(b2p), float(n)};
        FromDirect(N);
    }

    /** A resonator (re, im) with input gain 1, two output weights, the direct gain and the damping amount. */
    void ToCoupledForm(double a0inv, double a1, double a2, double b0, double b1, double b2, double n) {
        const double a1p = a0inv * a1, a2p = a0inv * a2, b0p = a0inv * b0, b1p = a0inv * b1, b2p = a0inv * b2;
        const double re = -a1p * 0.5;
        const double im = std::max(0.5 * std::sqrt(std::max(4 * a2p - a1p * a1p, 0.0)), kMinImaginary);
        const double u = b1p - a1p * b0p;
        const double w = ((b2p - a2p * b0p) + re * u) / im;
        const float N[n_cm_coeffs] = {float(re), float(im), 1.f,        0.f,
                                      float(u),  float(w),  float(b0p), float(n)};
        FromDirect(N);
    }

    /** 2^(note / 12) through the provider (or a basic one when there is none), tuning ignored. */
    float pitchIgnoringTuning(float note) const {
        return provider ? provider->note_to_pitch_ignoring_tuning(note)
                        : basic().note_to_pitch_ignoring_tuning(note);
    }
    /** The same under the active tuning. */
    float pitchTuned(float note) const {
        return provider ? provider->note_to_pitch(note) : basic().note_to_pitch(note);
    }

    float C[n_cm_coeffs];
    float dC[n_cm_coeffs];
    float targetC[n_cm_coeffs];
    bool firstRun;
    Provider* provider;
    float sampleRate{48000.f};
    float sampleRateInv{1.f / 48000.f};
    int blockSize{8};
    float blockSizeInv{0.125f};

  private:
    static constexpr float kTargetKeep = 0.8f;
    static constexpr float kTargetApproach = 0.2f;
    static constexpr float kInv440 = 0.0022727272f;
    static constexpr double kMinImaginary = 9.5367431640625e-07;  // 2^-20

    enum Response { lp, hp, bp };

    struct Angle {
        float fc, s, c;
    };

    // The conversions go through the provider when there is one; without one (the plotter passes
    // none) they are computed directly, as the basic provider does.
    static const detail::BasicTuningProvider& basic() {
        static const detail::BasicTuningProvider b{};
        return b;
    }
    float provider_note_to_pitch(float n) const { return pitchIgnoringTuning(n); }
    float provider_note_to_pitch_inv(float n) const {
        return provider ? provider->note_to_pitch_inv_ignoring_tuning(n)
                        : basic().note_to_pitch_inv_ignoring_tuning(n);
    }

    /** The cutoff clamped to [-55, 75] and the sine and cosine of its angle. */
    Angle angleOf(float cutoff) const {
        Angle a{std::clamp(cutoff, -55.f, 75.f), 0.f, 0.f};
        if (provider) {
            provider->note_to_omega_ignoring_tuning(a.fc, a.s, a.c, sampleRate);
        } else {
            basic().note_to_omega_ignoring_tuning(a.fc, a.s, a.c, sampleRate);
        }
        return a;
    }

    /** The cutoff moved onto the active tuning: the tuning's pitch of the note, read back as a note. */
    float retuned(float cutoff) const {
        const double x = cutoff + 69.0;
        const int i = static_cast<int>(std::floor(x));
        const double frac = x - i;
        const int j = i + 256;
        double lo, hi;
        if (j < 0) {
            lo = hi = Access::logPitch(provider, 0);
        } else if (j >= 511) {
            lo = Access::logPitch(provider, std::min(j, 511));
            hi = Access::logPitch(provider, 511);
        } else {
            lo = Access::logPitch(provider, j);
            hi = Access::logPitch(provider, j + 1);
        }
        return static_cast<float>((1 - frac) * 12 * lo + frac * 12 * hi - 69);
    }

    /** The "Driven" (coupled form) and "Clean" (lattice) biquad sets. */
    void biquadSet(float cutoff, float resonance, int subtype, Response response, bool fourPole) {
        const Angle a = angleOf(cutoff);
        const double r = resonance;
        const double h =
            std::clamp(1.0 - std::max(0.0, (a.fc - 58.0) * 0.05), 0.0, 1.0);  // fades the drive above note 58
        double e, g;
        if (subtype == 1) {
            e = fourPole ? 1 - 1.05 * std::clamp(h * r, 0.001, 1.0)
                         : 1 - 1.05 * std::max(0.001, 1 - (1 - h * r) * (1 - h * r));
            g = 1 - 0.5 * r * r;
            if (response == bp) g *= 2;
        } else {
            e = fourPole ? 2.5 - 2.3 * std::clamp(r, 0.0, 1.0)
                         : 2.5 - 2.45 * std::max(0.0, 1 - (1 - r) * (1 - r));
            g = 1 - 0.25 * r * r;
        }
        const double c = a.c;
        double alpha = a.s * e;
        if (!(response == lp && subtype == 2)) alpha = std::min(alpha, std::sqrt(1 - c * c) - 0.0001);
        double b0, b1, b2;
        switch (response) {
            case lp:
                b0 = b2 = g * (1 - c) * 0.5;
                b1 = g * (1 - c);
                break;
            case hp:
                b0 = b2 = g * (1 + c) * 0.5;
                b1 = -g * (1 + c);
                break;
            default:
                b0 = g * alpha * 0.5 / e;
                b1 = 0;
                b2 = -b0;
                break;
        }
        const double a0inv = 1 / (1 + alpha);
        if (subtype == 1) {
            ToCoupledForm(a0inv, -2 * c, 1 - alpha, b0, b1, b2, std::pow(10.0, 0.0275 * a.fc) / 64);
        } else {
            ToNormalizedLattice(a0inv, -2 * c, 1 - alpha, b0, b1, b2, 0.0009765625);
        }
    }

    void MakeModelCoeffs(float cutoff, float resonance, FilterType type, FilterSubType subtype);
};

}  // namespace vlk::filters

#include "FilterModelCoefficients.h"
