#pragma once
// A second-order IIR section (transposed direct form II, double precision) filtering a stereo pair
// of blocks with shared coefficients; every coefficient glides toward its latest target.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include <zazivi/simd.hpp>

namespace vlk::filters::Biquad {

/** What the filter needs from its provider: the decibel and pitch tables and the sample time. */
template <typename Provider>
struct DefaultTuningAndDBAdapter {
    static double dbToLinear(const Provider* p, double db) { return p->db_to_linear(static_cast<float>(db)); }
    static double noteToPitchIgnoringTuning(const Provider* p, double note) {
        return p->note_to_pitch_ignoring_tuning(static_cast<float>(note));
    }
    static double sampleRateInv(const Provider* p) { return p->sampleRateDoubleInv; }
};

/** A coefficient and the value it glides to: a one-pole glide of about 250 samples. */
struct SmoothedCoefficient {
    double current{0}, target{0};

    void glide() { current = kKeep * current + kApproach * target; }
    /** The same glide with the target's product fused into the sum. */
    void glideFused() { current = std::fma(kApproach, target, kKeep * current); }

    static constexpr double kKeep = 0.996;
    static constexpr double kApproach = 0.004;
};

/** How a design divides its coefficients by a0: by multiplying with 1 / a0, or by dividing each. */
enum class Normalise { Reciprocal, Division };

template <typename Provider, unsigned BlockSize, typename Adapter>
class BiquadFilter {
  public:
    explicit BiquadFilter(Provider* p) : provider(p) {}

    void coeff_LP(double omega, double Q) {
        if (omega > kPi) return storeBypass();
        const Shape s(omega, Q);
        const double b0 = (1 - s.c) * 0.5 * s.n;
        store_normalised(-2 * s.c * s.n, (1 - s.alpha) * s.n, b0, (1 - s.c) * s.n, b0);
    }

    /** The high-pass of the same shape. The drive effects' DC blockers divide each coefficient by
     * a0 instead of multiplying by its reciprocal, which rounds differently in the last bit. */
    void coeff_HP(double omega, double Q, Normalise by = Normalise::Reciprocal) {
        if (omega > kPi) return store_normalised(0, 0, 0, 0, 0);  // nothing passes above Nyquist
        const Shape s(omega, Q);
        const double a1 = -2 * s.c, a2 = 1 - s.alpha, b0 = (1 + s.c) * 0.5, b1 = -(1 + s.c);
        if (by == Normalise::Division) {
            const double a0 = 1 + s.alpha;
            store_normalised(a1 / a0, a2 / a0, b0 / a0, b1 / a0, b0 / a0);
        } else {
            store_normalised(a1 * s.n, a2 * s.n, b0 * s.n, b1 * s.n, b0 * s.n);
        }
    }

    /** A low-pass whose response near Nyquist follows the analog prototype instead of vanishing. */
    void coeff_LP_decramped(double omega, double Q) {
        if (omega > kPi) return storeBypass();
        const Shape s(omega, Q);
        const double w2 = omega * omega;
        const double w4 = w2 * w2;
        const double G1 = std::min(1.0, 0.5 * std::sqrt(w4 / (w4 + kPi4 + w2 * kPi2 * (1 / Q - 2))));
        const double A = 2 * std::sqrt(G1) * std::sqrt(2 - G1);
        const double b0 = (1 - s.c + G1 * (1 + s.c) + A * s.s) * 0.5 * s.n;
        const double b1 = (1 - s.c - G1 * (1 + s.c)) * s.n;
        const double b2 = (1 - s.c + G1 * (1 + s.c) - A * s.s) * 0.5 * s.n;
        store_normalised(-2 * s.c * s.n, (1 - s.alpha) * s.n, b0, b1, b2);
    }

