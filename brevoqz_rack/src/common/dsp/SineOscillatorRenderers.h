#pragma once
// The Sine oscillator's two block renderers, included only where their instances are made: the
// current one (four voices per vector, rational sine and cosine through the refined reciprocal
// estimate, feedback and FM on the angle) and the legacy one (a rotating sine pair per voice, or
// fused rational approximations with exact division when FM is on).
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include <zazivi/FusedMultiplyAdd.hpp>

#include "SineOscillator.h"
#include "SineOscillatorShapes.h"

namespace Brevo::SineRendering {

namespace simd = zazivi::simd;

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr float kPiF = 3.1415927f;
constexpr float kTwoPiF = 6.2831855f;
constexpr float kInvTwoPiF = 0.15915494f;
// 32 pi: an FM depth of 1 swings the angle by 32 pi per unit of FM input.
constexpr double kFmDepthScale = 100.53096491487338;
constexpr float kFmDepthLimit = 1000000.f;

inline __m128 splat(float x) {
    return _mm_set1_ps(x);
}

/** The sine of x in -pi..pi as a rational function: unfused steps, one refined reciprocal. */
[[gnu::always_inline]] inline __m128 sine(__m128 x) {
    const __m128 x2 = _mm_mul_ps(x, x);
    __m128 n = _mm_add_ps(splat(-52785432.f), _mm_mul_ps(splat(479249.f), x2));
    n = _mm_add_ps(splat(1640635904.f), _mm_mul_ps(x2, n));
    n = _mm_add_ps(splat(-11511340032.f), _mm_mul_ps(x2, n));
    n = _mm_mul_ps(_mm_xor_ps(x, splat(-0.f)), n);
    __m128 d = _mm_add_ps(splat(3177720.f), _mm_mul_ps(splat(18361.f), x2));
    d = _mm_add_ps(splat(277920704.f), _mm_mul_ps(x2, d));
    d = _mm_add_ps(splat(11511340032.f), _mm_mul_ps(x2, d));
    return simd::divFast(n, d);
}

/** The cosine of x in -pi..pi, the same way. */
[[gnu::always_inline]] inline __m128 cosine(__m128 x) {
    const __m128 x2 = _mm_mul_ps(x, x);
    __m128 n = _mm_sub_ps(_mm_mul_ps(splat(14615.f), x2), splat(1075032.f));
    n = _mm_add_ps(splat(18471600.f), _mm_mul_ps(x2, n));
    n = _mm_sub_ps(splat(39251520.f), _mm_mul_ps(x2, n));
    __m128 d = _mm_add_ps(splat(16632.f), _mm_mul_ps(splat(127.f), x2));
    d = _mm_add_ps(splat(1154160.f), _mm_mul_ps(x2, d));
    d = _mm_add_ps(splat(39251520.f), _mm_mul_ps(x2, d));
    return simd::divFast(n, d);
}

/** y - pi reduced modulo 2 pi into -pi..pi; NaN or a huge y truncates to -2^31 and stays NaN or huge. */
[[gnu::always_inline]] inline __m128 angleOf(__m128 yPlusPi) {
    const __m128i turns = simd::truncateToInt(_mm_mul_ps(yPlusPi, splat(kInvTwoPiF)));
    __m128 r = _mm_sub_ps(yPlusPi, _mm_mul_ps(splat(kTwoPiF), _mm_cvtepi32_ps(turns)));
    r = simd::select(_mm_cmplt_ps(r, _mm_setzero_ps()), _mm_add_ps(r, splat(kTwoPiF)), r);
    return _mm_sub_ps(r, splat(kPiF));
}

/** Non-finite lanes become 0: a NaN fed back through a voice's history would stay until init. */
[[gnu::always_inline]] inline __m128 finiteOrZero(__m128 v) {
    return _mm_and_ps(_mm_cmplt_ps(simd::abs(v), splat(INFINITY)), v);
}

/** The legacy sine: every Horner step fused, the quotient exact. */
inline float legacySine(float x, float x2) {
    float n = zazivi::fusedMultiplyAdd(479249.f, x2, -52785432.f);
    n = zazivi::fusedMultiplyAdd(x2, n, 1640635904.f);
    n = zazivi::fusedMultiplyAdd(x2, n, -11511340032.f);
    n = -x * n;
    float d = zazivi::fusedMultiplyAdd(18361.f, x2, 3177720.f);
    d = zazivi::fusedMultiplyAdd(x2, d, 277920704.f);
    d = zazivi::fusedMultiplyAdd(x2, d, 11511340032.f);
    return n / d;
}

inline float legacyCosine(float x2) {
    float n = zazivi::fusedMultiplyAdd(14615.f, x2, -1075032.f);
    n = zazivi::fusedMultiplyAdd(x2, n, 18471600.f);
    n = zazivi::fusedMultiplyAdd(-x2, n, 39251520.f);
    float d = zazivi::fusedMultiplyAdd(127.f, x2, 16632.f);
    d = zazivi::fusedMultiplyAdd(x2, d, 1154160.f);
    d = zazivi::fusedMultiplyAdd(x2, d, 39251520.f);
    return n / d;
}

/** The legacy FM phase: a sum outside -pi..pi is brought back by whole turns in single precision. */
inline float legacyWrappedPhase(double sum) {
    const float p = static_cast<float>(sum);
    if (p >= -kPi && p <= kPi) return p;
    float y = static_cast<float>(static_cast<double>(p) + kPi);
    const int turns = _mm_cvtsi128_si32(simd::truncateToInt(splat(y * kInvTwoPiF)));
    y = static_cast<float>(std::fma(-static_cast<double>(turns), kTwoPi, static_cast<double>(y)));
    if (y < 0.f) y = static_cast<float>(static_cast<double>(y) + kTwoPi);
    return static_cast<float>(static_cast<double>(y) - kPi);
}

/** Steps a smoothed value once per sample until a step leaves it unchanged: every later step of the
 * block would compute the same bits again, so it is skipped (a held FM depth or feedback costs
 * nothing per sample). A state that a step left bit for bit as it was is kept in `rest`: a later
 * block that starts there skips even its first step, whose multiply-add is a library call on armv7. */
class SettlingStep {
  public:
    SettlingStep(SineOscillator::Smoother& s, SineOscillator::GlideRest& r) : smoother(s), rest(r) {}
    void operator()() {
        if (settled) return;
        if (rest.known && sameBits(smoother.value, rest.value) && sameBits(smoother.target, rest.target)) {
            settled = true;
            return;
        }
        const double before = smoother.value;
        smoother.process();
        if (sameBits(smoother.value, before)) rest = {true, before, smoother.target};
        settled = smoother.value == before;
    }