    /** Peaking section with a prescribed gain at Nyquist (reference gain 1); bandwidth in octaves.
     * A centre at or above Nyquist is designed just below it: exactly at Nyquist the plain design
     * would put a pole on the unit circle. */
    void coeff_peakEQ(double omega, double BW, double gainDb) {
        if (BW < 0.0001) BW = 0.0001;
        double G = Adapter::dbToLinear(provider, gainDb);
        double GB = Adapter::dbToLinear(provider, gainDb * 0.5);
        if (std::fabs(G - 1) <= 0.00001) return storeBypass();
        // Far past the decibel table's ends the band-edge gain reads the same end as the peak, and
        // the bandwidth terms below divide by the difference of their squares. The edge is then held
        // a hundredth of a decibel from the peak towards unity, where the design is still well
        // conditioned; nearer, rounding puts a wide band's pole on the unit circle.
        if (G * G == GB * GB) {
            constexpr double kHundredthDb = 0.9988493699365052;  // 10^(-0.01 / 20)
            GB = G > 1 ? G * kHundredthDb : G / kHundredthDb;
        }
        const double dOmega = 2 * omega * std::sinh(kHalfLn2 * BW);
        const double F = std::fabs(G * G - GB * GB);
        const double F00 = std::fabs(GB * GB - 1);
        const double wp = omega * omega - kPi2;
        const double G1 = std::sqrt((wp * wp + G * G * F00 * kPi2 * dOmega * dOmega / F) /
                                    (wp * wp + F00 * kPi2 * dOmega * dOmega / F));
        double omega0 = omega;
        if (omega >= kPi) {
            // Centred just below Nyquist, where the section can still be designed.
            G = 0.9999 * G1;
            omega0 = kPi - 0.00001;
        }
        const double omegaL = omega0 * std::pow(2.f, static_cast<float>(-BW / 2));
        const double G00 = std::fabs(G * G - 1);
        const double G11 = std::fabs(G * G - G1 * G1);
        const double F11 = std::fabs(GB * GB - G1 * G1);
        const double G01 = std::fabs(G * G - G1);
        const double F01 = std::fabs(GB * GB - G1);
        const double t0 = std::tan(omega0 / 2);
        const double W2 = std::sqrt(G11 / G00) * (t0 * t0);
        const double edgeRatio = std::sqrt(F00 / F11);
        const double omegaU = 2 * std::atan(edgeRatio * W2 / std::tan(omegaL / 2));
        const double dw = std::fabs(omegaU - omegaL);
        const double DW = (1 + edgeRatio * W2) * std::tan(dw / 2);
        const double C = F11 * DW * DW - 2 * W2 * (F01 - std::sqrt(F00 * F11));
        const double D = 2 * W2 * (G01 - std::sqrt(G00 * G11));
        const double A = std::sqrt((C + D) / F);
        const double B = std::sqrt((G * G * C + GB * GB * D) / F);
        store_coefficients(1 + W2 + A, -2 * (1 - W2), 1 + W2 - A, G1 + W2 + B, -2 * (G1 - W2), G1 - B + W2);
    }

    /** Radians per sample of the note 12 x semitones from 440 Hz, tuning ignored. */
    double omega_for_note(double x) const {
        return 2 * kPi * 440 * Adapter::noteToPitchIgnoringTuning(provider, 12 * x) *
               Adapter::sampleRateInv(provider);
    }
    double omega_for_hz(double hz) const { return 2 * kPi * hz * Adapter::sampleRateInv(provider); }
    /** Radians per sample of a note in semitones from 440 Hz, tuning ignored; the note passes
     * through octaves in single precision first, as the effects' controls always have. */
    double omega_from_note(float note) const { return omega_for_note(note * (1.f / 12.f)); }
    double omega_from_hz(float hz) const { return omega_for_hz(hz); }

    /** Normalises by a0 and sets the targets; the first set after construction applies at once. */
    void store_coefficients(double a0, double a1_, double a2_, double b0_, double b1_, double b2_) {
        const double ia0 = 1 / a0;
        store_normalised(a1_ * ia0, a2_ * ia0, b0_ * ia0, b1_ * ia0, b2_ * ia0);
    }