  private:
    static bool sameBits(double a, double b) {
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    }

    SineOscillator::Smoother& smoother;
    SineOscillator::GlideRest& rest;
    bool settled{false};
};

/** The current renderer's FM depth, radians per unit of FM input: 32 pi depth^3, held to +-1e6. */
inline double fmDepthTarget(float depth) {
    const double d = depth;
    float t = static_cast<float>(((kFmDepthScale * d) * d) * d);
    if (t < -kFmDepthLimit) t = -kFmDepthLimit;
    if (t > kFmDepthLimit) t = kFmDepthLimit;
    return t;
}

// The first block after a zero-phase start fades the added voices in over its 16 samples.
inline void startGains(bool fadePending, float* gain, float* gainStep, int count) {
    for (int v = 0; v < count; ++v) {
        const bool fading = fadePending && v > 0;
        gain[v] = fading ? 0.f : 1.f;
        gainStep[v] = fading ? 0.0625f : 0.f;
    }
}

// One sample's step of a pair of phases, wrapped into -pi..pi; lanes that do not sound keep their
// phase.
[[gnu::always_inline]] inline __m128d advancedPair(__m128d phase, __m128d step, __m128d sounding) {
    const __m128d next = _mm_add_pd(phase, step);
    const __m128d wrapped = _mm_sub_pd(next, _mm_set1_pd(kTwoPi));
    const __m128d beyondPi = _mm_cmpgt_pd(next, _mm_set1_pd(kPi));
    const __m128d advanced = _mm_or_pd(_mm_and_pd(beyondPi, wrapped), _mm_andnot_pd(beyondPi, next));
    return _mm_or_pd(_mm_and_pd(sounding, advanced), _mm_andnot_pd(sounding, phase));
}

inline void advancePhases(__m128d* phases, const __m128d* steps, const __m128d* sounding, int pairs) {
    for (int h = 0; h < pairs; ++h) phases[h] = advancedPair(phases[h], steps[h], sounding[h]);
}

/** What bends four voices' angles in one sample: the feedback of their last values and the FM. */
struct Bend {
    bool withoutFeedback;
    __m128 negative, amount, olderWeight, lastWeight, fmTerm;
};

/** Four voices' values at phases p, after the last two values `older` and `last`. */
template <int Shape>
[[gnu::always_inline]] inline __m128 groupValue(__m128 p, __m128 older, __m128 last, const Bend& b) {
    __m128 bent = p;
    if (!b.withoutFeedback) {
        const __m128 src = _mm_add_ps(_mm_mul_ps(b.olderWeight, older), _mm_mul_ps(b.lastWeight, last));
        const __m128 fb =
            simd::select(b.negative, _mm_mul_ps(b.amount, _mm_mul_ps(src, src)), _mm_mul_ps(b.amount, src));
        bent = _mm_add_ps(p, fb);
    }
    const __m128 x = angleOf(_mm_add_ps(_mm_add_ps(bent, b.fmTerm), splat(kPiF)));
    const __m128 s = sine(x);
    const __m128 c = Brevo::SineShapes::usesCosine(Shape) ? cosine(x) : _mm_setzero_ps();
    return finiteOrZero(Brevo::SineShapes::value<Shape>(s, c));
}

/** One block of the current renderer: the set-up all voice counts share, then the path that fits
 * them. Every step is inlined into the renderer of its shape, so the split costs no call. */
template <int Shape, bool Stereo, bool FM>
class CurrentBlock {
  public:
    static constexpr int kMaxUnison = SineOscillator::max_unison;
    static constexpr int kBlockSize = SineOscillator::block_size;