    void process_block(float* left, float* right) { processBlock<false>(left, right); }
    /** The same block with every product of a target or an input fused into its sum (the Sine
     * oscillator's cuts round that way). */
    void process_block_fused(float* left, float* right) { processBlock<true>(left, right); }

    /** Per sample with the current coefficients, no glide; each side rounded to float. */
    void process_sample_nosmooth(float inL, float inR, float& outL, float& outR) {
        outL = step<false>(inL, 0);
        outR = step<false>(inR, 1);
    }

    /** One sample pair in place, the coefficients gliding once first: for owners that filter per
     * sample rather than per block. */
    void process_sample(float& left, float& right) {
        for (SmoothedCoefficient* c : {&a1, &a2, &b0, &b1, &b2}) c->glide();
        left = step<false>(left, 0);
        right = step<false>(right, 1);
        for (int c = 0; c < 2; ++c) {
            guardState(s1[c]);
            guardState(s2[c]);
        }
    }

    /** One stereo sample in double precision: every coefficient glides one step, then both channels
     * run. No rounding to float and no state guard: the caller keeps its inputs finite. */
    void process_sample_stereo(double inL, double inR, double& outL, double& outR) {
        for (SmoothedCoefficient* c : {&a1, &a2, &b0, &b1, &b2}) c->glide();
        outL = stepDouble(inL, 0);
        outR = stepDouble(inR, 1);
    }

    /** Whether one more glide would leave every coefficient as it is, which then holds for every
     * later glide while the targets stay. */
    bool glide_settled() const {
        for (const SmoothedCoefficient* c : {&a1, &a2, &b0, &b1, &b2}) {
            SmoothedCoefficient next = *c;
            next.glide();
            if (next.current != c->current) return false;
        }
        return true;
    }

    /** One block of a single channel in place, on the left state pair: the same glide, form and
     * guard as the left channel of process_block; the right state pair is left alone. */
    void filter_mono(float* block) {
        for (unsigned k = 0; k < BlockSize; ++k) {
            for (SmoothedCoefficient* c : {&a1, &a2, &b0, &b1, &b2}) c->glide();
            block[k] = step<false>(block[k], 0);
        }
        guardState(s1[0]);
        guardState(s2[0]);
    }

    /** Whether one glide would leave the bits of every coefficient as they are, as process_block
     * finds at the start of each block: they then stay so until a design or a snap moves them. */
    bool coefficients_rest() { return coefficientsRest<false>(); }

    /** A one-sample process_block for an owner that knows the coefficients rest (it found
     * coefficients_rest() and has designed nothing since): the same bits without finding the rest
     * again on every sample. A block at rest that processAsGain takes gives the recursion's bits. */
    void process_sample_at_rest(float& left, float& right) requires(BlockSize == 1) {
        left = step<false>(left, 0);
        right = step<false>(right, 1);
        for (int c = 0; c < 2; ++c) {
            guardState(s1[c]);
            guardState(s2[c]);
        }
    }

    /** One sample pair in place with the current coefficients: no glide and no state guard. */
    void filter_stereo_sample(float& left, float& right) {
        left = step<false>(left, 0);
        right = step<false>(right, 1);
    }

    /** The targets become current at once. */
    void snap_coefficients() {
        for (SmoothedCoefficient* c : {&a1, &a2, &b0, &b1, &b2}) c->current = c->target;
    }
    void coefficient_instantize() { snap_coefficients(); }

    /** Coefficients and state to zero; the next coefficients apply at once. */
    void reset() {
        a1 = a2 = b0 = b1 = b2 = SmoothedCoefficient{};
        s1[0] = s1[1] = s2[0] = s2[1] = 0;
        snap_next = true;
    }