    /** `omega`: each voice's phase step for this block, radians per oversampled sample. */
    [[gnu::always_inline]] CurrentBlock(SineOscillator& oscillator, const double* omega, float fmdepth)
        : osc(oscillator),
          omega(omega),
          n(oscillator.unison_count),
          stepFmDepth(oscillator.fm_depth_lag, oscillator.fm_depth_rest),
          stepFeedback(oscillator.feedback_lag, oscillator.feedback_rest) {
        osc.fm_depth_lag.newValue(fmDepthTarget(fmdepth));
        osc.feedback_lag.newValue(static_cast<double>(osc.feedback_amount));

        startGains(osc.unison_fade_pending, gain, gainStep, kMaxUnison);
        osc.unison_fade_pending = false;

        // Deform 1 feeds back the mean of the last two values instead of the last one.
        const bool meanOfTwo = osc.slotStorage->param[SineOscillator::sine_feedback].deform_type == 1;
        olderWeight = splat(meanOfTwo ? 0.5f : 0.f);
        lastWeight = splat(meanOfTwo ? 0.5f : 1.f);
        attenuation = splat(osc.unison_attenuation);
        // With no feedback all block long the term is 0 x (a finite history) = +-0, which leaves the
        // angle's bits as they are: skipping it frees each sample from waiting for the previous one.
        withoutFeedback = osc.feedback_lag.value == 0.0 && osc.feedback_lag.target == 0.0;
        // Whole groups of four: lanes past the voice count are computed and kept as history only.
        laneEnd = n > 0 ? (n + 3) / 4 * 4 : 0;
        // Only pairs holding a voice step their phases: a pair past the voice count keeps its phase.
        soundingPairs = (n + 1) / 2;
        loadPhases();
    }

    [[gnu::always_inline]] void render() {
        if (n == 1 && withoutFeedback) {
            renderOneUnbentVoice();
        } else if (laneEnd == 4) {
            renderOneGroup();
        } else {
            renderGroups();
        }
        for (int h = 0; h < laneEnd / 2; ++h) _mm_storeu_pd(osc.phase + 2 * h, phases[h]);
    }

  private:
    // The phases stay in registers for the block, two voices per double vector; lanes past the
    // voice count keep their phase.
    [[gnu::always_inline]] void loadPhases() {
        for (int h = 0; h < laneEnd / 2; ++h) {
            phases[h] = _mm_loadu_pd(osc.phase + 2 * h);
            steps[h] = _mm_setr_pd(2 * h < n ? omega[2 * h] : 0.0, 2 * h + 1 < n ? omega[2 * h + 1] : 0.0);
            sounding[h] = _mm_castsi128_pd(_mm_setr_epi32(2 * h < n ? -1 : 0, 2 * h < n ? -1 : 0,
                                                          2 * h + 1 < n ? -1 : 0, 2 * h + 1 < n ? -1 : 0));
        }
    }