    SmoothedCoefficient a1, a2, b0, b1, b2;
    double s1[2]{0, 0};
    double s2[2]{0, 0};
    Provider* provider;
    bool snap_next{true};

  private:
    static constexpr double kPi = 3.141592653589793;
    static constexpr double kPi2 = 9.869604401089358;
    static constexpr double kPi4 = 97.40909103400242;
    static constexpr double kHalfLn2 = 0.34657359027997264;
    static constexpr double kDenormalFloor = 1e-30;

    struct RestingBits {
        uint64_t current{0}, target{0};
        bool known{false};
    };
    // Per glide form, per coefficient in member order a1, a2, b0, b1, b2.
    RestingBits resting_seen[2][5];

    /** The shared quantities of the RBJ-style low- and high-pass designs. */
    struct Shape {
        double c, s, alpha, n;
        Shape(double omega, double Q)
            : c(std::cos(omega)), s(std::sin(omega)), alpha(s / (2 * Q)), n(1 / (1 + alpha)) {}
    };

    void storeBypass() { store_normalised(0, 0, 1, 0, 0); }

    void store_normalised(double na1, double na2, double nb0, double nb1, double nb2) {
        a1.target = na1;
        a2.target = na2;
        b0.target = nb0;
        b1.target = nb1;
        b2.target = nb2;
        if (snap_next) {
            a1.current = na1;
            a2.current = na2;
            b0.current = nb0;
            b1.current = nb1;
            b2.current = nb2;
            snap_next = false;
        }
    }