    [[gnu::always_inline]] Bend bendOf(int k) const {
        const float F = static_cast<float>(osc.feedback_lag.value);
        float fm = 0.f;
        if constexpr (FM)
            fm = static_cast<float>(static_cast<double>(osc.fmSource[k]) * osc.fm_depth_lag.value);
        // Negative feedback bends by the square of the last value: never a negative angle.
        return Bend{withoutFeedback,     _mm_cmplt_ps(splat(F), _mm_setzero_ps()),
                    splat(std::fabs(F)), olderWeight,
                    lastWeight,          splat(fm)};
    }

    // Sums the voices' shares of sample k into the outputs, then steps the glides.
    [[gnu::always_inline]] void finishSample(int k) {
        float L = 0.f, R = 0.f;
        for (int v = 0; v < n; ++v) {
            L += toLeft[v];
            R += toRight[v];
        }
        if constexpr (Stereo) {
            osc.outputLeft[k] = L;
            osc.outputRight[k] = R;
        } else {
            osc.outputLeft[k] = (R + L) * 0.5f;
        }
        stepFmDepth();
        stepFeedback();
    }

    // One voice whose angle no feedback bends: its samples do not wait for each other, so four
    // samples go through the lanes at a time, each lane as it would be the voice's lane.
    [[gnu::always_inline]] void renderOneUnbentVoice() {
        static_assert(kBlockSize % 4 == 0);
        alignas(16) float angle[kBlockSize];
        alignas(16) float fmAt[kBlockSize];
        double at = _mm_cvtsd_f64(phases[0]);
        const double step = omega[0];
        for (int k = 0; k < kBlockSize; ++k) {
            fmAt[k] = 0.f;
            if constexpr (FM)
                fmAt[k] = static_cast<float>(static_cast<double>(osc.fmSource[k]) * osc.fm_depth_lag.value);
            angle[k] = static_cast<float>(at);
            const double next = at + step;
            at = next > kPi ? next - kTwoPi : next;
            stepFmDepth();
            stepFeedback();
        }
        const __m128 zero = _mm_setzero_ps();
        const Bend unbent{true, zero, zero, zero, zero, zero};
        const __m128 g = splat(gain[0]);
        const __m128 panLeft = splat(osc.pan_left[0]), panRight = splat(osc.pan_right[0]);
        __m128 lastGroup = zero;
        for (int k = 0; k < kBlockSize; k += 4) {
            Bend bend = unbent;
            bend.fmTerm = _mm_load_ps(fmAt + k);
            lastGroup = groupValue<Shape>(_mm_load_ps(angle + k), zero, zero, bend);
            const __m128 gained = _mm_mul_ps(lastGroup, g);
            const __m128 L = _mm_add_ps(zero, _mm_mul_ps(_mm_mul_ps(panLeft, gained), attenuation));
            const __m128 R = _mm_add_ps(zero, _mm_mul_ps(_mm_mul_ps(panRight, gained), attenuation));
            if constexpr (Stereo) {
                _mm_storeu_ps(osc.outputLeft + k, L);
                _mm_storeu_ps(osc.outputRight + k, R);
            } else {
                _mm_storeu_ps(osc.outputLeft + k, _mm_mul_ps(_mm_add_ps(R, L), splat(0.5f)));
            }
        }
        // The last two samples' values of the whole group stand as its history, silent lanes too.
        const __m128 silent = _mm_movelh_ps(_mm_cvtpd_ps(phases[0]), _mm_cvtpd_ps(phases[1]));
        const auto groupAt = [&](int k) {
            Bend bend = unbent;
            bend.fmTerm = splat(fmAt[k]);
            return groupValue<Shape>(_mm_move_ss(silent, _mm_set_ss(angle[k])), zero, zero, bend);
        };
        const __m128 newest = groupAt(kBlockSize - 1);
        if constexpr (FM) {
            _mm_storeu_ps(osc.prev_value_2, groupAt(kBlockSize - 2));
        } else {
            // Without FM the silent lanes see the same angles at both samples, and the voice's
            // lane at the one before last is the last group's third: the same operations gave it.
            _mm_storeu_ps(osc.prev_value_2,
                          _mm_move_ss(newest, _mm_shuffle_ps(lastGroup, lastGroup, _MM_SHUFFLE(2, 2, 2, 2))));
        }
        _mm_storeu_ps(osc.prev_value_1, newest);
        phases[0] = _mm_move_sd(phases[0], _mm_set_sd(at));
    }

    // Up to four voices: one group, whose phases, history and gains stay in registers.
    [[gnu::always_inline]] void renderOneGroup() {
        __m128d low = phases[0], high = phases[1];
        __m128 older = _mm_loadu_ps(osc.prev_value_2), last = _mm_loadu_ps(osc.prev_value_1);
        __m128 g = _mm_load_ps(gain);
        const __m128 gs = _mm_load_ps(gainStep);
        const __m128 panLeft = _mm_loadu_ps(osc.pan_left), panRight = _mm_loadu_ps(osc.pan_right);
        for (int k = 0; k < kBlockSize; ++k) {
            const __m128 p = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
            const __m128 value = groupValue<Shape>(p, older, last, bendOf(k));
            older = last;
            last = value;
            const __m128 gained = _mm_mul_ps(value, g);
            g = _mm_add_ps(g, gs);
            _mm_store_ps(toLeft, _mm_mul_ps(_mm_mul_ps(panLeft, gained), attenuation));
            _mm_store_ps(toRight, _mm_mul_ps(_mm_mul_ps(panRight, gained), attenuation));
            low = advancedPair(low, steps[0], sounding[0]);
            if (soundingPairs > 1) high = advancedPair(high, steps[1], sounding[1]);
            finishSample(k);
        }
        _mm_storeu_ps(osc.prev_value_2, older);
        _mm_storeu_ps(osc.prev_value_1, last);
        phases[0] = low;
        phases[1] = high;
    }

    // Five voices or more: each group's history and gains go through memory between samples.
    [[gnu::always_inline]] void renderGroups() {
        for (int k = 0; k < kBlockSize; ++k) {
            const Bend bend = bendOf(k);
            for (int u = 0; u < laneEnd; u += 4) {
                const __m128 p = _mm_movelh_ps(_mm_cvtpd_ps(phases[u / 2]), _mm_cvtpd_ps(phases[u / 2 + 1]));
                const __m128 last = _mm_loadu_ps(osc.prev_value_1 + u);
                const __m128 value = groupValue<Shape>(p, _mm_loadu_ps(osc.prev_value_2 + u), last, bend);
                _mm_storeu_ps(osc.prev_value_2 + u, last);
                _mm_storeu_ps(osc.prev_value_1 + u, value);

                const __m128 g = _mm_load_ps(gain + u);
                const __m128 gained = _mm_mul_ps(value, g);
                _mm_store_ps(gain + u, _mm_add_ps(g, _mm_load_ps(gainStep + u)));
                _mm_store_ps(toLeft + u,
                             _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(osc.pan_left + u), gained), attenuation));
                _mm_store_ps(toRight + u,
                             _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(osc.pan_right + u), gained), attenuation));
            }
            advancePhases(phases, steps, sounding, soundingPairs);
            finishSample(k);
        }
    }

    SineOscillator& osc;
    const double* omega;
    const int n;
    bool withoutFeedback{false};
    int laneEnd{0};
    int soundingPairs{0};
    __m128 olderWeight, lastWeight, attenuation;
    alignas(16) float gain[kMaxUnison];
    alignas(16) float gainStep[kMaxUnison];
    __m128d phases[kMaxUnison / 2], steps[kMaxUnison / 2], sounding[kMaxUnison / 2];
    SettlingStep stepFmDepth, stepFeedback;
    alignas(16) float toLeft[kMaxUnison];
    alignas(16) float toRight[kMaxUnison];
};

}  // namespace Brevo::SineRendering

template <int Shape, bool Stereo, bool FM>
void SineOscillator::process_block_internal(float pitch, float drift, float fmdepth) {
    const DetuneSettings detune = detuneSettings(true);
    double omega[max_unison];
    for (int v = 0; v < unison_count; ++v) omega[v] = nextPhaseStep(v, pitch, drift, detune);
    Brevo::SineRendering::CurrentBlock<Shape, Stereo, FM> block(*this, omega, fmdepth);
    block.render();
    applyFilter();
}