    template <bool Fused>
    void processBlock(float* left, float* right) {
        if constexpr (!Fused)
            if (processAsGain(left, right)) return;
        // Coefficients that one glide leaves as they are stay so for the whole block.
        const bool resting = coefficientsRest<Fused>();
        if constexpr (Fused) {
            for (unsigned k = 0; k < BlockSize; ++k) {
                for (SmoothedCoefficient* c : {&a1, &a2, &b0, &b1, &b2}) {
                    if (resting) break;
                    c->glideFused();
                }
                left[k] = step<true>(left[k], 0);
                right[k] = step<true>(right[k], 1);
            }
        } else {
            // Both channels at once, one double lane each: step<false>'s products and sums in its
            // order, so each lane rounds as the channel's own step would.
            __m128d state1 = _mm_loadu_pd(s1), state2 = _mm_loadu_pd(s2);
            for (unsigned k = 0; k < BlockSize; ++k) {
                for (SmoothedCoefficient* c : {&a1, &a2, &b0, &b1, &b2}) {
                    if (resting) break;
                    c->glide();
                }
                const __m128d x = _mm_set_pd(static_cast<double>(right[k]), static_cast<double>(left[k]));
                const __m128d y = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(b0.current), x), state1);
                state1 = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(_mm_set1_pd(b1.current), x),
                                               _mm_mul_pd(_mm_set1_pd(a1.current), y)),
                                    state2);
                state2 = _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(b2.current), x),
                                    _mm_mul_pd(_mm_set1_pd(a2.current), y));
                left[k] = static_cast<float>(_mm_cvtsd_f64(y));
                right[k] = static_cast<float>(_mm_cvtsd_f64(_mm_unpackhi_pd(y, y)));
            }
            _mm_storeu_pd(s1, state1);
            _mm_storeu_pd(s2, state2);
        }
        for (int c = 0; c < 2; ++c) {
            guardState(s1[c]);
            guardState(s2[c]);
        }
    }

    /** Whether one glide leaves the coefficient's bits as they are: it stays put for good. A
     * coefficient resting among the denormals would pay a slow assist for that glide every block,
     * so the last coefficient (current and target bits) found at rest is remembered. */
    template <bool Fused = false>
    bool restsWhereItIs(int index) {
        const SmoothedCoefficient* const all[5] = {&a1, &a2, &b0, &b1, &b2};
        const SmoothedCoefficient& c = *all[index];
        const uint64_t current = std::bit_cast<uint64_t>(c.current),
                       target = std::bit_cast<uint64_t>(c.target);
        RestingBits& seen = resting_seen[Fused][index];
        if (seen.known && seen.current == current && seen.target == target) return true;
        SmoothedCoefficient next = c;
        if constexpr (Fused)
            next.glideFused();
        else
            next.glide();
        if (std::bit_cast<uint64_t>(next.current) != current) return false;
        seen = {current, target, true};
        return true;
    }

    template <bool Fused>
    bool coefficientsRest() {
        for (int i = 0; i < 5; ++i)
            if (!restsWhereItIs<Fused>(i)) return false;
        return true;
    }

    /**
     * A section gliding toward a pure gain (a transparent or muted cut) leaves its other four
     * coefficients decaying toward 0 until they rest among the denormals, where every product the
     * recursion forms costs a slow microcode assist while it stays far below the rounding of the
     * output. With the state cleared and those four at rest below 1e-300, each state value stays
     * below 1e-259 (inputs are finite floats and |b0| <= 4), so y = b0 x + s1 rounds to b0 x
     * whenever |b0 x| >= 1e-60, and the guard clears the state after the block. The block is then
     * the gliding gain alone, bit for bit; any other block (a quiet sample among them) takes the
     * full recursion. Returns whether the block was done here.
     */
    bool processAsGain(float* left, float* right) {
        constexpr double kRestingBelow = 1e-300, kLargestGain = 4, kSmallestOutput = 1e-60;
        for (const double s : {s1[0], s1[1], s2[0], s2[1]})
            if (s != 0) return false;
        const SmoothedCoefficient* const others[4] = {&a1, &a2, &b1, &b2};
        for (int i = 0; i < 4; ++i)
            if (!(std::fabs(others[i]->current) < kRestingBelow) || !restsWhereItIs(i < 2 ? i : i + 1))
                return false;
        SmoothedCoefficient gain = b0;
        float outL[BlockSize], outR[BlockSize];
        for (unsigned k = 0; k < BlockSize; ++k) {
            gain.glide();
            const double yL = gain.current * static_cast<double>(left[k]);
            const double yR = gain.current * static_cast<double>(right[k]);
            const bool inRange = std::fabs(gain.current) <= kLargestGain && std::isfinite(left[k]) &&
                                 std::isfinite(right[k]) && std::fabs(yL) >= kSmallestOutput &&
                                 std::fabs(yR) >= kSmallestOutput;
            if (!inRange) return false;
            outL[k] = static_cast<float>(yL);
            outR[k] = static_cast<float>(yR);
        }
        b0 = gain;
        std::copy(outL, outL + BlockSize, left);
        std::copy(outR, outR + BlockSize, right);
        s1[0] = s1[1] = s2[0] = s2[1] = 0;
        return true;
    }

    double stepDouble(double x, int c) {
        const double y = b0.current * x + s1[c];
        s1[c] = b1.current * x - a1.current * y + s2[c];
        s2[c] = b2.current * x - a2.current * y;
        return y;
    }

    template <bool Fused>
    float step(float in, int c) {
        const double x = in;
        double y;
        if constexpr (Fused) {
            y = std::fma(b0.current, x, s1[c]);
            s1[c] = std::fma(b1.current, x, -(a1.current * y)) + s2[c];
            s2[c] = std::fma(b2.current, x, -(a2.current * y));
        } else {
            y = b0.current * x + s1[c];
            s1[c] = b1.current * x - a1.current * y + s2[c];
            s2[c] = b2.current * x - a2.current * y;
        }
        return static_cast<float>(y);
    }

    /** Denormals become zero; a NaN or infinity would otherwise stay for good, as nothing resets. */
    static void guardState(double& s) {
        if (!std::isfinite(s) || std::fabs(s) < kDenormalFloor) s = 0;
    }
};

}  // namespace vlk::filters::Biquad