template <int Shape>
void SineOscillator::process_block_legacy(float pitch, float drift, bool stereo, bool FM, float fmdepth) {
    using namespace Brevo::SineRendering;
    const int n = unison_count;
    const auto mix = [this](int v, float value, float& L, float& R) {
        const float g = voice_gain[v];
        L = zazivi::fusedMultiplyAdd((value * pan_left[v]) * unison_attenuation, g, L);
        R = zazivi::fusedMultiplyAdd((value * pan_right[v]) * unison_attenuation, g, R);
        if (g < 1.f) {
            const float next = g + voice_gain_step;
            voice_gain[v] = next > 1.f ? 1.f : next;
        }
    };
    const auto write = [this, stereo](int k, float L, float R) {
        if (stereo) {
            outputLeft[k] = L;
            outputRight[k] = R;
        } else {
            outputLeft[k] = (L + R) * 0.5f;
        }
    };

    if (!FM) {
        // This path always detunes in semitones, whatever the absolute flag says.
        const DetuneSettings detune = detuneSettings(false);
        for (int v = 0; v < n; ++v) {
            const float w = static_cast<float>(nextPhaseStep(v, pitch, drift, detune));
            QuadratureVoice& q = quadrature[v];
            q.step_cos = std::cos(w);
            q.step_sin = std::sin(w);
            // Rotation gathers rounding; once a block the pair goes back onto the unit circle.
            const float m = 1.f / std::sqrt(q.neg_cosine * q.neg_cosine + q.sine * q.sine);
            q.sine *= m;
            q.neg_cosine *= m;
        }
        for (int k = 0; k < block_size; ++k) {
            float L = 0.f, R = 0.f;
            for (int v = 0; v < n; ++v) {
                QuadratureVoice& q = quadrature[v];
                const float s = zazivi::fusedMultiplyAdd(q.sine, q.step_cos, -(q.neg_cosine * q.step_sin));
                const float nc = zazivi::fusedMultiplyAdd(q.neg_cosine, q.step_cos, q.sine * q.step_sin);
                q.sine = s;
                q.neg_cosine = nc;
                // The negated cosine stands in for the cosine: old patches play the shapes mirrored.
                mix(v, Brevo::SineShapes::valueOf<Shape>(s, nc), L, R);
            }
            write(k, L, R);
        }
        return;
    }

    const DetuneSettings detune = detuneSettings(true);
    double omega[max_unison];
    for (int v = 0; v < n; ++v) omega[v] = nextPhaseStep(v, pitch, drift, detune);
    fm_depth_lag.newValue(static_cast<double>(fmdepth));
    SettlingStep stepFmDepth(fm_depth_lag, fm_depth_rest);
    for (int k = 0; k < block_size; ++k) {
        float L = 0.f, R = 0.f;
        const double depth = fm_depth_lag.value;
        const double f = fmSource[k];
        for (int v = 0; v < n; ++v) {
            const float x = static_cast<float>(phase[v]);
            const float x2 = x * x;
            const float s = legacySine(x, x2);
            const float c = Brevo::SineShapes::usesCosine(Shape) ? legacyCosine(x2) : 0.f;
            mix(v, Brevo::SineShapes::valueOf<Shape>(s, c), L, R);
            float next = legacyWrappedPhase(std::fma(f, depth, omega[v]) + phase[v]);
            // A non-finite FM sample or depth would leave the phase NaN until init: skip its term.
            if (!std::isfinite(next)) next = legacyWrappedPhase(omega[v] + phase[v]);
            phase[v] = next;
        }
        stepFmDepth();
        write(k, L, R);
    }
}

namespace Brevo::SineRendering {

template <int Shape>
constexpr SineOscillator::CurrentRendererRow currentRow() {
    return {{&SineOscillator::process_block_internal<Shape, false, false>,
             &SineOscillator::process_block_internal<Shape, false, true>,
             &SineOscillator::process_block_internal<Shape, true, false>,
             &SineOscillator::process_block_internal<Shape, true, true>}};
}

/** The current renderers of shapes First .. First + sizeof...(I) - 1. */
template <int First, int... I>
constexpr std::array<SineOscillator::CurrentRendererRow, sizeof...(I)> currentRows(
    std::integer_sequence<int, I...>) {
    return {currentRow<First + I>()...};
}

template <int... Shape>
constexpr std::array<SineOscillator::LegacyRenderer, sizeof...(Shape)> legacyRows(
    std::integer_sequence<int, Shape...>) {
    return {&SineOscillator::process_block_legacy<Shape>...};
}

}  // namespace Brevo::SineRendering
