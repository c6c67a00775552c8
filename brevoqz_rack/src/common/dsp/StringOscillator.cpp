#include "StringOscillator.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

#include "BrevoPatch.h"
#include "ControlTypes.h"
#include "basic_blocks/dsp/Clamp.h"

#include <zazivi/simd.hpp>

static_assert(sizeof(StringOscillator) <= oscillator_buffer_size, "the String oscillator fits its buffer");

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
// The period of note 0 (8.17579891564371 Hz) in seconds, and its frequency.
constexpr double kNoteZeroPeriod = 0.12231220586471579;
constexpr double kNoteZeroHz = 8.17579891564371;
// 2 pi x 440 Hz: the tone filters' corners are notes above A440's pitch table.
constexpr double kTwoPi440 = 2764.601535159018;
constexpr float kTopNote = 148.f;
// The longest string at 2x, which doubled stays within the ring, and at 1x.
constexpr double kLongest2x = 8142.0;
constexpr double kLongest1x = 16284.0;
// The revision from which stored String slots carry their current flags.
constexpr int kFlagsRevision = 18;
// Periodic exciters are scaled by exactly 0.707 (not 1/sqrt 2).
constexpr double kExciterScale = 0.707;
constexpr uint32_t kDisplaySeed = 8675309;

// Stiffness retune in semitones at |stiffness| 0, 0.25, 0.5, 0.75 and 1.
constexpr float kRetunePositive[5] = {0.02752047f, 0.09026062f, 0.31f, 0.615f, 0.87f};
constexpr float kRetuneNegative[5] = {-0.0591202f, -0.122405f, -0.225738f, -0.406056f, -0.7590243f};

// Controls can carry NaN from modulation: every clamp here sends NaN to the low end.
using vlk::basic_blocks::dsp::clampNanLow;

// The loop input: within +-1, and NaN (from a bad audio input sample) kept out of the filters.
float clampLoop(float v) {
    return v > 1.f ? 1.f : (v >= -1.f ? v : (v < -1.f ? -1.f : 0.f));
}

// What a loop filter hands back to its string. A high-pass of a signal within +-1 (every exciter
// value and loop input) swings at most about +-2 while its corner holds still; a corner swept every
// block (audio-rate noise on V/Oct) can pump the filter far beyond that, and the string would grow
// without end, so what enters a line is held to that range, and a non-finite value becomes 0.
float withinSwing(float y) {
    constexpr float kSwing = 2.f;
    if (!(std::fabs(y) <= kSwing)) return y > kSwing ? kSwing : (y < -kSwing ? -kSwing : 0.f);
    return y;
}

// What enters a line, in the fill as in the loop: tiny values are also flushed. The lines' sinc read
// runs in four lanes, which on ARM flush products below the normal range to zero; with every value
// in a line 0 or above 1e-16 in size, and every tap above 1e-19, its products stay in range on
// both targets.
float limitLoopOutput(float y) {
    return std::fabs(y) >= 1e-16f ? withinSwing(y) : 0.f;
}

// limitLoopOutput over a run of values, four at a time: a size below 1e-16 (a NaN too) gives 0,
// anything else is clamped to the swing. The lanes give the same values as the scalar form on both
// targets, as a denormal compares below 1e-16 whether or not the lanes flush it.
void limitLoopOutputs(float* v, int n) {
    const __m128 sign = _mm_set1_ps(-0.f), smallest = _mm_set1_ps(1e-16f), swing = _mm_set1_ps(2.f),
                 negativeSwing = _mm_set1_ps(-2.f);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 y = _mm_loadu_ps(v + i);
        const __m128 keep = _mm_cmpge_ps(_mm_andnot_ps(sign, y), smallest);
        const __m128 clamped = _mm_min_ps(_mm_max_ps(y, negativeSwing), swing);
        _mm_storeu_ps(v + i, _mm_and_ps(keep, clamped));
    }
    for (; i < n; ++i) v[i] = limitLoopOutput(v[i]);
}

#if defined(__SSE2__)
// limitLoopOutputs of four pairs of values side by side, each rounded to float first, parted into
// two rows.
inline void limitAndPartFour(const double* pairs, float* first, float* second) {
    const __m128 sign = _mm_set1_ps(-0.f), smallest = _mm_set1_ps(1e-16f), swing = _mm_set1_ps(2.f),
                 negativeSwing = _mm_set1_ps(-2.f);
    const auto limited = [&](const double* p) {
        const __m128 y = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(p)), _mm_cvtpd_ps(_mm_loadu_pd(p + 2)));
        const __m128 keep = _mm_cmpge_ps(_mm_andnot_ps(sign, y), smallest);
        return _mm_and_ps(keep, _mm_min_ps(_mm_max_ps(y, negativeSwing), swing));
    };
    const __m128 a = limited(pairs), b = limited(pairs + 4);
    _mm_storeu_ps(first, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(second, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}
#endif

// The line's sinc read (DelayLine::read) at n delays, each at least 6 and below the ring's length,
// from the same write position. The delays' whole parts, fractions and table rows are found four at
// a time (none of them comes near the denormal range); each read is then the line's own.
void sincReads(const StringOscillator::DelayLine& line, const float* delay, float* out, int n) {
    for (int i = 0; i < n; i += 4) {
        const __m128 d = _mm_loadu_ps(delay + i);
        const __m128i whole = _mm_cvttps_epi32(d);
        const __m128 fraction = _mm_sub_ps(d, _mm_cvtepi32_ps(whole));
        const __m128i row =
            _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.f), fraction), _mm_set1_ps(256.f)));
        alignas(16) int32_t back[4], rows[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(back), _mm_add_epi32(whole, _mm_set1_epi32(6)));
        _mm_store_si128(reinterpret_cast<__m128i*>(rows), row);
        for (int k = 0; k < 4; ++k) out[i + k] = line.read({back[k], line.sinctable + 24 * rows[k]});
    }
}

// Feedback gain from a decay knob: 0.85 .. 1, bipolar below the knob's middle with extended range.
float feedbackFromDecay(const Parameter& p, float decay) {
    const auto law = [](float x) {
        return static_cast<double>(x) < 0.2 ? 0.85f + 0.5f * x : 0.9375f + 0.0625f * x;
    };
    const float x = clampNanLow(decay, 0.f, 1.f);
    if (!p.extend_range) return law(x);
    const float y = 2.f * x - 1.f;
    const float g = law(std::fabs(y));
    return y >= 0.f ? g : -g;
}

// exp(e) by its [4/4] Pade approximant, e within -6 .. 4.
float padeExp(float e) {
    const float num = 1680.f + e * (840.f + e * (180.f + e * (20.f + e)));
    const float den = 1680.f + e * (-840.f + e * (180.f + e * (-20.f + e)));
    return num / den;
}

// A display copy's own lines, made and freed as the storage's pool makes and frees its lines, so
// either may end where the other began.
StringOscillator::DelayLine* newLine(const BrevoStorage* storage) {
    using Line = StringOscillator::DelayLine;
    void* memory = std::aligned_alloc(16, (sizeof(Line) + 15) & ~size_t(15));
    return memory ? new (memory) Line(storage->sincTable12Narrow) : nullptr;
}

void freeLine(StringOscillator::DelayLine* line) {
    using Line = StringOscillator::DelayLine;
    line->~Line();
    std::free(line);
}

}  // namespace

StringOscillator::StringOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values)
    : Oscillator(storage, slot, values),
      characterFilter(storage),
      lp(storage),
      hp(storage),
      dustFilter(storage) {
    std::fill(std::begin(outputLeft), std::end(outputLeft), 0.f);
    std::fill(std::begin(outputRight), std::end(outputRight), 0.f);
}

StringOscillator::~StringOscillator() {
    releaseLines();
}

void StringOscillator::releaseLines() {
    for (DelayLine*& line : delayLine) {
        if (!line) continue;
        if (!engineStorage || ownsDelayLines)
            freeLine(line);
        else
            engineStorage->releaseDelayLine(line);
        line = nullptr;
    }
}

int StringOscillator::exciterMode() const {
    return slotStorage->param[str_exciter_mode].value.i & 0xff;
}

int StringOscillator::oversamplingFactor() const {
    return (slotStorage->param[str_exciter_level].deform_type & flag_oversample_1x) ? 1 : 2;
}

// ---- Parameters

void StringOscillator::init_ctrltypes(int, int) {
    init_ctrltypes();
}

void StringOscillator::init_ctrltypes() {
    auto& p = slotStorage->param;
    p[str_exciter_mode].set_name("Exciter");
    p[str_exciter_mode].set_type(ctl_string_exciter);
    p[str_exciter_level].set_name("Exciter Level");
    p[str_exciter_level].set_type(ctl_percent_with_deform);
    p[str_exciter_level].default_value.f = 1.f;
    p[str_decay_one].set_name("String 1 Decay");
    p[str_decay_one].set_type(ctl_percent_extendable_fixed_default);
    p[str_decay_one].default_value.f = 0.95f;
    p[str_decay_two].set_name("String 2 Decay");
    p[str_decay_two].set_type(ctl_percent_extendable_fixed_default);
    p[str_decay_two].default_value.f = 0.95f;
    p[str_str2_detune].set_name("String 2 Detune");
    p[str_str2_detune].set_type(ctl_string_detune);
    p[str_str_balance].set_name("String Balance");
    p[str_str_balance].set_type(ctl_string_balance);
    p[str_stiffness].set_name("Stiffness");
    p[str_stiffness].set_type(ctl_percent_bipolar_with_deform);
}

void StringOscillator::init_default_values() {
    auto& p = slotStorage->param;
    p[str_exciter_mode].value.i = burst_noise;
    p[str_exciter_level].value.f = 1.f;
    p[str_exciter_level].deform_type = flag_oversample_1x | flag_read_sinc;
    p[str_decay_one].value.f = 0.95f;
    p[str_decay_one].set_extend_range(false);
    p[str_decay_two].value.f = 0.95f;
    p[str_decay_two].set_extend_range(false);
    p[str_str2_detune].value.f = 0.1f;
    p[str_str2_detune].set_extend_range(false);
    p[str_str_balance].value.f = 0.f;
    p[str_stiffness].value.f = 0.f;
    p[str_stiffness].deform_type = flag_tone_fixed;
}

void StringOscillator::handleStreamingMismatches(int revision, int /*currentRevision*/) {
    if (revision > kFlagsRevision) return;
    auto& p = slotStorage->param;
    p[str_exciter_level].deform_type = flag_oversample_1x | flag_read_sinc;
    p[str_stiffness].deform_type = flag_tone_fixed;
    p[str_decay_one].set_extend_range(false);
    p[str_decay_two].set_extend_range(false);
}

// ---- Set-up

StringOscillator::StringTwo StringOscillator::stringTwo(float note, double rate) const {
    const Parameter& p = slotStorage->param[str_str2_detune];
    const float d = paramValues[detuneId].f;
    double hz;
    if (p.absolute) {
        const float offset = d * (p.extend_range ? 192.f : 16.f);
        hz = kNoteZeroHz * engineStorage->note_to_pitch(std::min(note, kTopNote)) + offset;
        if (!(hz >= 10.0)) hz = 10.0;
    } else {
        hz = kNoteZeroHz * engineStorage->note_to_pitch(std::min(p.get_extended(d) + note, kTopNote));
    }
    double length;
    if (p.absolute) {
        length = rate / hz;
    } else {
        length = rate * kNoteZeroPeriod *
                 engineStorage->note_to_pitch_inv(std::min(p.get_extended(d) + note, kTopNote));
    }
    if (!(length >= 1.0)) length = 1.0;
    return {hz, length};
}

// The storage generator's next draws two at a time, one for each string. Each string's draws form a
// chain of their own stepped by the square of the multiplier, so the two chains run side by side; a
// product is reduced modulo 2^31 - 1 by folding its high bits onto its low ones. The draws and the
// state left behind are those of drawing one at a time.
struct StringOscillator::PairedDraws {
    static constexpr uint64_t kModulus = StorageRandom::modulus;
    static constexpr uint64_t kMultiplier = 48271;
    static_assert(std::is_same_v<StorageRandom, MinimalStandardRandom<kMultiplier>>);
    static constexpr uint64_t kSquare = kMultiplier * kMultiplier % kModulus;
    static constexpr uint64_t kFourth = kSquare * kSquare % kModulus;
    static constexpr uint64_t kEighth = kFourth * kFourth % kModulus;

    PairedDraws() = default;
    explicit PairedDraws(uint32_t state)
        : first(times(kMultiplier, state)), second(times(kSquare, state)), last(state) {}

    std::pair<uint32_t, uint32_t> next() {
        const std::pair<uint32_t, uint32_t> drawn{first, second};
        last = second;
        first = times(kSquare, first);
        second = times(kSquare, second);
        return drawn;
    }
    // The next n pairs' states into first[] and second[], leaving the draws as n calls of next()
    // would: four pairs at a time in lanes, the last few one pair at a time.
    void take(int n, uint32_t* firstStates, uint32_t* secondStates) {
        const int whole = n - n % 4;
        if (whole > 0) takeFours<false>(whole, firstStates, secondStates);
        takeRest(n - whole, firstStates + whole, secondStates + whole);
    }
    // take() with the two strings' states side by side: first, second, first, second...
    void takeInterleaved(int n, uint32_t* states) {
        const int whole = n - n % 4;
        if (whole > 0) takeFours<true>(whole, states, nullptr);
        uint32_t firstRest[3], secondRest[3];
        takeRest(n - whole, firstRest, secondRest);
        for (int k = 0; k < n - whole; ++k) {
            states[2 * (whole + k)] = firstRest[k];
            states[2 * (whole + k) + 1] = secondRest[k];
        }
    }
    // The generator's state after the draws taken.
    uint32_t state() const { return last; }

    // Four pairs' states at a time in lanes, {f0, s0, f1, s1} and {f2, s2, f3, s3}, each chain
    // stepped by the eighth power of the multiplier, so that the eight products of four pairs are
    // independent. Integer lanes compute the same values on every target.
    struct Fours {
        __m128i a, b;
        void advance() {
            a = timesEighth(a);
            b = timesEighth(b);
        }
    };
    // The next four pairs in lanes.
    Fours fours() const {
        const uint32_t f1 = times(kSquare, first), s1 = times(kSquare, second);
        const uint32_t f2 = times(kSquare, f1), s2 = times(kSquare, s1);
        const uint32_t f3 = times(kSquare, f2), s3 = times(kSquare, s2);
        return {_mm_setr_epi32(static_cast<int32_t>(first), static_cast<int32_t>(second),
                               static_cast<int32_t>(f1), static_cast<int32_t>(s1)),
                _mm_setr_epi32(static_cast<int32_t>(f2), static_cast<int32_t>(s2), static_cast<int32_t>(f3),
                               static_cast<int32_t>(s3))};
    }
    // The draws as the calls of next() that took lanes' pairs leave them: `taken` held the last
    // four pairs taken, `lanes` holds the next four.
    void resume(const Fours& taken, const Fours& lanes) {
        last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(taken.b, 12)));
        first = static_cast<uint32_t>(_mm_cvtsi128_si32(lanes.a));
        second = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(lanes.a, 4)));
    }

  private:
    // take() of a multiple of four pairs in lanes. Interleaved, the lanes are stored as they are,
    // into firstStates alone.
    template <bool Interleaved>
    void takeFours(int n, uint32_t* firstStates, uint32_t* secondStates) {
        Fours lanes = fours(), taken = lanes;
        for (int k = 0; k < n; k += 4) {
            if constexpr (Interleaved) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(firstStates + 2 * k), lanes.a);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(firstStates + 2 * k + 4), lanes.b);
            } else {
                const __m128 fa = _mm_castsi128_ps(lanes.a), fb = _mm_castsi128_ps(lanes.b);
                _mm_storeu_ps(reinterpret_cast<float*>(firstStates + k),
                              _mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
                _mm_storeu_ps(reinterpret_cast<float*>(secondStates + k),
                              _mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
            }
            taken = lanes;
            lanes.advance();
        }
        resume(taken, lanes);
    }
    // times(kEighth, x) in each of four lanes: the even lanes' products, then the odd lanes'.
    static __m128i timesEighth(__m128i x) {
        const __m128i multiplier = _mm_set1_epi32(static_cast<int32_t>(kEighth));
        const __m128i even = reduced(_mm_mul_epu32(x, multiplier));
        const __m128i odd = reduced(_mm_mul_epu32(_mm_srli_epi64(x, 32), multiplier));
        return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    }
    // A product below 2^62 in a 64-bit lane reduced as times() reduces it. The fold r is below
    // 2 x modulus, so r + 1 stays below 2^32 and its bit 31 says whether r reaches the modulus;
    // then r - modulus is r + 1 without that bit.
    static __m128i reduced(__m128i p) {
        const __m128i modulus = _mm_set1_epi64x(static_cast<int64_t>(kModulus)), one = _mm_set1_epi64x(1);
        const __m128i r = _mm_add_epi64(_mm_and_si128(p, modulus), _mm_srli_epi64(p, 31));
        return _mm_and_si128(_mm_add_epi64(r, _mm_srli_epi64(_mm_add_epi64(r, one), 31)), modulus);
    }
    // Each string's chain worked as two interleaved chains stepped by the fourth power of the
    // multiplier, so that four products at a time are independent.
    void takeRest(int n, uint32_t* firstStates, uint32_t* secondStates) {
        uint32_t f0 = first, s0 = second;
        uint32_t f1 = times(kSquare, f0), s1 = times(kSquare, s0);
        int k = 0;
        for (; k + 2 <= n; k += 2) {
            firstStates[k] = f0;
            secondStates[k] = s0;
            firstStates[k + 1] = f1;
            secondStates[k + 1] = s1;
            last = s1;
            f0 = times(kFourth, f0);
            s0 = times(kFourth, s0);
            f1 = times(kFourth, f1);
            s1 = times(kFourth, s1);
        }
        if (k < n) {
            firstStates[k] = f0;
            secondStates[k] = s0;
            last = s0;
            first = f1;
            second = s1;
        } else {
            first = f0;
            second = s0;
        }
    }
    // a x mod 2^31 - 1 for a < 2^32 and 0 < x < 2^31 - 1: never 0, as the modulus is prime.
    static uint32_t times(uint64_t a, uint32_t x) {
        const uint64_t p = a * x;
        uint64_t r = (p & kModulus) + (p >> 31);
        if (r >= kModulus) r -= kModulus;
        return static_cast<uint32_t>(r);
    }
    uint32_t first{0}, second{0}, last{0};
};

// The same steps in lanes, whose values (0, or at least 2^-25 in size) are far from the range ARM's
// lanes flush.
namespace {
inline __m128 noiseLanes(__m128i state) {
    const __m128 whole =
        _mm_min_ps(_mm_cvtepi32_ps(_mm_sub_epi32(state, _mm_set1_epi32(1))), _mm_set1_ps(0x1.fffffep30f));
    return _mm_sub_ps(_mm_mul_ps(whole, _mm_set1_ps(0x1p-30f)), _mm_set1_ps(1.f));
}

inline __m128 noiseLanes(const uint32_t* states) {
    return noiseLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(states)));
}

// The noise of four pairs' states in lanes as doubles, both strings' values of a step side by
// side: pair j at x + 2 j.
inline void noisePairs(__m128i a, __m128i b, double* x) {
    const __m128 first = noiseLanes(a), second = noiseLanes(b);
    _mm_store_pd(x, _mm_cvtps_pd(first));
    _mm_store_pd(x + 2, _mm_cvtps_pd(_mm_movehl_ps(first, first)));
    _mm_store_pd(x + 4, _mm_cvtps_pd(second));
    _mm_store_pd(x + 6, _mm_cvtps_pd(_mm_movehl_ps(second, second)));
}
}  // namespace

inline void StringOscillator::noiseOfStates(const uint32_t* states, float* out, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_ps(out + i, noiseLanes(states + i));
    for (; i < n; ++i) out[i] = noiseFrom(states[i]);
}

void StringOscillator::setDustCoefficients() {
    const double omega = 2.0 * kTwoPi440 * engineStorage->note_to_pitch_ignoring_tuning(0.f) *
                         engineStorage->sampleRateDoubleInv;
    // Only a change of rate moves the corner: the same design would give the same coefficients.
    if (omega == dustOmega) return;
    dustOmega = omega;
    dustFilter.coeff_LP_decramped(omega, 0.9);
    // Each set-up's design reaches the fills: after a rate change the noise takes the new rate's shape.
    dustFilter.coefficient_instantize();
}

void StringOscillator::fillDustBuffer(float, float) {
    fillDust(1);
}

void StringOscillator::fillDust(int rounds) {
    const int n = (slotStorage->param[str_exciter_level].deform_type & flag_oversample_2x) ? 32 : 16;
    // Each refill draws on from where the last one left the generator, so several are one run of
    // draws through the filter; only the last one's values stay in the rows.
    const int steps = rounds * n, kept = steps - n;
    // The two rows' filters share their coefficients: one operation on a pair of doubles steps
    // both (transposed direct form II, coefficients at rest), held in registers for the fill.
    using Pair = LoopFilters::Pair;
    const Biquad& f = dustFilter;
    const auto both = [](double c) { return Pair{c, c}; };
    const Pair a1 = both(f.a1.current), a2 = both(f.a2.current), b0 = both(f.b0.current),
               b1 = both(f.b1.current), b2 = both(f.b2.current);
    Pair s1{f.s1[0], f.s1[1]}, s2{f.s2[0], f.s2[1]};
    PairedDraws draws(randomState.state());
    // The rows' noise is drawn before the filter runs, its chains apart from the filter's.
    alignas(16) uint32_t states[2][kDustRounds * 32];
    alignas(16) float noise[2][kDustRounds * 32];
    draws.take(steps, states[0], states[1]);
    for (int t = 0; t < 2; ++t) noiseOfStates(states[t], noise[t], steps);
    const auto step = [&](int i) {
        const Pair x{static_cast<double>(noise[0][i]), static_cast<double>(noise[1][i])};
        const Pair y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    };
    for (int i = 0; i < kept; ++i) step(i);
    for (int i = kept; i < steps; ++i) {
        const Pair y = step(i);
        for (int t = 0; t < 2; ++t)
            dustBuffer[t][i - kept] = static_cast<float>(static_cast<double>(static_cast<float>(y[t])) * 1.7);
    }
    for (int t = 0; t < 2; ++t) {
        dustFilter.s1[t] = s1[t];
        dustFilter.s2[t] = s2[t];
    }
    randomState.seed(draws.state());
}

void StringOscillator::init(float pitch, bool is_display, bool nonzero_drift) {
    if (!canRender()) return renderSilence();
    auto& p = slotStorage->param;

    if (is_display) {
        // A display copy set up again keeps the lines of its first set-up.
        ownsDelayLines = true;
        for (DelayLine*& line : delayLine)
            if (!line) line = newLine(engineStorage);
    } else {
        ownsDelayLines = false;
        for (DelayLine*& line : delayLine)
            if (!line) line = engineStorage->acquireDelayLine();
    }
    if (!delayLine[0] || !delayLine[1]) return renderSilence();

    for (auto& row : dustBuffer) std::fill(std::begin(row), std::end(row), 0.f);

    exciterLevelId = p[str_exciter_level].id;
    decay1Id = p[str_decay_one].id;
    decay2Id = p[str_decay_two].id;
    detuneId = p[str_str2_detune].id;
    balanceId = p[str_str_balance].id;
    stiffnessId = p[str_stiffness].id;

    const uint32_t seed = is_display ? kDisplaySeed : static_cast<uint32_t>(engineStorage->random_int());
    randomState.seed(seed);

    const int levelFlags = p[str_exciter_level].deform_type;
    const int factor = oversamplingFactor();
    const double rate = engineStorage->sampleRateOversampled;
    const double longest = (levelFlags & flag_oversample_2x) ? kLongest2x : kLongest1x;
    double length1 = rate * kNoteZeroPeriod * engineStorage->note_to_pitch_inv(std::min(pitch, kTopNote));
    if (!(length1 >= 1.0)) length1 = 1.0;
    const double length2 = stringTwo(pitch, rate).length;
    length1 = std::min(length1, longest);
    double length2Limited = std::min(length2, longest);

    setDustCoefficients();
    fillDust(kDustRounds);

    delayLength1Lag.newValue(static_cast<float>(length1));
    delayLength1Lag.snap();
    delayLength2Lag.newValue(static_cast<float>(length2Limited));
    delayLength2Lag.snap();
    const double balance = clampNanLow(paramValues[balanceId].f, -1.f, 1.f);
    mixLag.newValue(static_cast<float>(0.5 + 0.5 * balance));
    mixLag.snap();

    const int steps = static_cast<int>(std::floor(10.0 * std::max(length1, length2Limited) * factor));

    for (int s = 0; s < 2; ++s) {
        // The pre-fill writes the first `steps` samples again before anything reads them.
        delayLine[s]->clearBeyond(steps);
        driftLFO[s].output = 0.f;
        driftLFO[s].integrator = 0.f;
        if (nonzero_drift)
            driftLFO[s].integrator =
                static_cast<float>(static_cast<double>(Brevo::Oscillator::randUnit()) * 0.0005);
    }

    exciterPhase[0] = exciterPhase[1] = 0.f;
    if (!is_display && !slotStorage->retrigger.value.b) {
        exciterPhase[0] = uniformDraw();
        exciterPhase[1] = uniformDraw();
    }

    if (factor == 2) {
        length1 *= 2.0;
        length2Limited *= 2.0;
    }
    configureLpAndHpFromTone(pitch);
    prefill(steps, exciterMode(), 1.0 / length1, 1.0 / length2Limited);

    characterFilter.init(engineStorage->getPatch().characterValue());
}

struct StringOscillator::PrefillSource {
    int wave{-1};
    float amplitude{0};
    double scaled{0};
    double phaseStep[2]{0, 0};
    float phase[2]{0, 0};
    int dustIndex{16};
    PairedDraws draws;

    template <int Wave>
    void advancePhases();
};

void StringOscillator::prefill(int steps, int mode, double step1, double step2) {
    const float x = clampNanLow(paramValues[exciterLevelId].f, 0.f, 1.f);
    PrefillSource source;
    source.amplitude = mode <= burst_sweep ? 1.f : ((x * x) * x) * x;
    // Burst and constant exciters of one waveform fill the same way; the audio input fills silence.
    source.wave = mode <= burst_sweep ? mode : (mode <= constant_sweep ? mode - constant_noise : -1);
    source.scaled = static_cast<double>(source.amplitude) * kExciterScale;
    source.phaseStep[0] = step1;
    source.phaseStep[1] = step2;
    source.phase[0] = exciterPhase[0];
    source.phase[1] = exciterPhase[1];
    source.draws = PairedDraws(randomState.state());

    // The filter whose output enters the lines takes lane 0.
    Biquad& written = toneLag.value < 0.f ? lp : hp;
    Biquad& other = toneLag.value < 0.f ? hp : lp;
    LoopFilters filters(written, other);
    filters.findLaneForms(written, other);
    switch (source.wave) {
        case burst_noise:
            fillWave<burst_noise>(source, filters, steps);
            break;
        case burst_pink_noise:
            fillWave<burst_pink_noise>(source, filters, steps);
            break;
        case burst_sine:
            fillWave<burst_sine>(source, filters, steps);
            break;
        case burst_tri:
            fillWave<burst_tri>(source, filters, steps);
            break;
        case burst_ramp:
            fillWave<burst_ramp>(source, filters, steps);
            break;
        case burst_square:
            fillWave<burst_square>(source, filters, steps);
            break;
        case burst_sweep:
            fillWave<burst_sweep>(source, filters, steps);
            break;
        default:
            fillWave<-1>(source, filters, steps);
            break;
    }
    filters.store(written, other);
    if (source.wave == burst_noise && steps > 0) randomState.seed(source.draws.state());
    exciterPhase[0] = source.phase[0];
    exciterPhase[1] = source.phase[1];
}

template <int Wave>
void StringOscillator::fillWave(PrefillSource& source, LoopFilters& filters, int steps) {
    if (filters.numeratorsShaped())
        fillSteps<Wave, true>(source, filters, steps);
    else
        fillSteps<Wave, false>(source, filters, steps);
}

template <int Wave, bool Shaped>
void StringOscillator::fillSteps(PrefillSource& source, LoopFilters& filters, int steps) {
    bool settled = false;
    // A filter whose glide has settled while the other's goes on (a corner that follows the pitch
    // beside one that stays): its glide is left out.
    const auto heldLane = [&filters] {
        return filters.laneSettled(0) ? 0 : (filters.laneSettled(1) ? 1 : -1);
    };
    int held = heldLane();
    // The glides are checked for rest where a chunk ends, as long fills at low pitches spend most of
    // their steps with the glides at rest.
    for (int n = 0; n < steps; n += kFillChunk) {
        const int count = std::min(kFillChunk, steps - n);
        if (settled)
            fillChunk<Wave, false, Shaped>(source, filters, count);
        else if (held == 0)
            fillSplit<Wave, 0>(source, filters, count);
        else if (held == 1)
            fillSplit<Wave, 1>(source, filters, count);
        else
            fillChunk<Wave, true, Shaped>(source, filters, count);
        if (!settled && count == kFillChunk) {
            settled = filters.glideSettled();
            if (held < 0) held = heldLane();
        }
    }
}

template <int Wave, int Held>
void StringOscillator::fillSplit(PrefillSource& source, LoopFilters& filters, int count) {
    const bool glideShaped = filters.laneShaped(1 - Held);
    if (filters.laneShaped(Held))
        glideShaped ? fillSplitChunk<Wave, Held, true, true>(source, filters, count)
                    : fillSplitChunk<Wave, Held, true, false>(source, filters, count);
    else
        glideShaped ? fillSplitChunk<Wave, Held, false, true>(source, filters, count)
                    : fillSplitChunk<Wave, Held, false, false>(source, filters, count);
}

template <int Wave, int Held, bool HeldShaped, bool GlideShaped>
void StringOscillator::fillSplitChunk(PrefillSource& source, LoopFilters& filters, int count) {
#if defined(__SSE2__)
    if constexpr (Wave == burst_noise) {
        if (source.amplitude == 1.f)
            return fillSplitNoise<Held, HeldShaped, GlideShaped>(source, filters, count);
    }
#endif
    // The excitation comes first, as it does not depend on the filters; the filters' loop then
    // keeps their state in registers, and the written filter's outputs, rounded, are limited and
    // written after it.
    alignas(16) float e[2 * kFillChunk];
    prefillExcitations<Wave>(source, e, count);
    LoopFilters::Split<Held, HeldShaped, GlideShaped> split(filters);
    alignas(16) float line[2][kFillChunk];
    for (int k = 0; k < count; ++k) {
        const auto y = split.step(e + 2 * k);
        line[0][k] = y[0];
        line[1][k] = y[1];
    }
    split.storeInto(filters);
    for (int t = 0; t < 2; ++t) {
        limitLoopOutputs(line[t], count);
        delayLine[t]->write(line[t], count);
    }
}

#if defined(__SSE2__)
// A unit noise burst's split chunk where SSE2 steps both strings at once: four steps' noise at a time
// is drawn, filtered, limited and parted in one pass, the generator's lanes and the filters in
// registers, so that the draws fill the time the filters' chain of products waits on. The last few
// steps take theirs as the other chunks do.
template <int Held, bool HeldShaped, bool GlideShaped>
void StringOscillator::fillSplitNoise(PrefillSource& source, LoopFilters& filters, int count) {
    using Pair = LoopFilters::Pair;
    LoopFilters::Split<Held, HeldShaped, GlideShaped> split(filters);
    alignas(16) float line[2][kFillChunk];
    const int whole = count - count % 4;
    if (whole > 0) {
        PairedDraws::Fours lanes = source.draws.fours(), taken = lanes;
        for (int k = 0; k < whole; k += 4) {
            alignas(16) double x[8], y[8];
            noisePairs(lanes.a, lanes.b, x);
            taken = lanes;
            lanes.advance();
            for (int j = 0; j < 4; ++j) {
                Pair in;
                std::memcpy(&in, x + 2 * j, sizeof(in));
                const Pair out = split.stepPaired(in);
                std::memcpy(y + 2 * j, &out, sizeof(out));
            }
            limitAndPartFour(y, line[0] + k, line[1] + k);
        }
        source.draws.resume(taken, lanes);
    }
    if (whole < count) {
        alignas(16) float e[2 * 4];
        prefillExcitations<burst_noise>(source, e, count - whole);
        for (int k = whole; k < count; ++k) {
            const auto y = split.step(e + 2 * (k - whole));
            line[0][k] = y[0];
            line[1][k] = y[1];
        }
        for (auto& row : line) limitLoopOutputs(row + whole, count - whole);
    }
    split.storeInto(filters);
    for (int t = 0; t < 2; ++t) delayLine[t]->write(line[t], count);
}
#endif

// A chunk's excitation, both strings' values of a step side by side.
template <int Wave>
void StringOscillator::prefillExcitations(PrefillSource& source, float* e, int count) {
    if constexpr (Wave == burst_noise) {
        alignas(16) uint32_t states[2 * kFillChunk];
        source.draws.takeInterleaved(count, states);
        noiseOfStates(states, e, 2 * count);
        // A burst's amplitude is 1, whose product changes nothing.
        if (source.amplitude != 1.f)
            for (int k = 0; k < 2 * count; ++k) e[k] *= source.amplitude;
    } else {
        for (int k = 0; k < count; ++k) {
            prefillExcitation<Wave>(source, e + 2 * k);
            if constexpr (Wave >= burst_sine) source.advancePhases<Wave>();
        }
    }
}

template <int Wave, bool Glide, bool Shaped>
void StringOscillator::fillChunk(PrefillSource& source, LoopFilters& filters, int count) {
    // The chunk is filtered first and written after, so that the filters' loop keeps its state in
    // registers; the written values are limited after the loop, four at a time.
    alignas(16) float out[2][kFillChunk];
    LoopFilters f = filters;
    // One step of both strings from their excitations.
    const auto step = [&f, &out](int k, double first, double second) {
        if constexpr (Glide) f.template glide<Shaped>();
        out[0][k] = static_cast<float>(f.template step<Shaped>(0, first)[0]);
        out[1][k] = static_cast<float>(f.template step<Shaped>(1, second)[0]);
    };
    int done = 0;
    if constexpr (Wave == burst_noise) {
        // A unit noise burst: four steps' noise at a time is drawn and filtered in one pass, the
        // generator's lanes and the filters in registers, so that the draws fill the time the
        // filters' chain of products waits on.
        if (source.amplitude == 1.f) {
            done = count - count % 4;
            PairedDraws::Fours lanes = source.draws.fours(), taken = lanes;
            for (int k = 0; k < done; k += 4) {
                alignas(16) double x[8];
                noisePairs(lanes.a, lanes.b, x);
                taken = lanes;
                lanes.advance();
                for (int j = 0; j < 4; ++j) step(k + j, x[2 * j], x[2 * j + 1]);
            }
            if (done > 0) source.draws.resume(taken, lanes);
        }
    }
    if (done < count) {
        const int rest = count - done;
        // Noise is otherwise drawn for the rest of the chunk before the filters run, its chains
        // apart from theirs.
        alignas(16) float noise[2][Wave == burst_noise ? kFillChunk : 1];
        if constexpr (Wave == burst_noise) {
            alignas(16) uint32_t states[2][kFillChunk];
            source.draws.take(rest, states[0], states[1]);
            for (int t = 0; t < 2; ++t) noiseOfStates(states[t], noise[t], rest);
            if (source.amplitude != 1.f)
                for (auto& row : noise)
                    for (int k = 0; k < rest; ++k) row[k] *= source.amplitude;
        }
        for (int k = 0; k < rest; ++k) {
            float e[2];
            if constexpr (Wave == burst_noise) {
                e[0] = noise[0][k];
                e[1] = noise[1][k];
            } else {
                prefillExcitation<Wave>(source, e);
            }
            step(done + k, e[0], e[1]);
            if constexpr (Wave >= burst_sine) source.advancePhases<Wave>();
        }
    }
    if constexpr (Shaped) f.deriveShapedNumerators();
    filters = f;
    for (int t = 0; t < 2; ++t) {
        limitLoopOutputs(out[t], count);
        delayLine[t]->write(out[t], count);
    }
}

template <int Wave>
inline void StringOscillator::prefillExcitation(PrefillSource& source, float* e) {
    const float amplitude = source.amplitude;
    const double scaled = source.scaled;
    const float* ph = source.phase;
    for (int t = 0; t < 2; ++t) {
        if constexpr (Wave == burst_sine) {
            e[t] = static_cast<float>(scaled * std::sin(static_cast<double>(ph[t]) * kTwoPi));
        } else if constexpr (Wave == burst_tri) {
            const float w = ph[t] < 0.5f ? std::fma(4.f, ph[t], -1.f) : std::fma(4.f, 1.f - ph[t], -1.f);
            e[t] = static_cast<float>(scaled * w);
        } else if constexpr (Wave == burst_ramp) {
            e[t] = static_cast<float>(scaled * std::fma(2.f, ph[t], -1.f));
        } else if constexpr (Wave == burst_square) {
            e[t] = static_cast<float>(ph[t] > 0.5f ? scaled : -scaled);
        } else if constexpr (Wave == burst_sweep) {
            const double p = ph[t];
            e[t] = static_cast<float>(p == 0.0 ? scaled : scaled * std::sin(kTwoPi / p));
        } else {
            e[t] = 0.f;
        }
    }
    if constexpr (Wave == burst_pink_noise) {
        int entry = source.dustIndex;
        if (source.dustIndex >= 16) {
            fillDustBuffer(0.f, 0.f);
            entry = 0;
            source.dustIndex = 1;
        } else {
            ++source.dustIndex;
        }
        e[0] = amplitude * dustBuffer[0][entry];
        e[1] = amplitude * dustBuffer[1][entry];
    }
}

template <int Wave>
inline void StringOscillator::PrefillSource::advancePhases() {
    for (int t = 0; t < 2; ++t) {
        float ph = static_cast<float>(static_cast<double>(phase[t]) + phaseStep[t]);
        // The sine is continued by its constant form, which takes the fractional part.
        if (Wave != burst_sine && ph > 1.f) ph -= 1.f;
        phase[t] = ph;
    }
}

void StringOscillator::guardLoopFilterStates() {
    // Normal states stay within a few units of the +-1 input; a swept corner can pump them towards
    // infinity, and a NaN there would silence the voice for good, as set-ups keep the filter states.
    constexpr double kLargest = 64.0;
    for (Biquad* f : {&lp, &hp})
        for (double* state : {&f->s1[0], &f->s1[1], &f->s2[0], &f->s2[1]})
            if (!(std::fabs(*state) <= kLargest)) *state = 0.0;
}

void StringOscillator::configureLpAndHpFromTone(float pitch) {
    const float t = clampNanLow(paramValues[stiffnessId].f, -1.f, 1.f);
    toneLag.newValue(t);
    const float v = toneLag.value;
    const bool fixed = slotStorage->param[str_stiffness].deform_type & flag_tone_fixed;
    float cutoffLp, cutoffHp;
    if (fixed) {
        cutoffLp = v > 0.f ? 100.f : 100.f + 90.f * v;
        cutoffHp = v > 0.f ? -70.f + 130.f * v : -70.f;
    } else {
        cutoffLp = v > 0.f ? 100.f : pitch + 40.f * v;
        cutoffHp = v > 0.f ? ((-70.f + 80.f * v) + pitch) - 60.f : -70.f;
    }
    const double octaveUp = oversamplingFactor() == 2 ? 2.0 : 1.0;
    const auto omega = [&](float cutoff) {
        const float n = static_cast<float>(12.0 * (static_cast<double>(cutoff) / 12.0 - 2.0));
        const double w = 2.0 * kTwoPi440 * engineStorage->note_to_pitch_ignoring_tuning(n) *
                         engineStorage->sampleRateDoubleInv * octaveUp;
        // A corner that is not a number (a NaN pitch) counts as beyond Nyquist.
        return w <= kPi ? w : 2.0 * kPi;
    };
    // A cutoff already seen at this rate gives the corner already designed for: found again, it
    // would equal the last one and change nothing.
    const double rateInv = engineStorage->sampleRateDoubleInv;
    const auto unchanged = [&](CornerInputs& last, float cutoff) {
        if (cutoff == last.cutoff && rateInv == last.rateInv && octaveUp == last.octaveUp) return true;
        last = {cutoff, rateInv, octaveUp};
        return false;
    };
    // A corner that has not moved would be designed to the same targets again.
    if (!unchanged(lpCorner, cutoffLp))
        if (const double w = omega(cutoffLp); w != lpOmega) {
            lpOmega = w;
            lp.coeff_LP(w, 0.707);
        }
    if (!unchanged(hpCorner, cutoffHp))
        if (const double w = omega(cutoffHp); w != hpOmega) {
            hpOmega = w;
            hp.coeff_HP(w, 0.707);
        }
}

float StringOscillator::pitchAdjustmentForStiffness() const {
    const float x = clampNanLow(paramValues[stiffnessId].f, -1.f, 1.f);
    const float* table = x >= 0.f ? kRetunePositive : kRetuneNegative;
    const float y = 4.f * std::fabs(x);
    const int i = std::min(static_cast<int>(y), 3);
    const float f = y - static_cast<float>(i);
    return -(table[i] * (1.f - f) + table[i + 1] * f);
}

// ---- Rendering

namespace {
using Renderer = StringOscillator::Renderer;
// Indexed by FM, factor - 1 and exciter.
using RendererTable = std::array<std::array<std::array<Renderer, StringOscillator::n_exciter_modes>, 2>, 2>;

template <bool FM, int Factor, size_t... M>
constexpr std::array<Renderer, StringOscillator::n_exciter_modes> renderersOf(std::index_sequence<M...>) {
    return {&StringOscillator::process_block_internal<FM, static_cast<StringOscillator::exciter_modes>(M),
                                                      Factor>...};
}

constexpr auto kModes = std::make_index_sequence<StringOscillator::n_exciter_modes>{};
const RendererTable kRenderers{{
    {{renderersOf<false, 1>(kModes), renderersOf<false, 2>(kModes)}},
    {{renderersOf<true, 1>(kModes), renderersOf<true, 2>(kModes)}},
}};
}  // namespace

void StringOscillator::process_block(float pitch, float drift, bool stereo, bool FM, float fmdepth) {
    blockDrift = drift;
    if (!canRender() || !delayLine[0] || !delayLine[1]) return renderSilence();
    const int mode = exciterMode();
    // An unknown exciter plays silence: keeping the previous block would repeat it as a buzz.
    if (mode >= n_exciter_modes) return renderSilence();
    // FM reads its values through fmSource: without one, the block plays unmodulated.
    FM = FM && fmSource;
    (this->*kRenderers[FM ? 1 : 0][oversamplingFactor() - 1][mode])(pitch, drift, stereo, fmdepth);
}

template <StringOscillator::exciter_modes mode, int factor>
StringOscillator::BlockSetup StringOscillator::setBlockTargets(float pitch, float drift, float fmdepth) {
    constexpr bool constant = mode >= constant_noise;
    constexpr bool periodic = mode >= constant_sine && mode <= constant_sweep;
    const auto& p = slotStorage->param;
    const int levelFlags = p[str_exciter_level].deform_type;
    const double rate = engineStorage->sampleRateOversampled;

    const float drift1 = driftLFO[0].next();
    const float adjust =
        (p[str_stiffness].deform_type & flag_stiffness_retune) ? pitchAdjustmentForStiffness() : 0.f;
    const float note1 = std::min(pitch + drift * drift1 + adjust, kTopNote);
    double length1 = rate * kNoteZeroPeriod * engineStorage->note_to_pitch_inv(note1);
    if (!(length1 >= 7.0)) length1 = 7.0;

    const float level = clampNanLow(paramValues[exciterLevelId].f, 0.f, 1.f);
    if constexpr (constant)
        exciterLevelLag.newValue(((level * level) * level) * level);
    else {
        if (std::bit_cast<uint32_t>(level) != std::bit_cast<uint32_t>(lastBurstLevel)) {
            lastBurstLevel = level;
            lastBurstGain = static_cast<double>(level) < 0.1 ? 5.6234f * level : std::pow(level, 0.25f);
        }
        exciterLevelLag.newValue(lastBurstGain);
    }

    // String 2 follows its own drift source as string 1 follows its own.
    const float drift2 = driftLFO[1].next();
    const StringTwo two = stringTwo(pitch + drift * drift2 + adjust, rate);

    const double longest = (levelFlags & flag_oversample_2x) ? kLongest2x : kLongest1x;
    delayLength1Lag.newValue(static_cast<float>(std::min(length1, longest)));
    delayLength2Lag.newValue(static_cast<float>(std::min(two.length, longest)));
    mixLag.newValue(static_cast<float>(
        0.5 + 0.5 * static_cast<double>(clampNanLow(paramValues[balanceId].f, -1.f, 1.f))));
    feedback1Lag.newValue(feedbackFromDecay(p[str_decay_one], paramValues[decay1Id].f));
    feedback2Lag.newValue(feedbackFromDecay(p[str_decay_two], paramValues[decay2Id].f));
    fmDepthLag.newValue(fmdepth * 0.0625f);
    configureLpAndHpFromTone(pitch);

    BlockSetup setup{levelFlags & flag_read_mask, {0.f, 0.f}};
    if constexpr (periodic) {
        const double hz1 = kNoteZeroHz * engineStorage->note_to_pitch(note1);
        const double scale = engineStorage->sampleRateOversampledInv * (factor == 2 ? 0.5 : 1.0);
        setup.phaseStep[0] = static_cast<float>(hz1 * scale);
        setup.phaseStep[1] = static_cast<float>(two.hz * scale);
    }
    if constexpr (mode == constant_pink_noise) fillDustBuffer(0.f, 0.f);
    return setup;
}

inline StringOscillator::LoopState StringOscillator::loopState() const {
    LoopState l{{exciterLevelLag, delayLength1Lag, delayLength2Lag, mixLag, feedback1Lag, feedback2Lag,
                 toneLag, fmDepthLag},
                LoopFilters(lp, hp)};
    l.findResting();
    return l;
}

inline void StringOscillator::storeLoopState(LoopState& l) {
    if (l.filters.numeratorsShaped()) l.filters.deriveShapedNumerators();
    exciterLevelLag = l.level;
    delayLength1Lag = l.length1;
    delayLength2Lag = l.length2;
    mixLag = l.mixing;
    feedback1Lag = l.feedback1;
    feedback2Lag = l.feedback2;
    toneLag = l.tone;
    fmDepthLag = l.fmDepth;
    l.filters.store(lp, hp);
}

inline void StringOscillator::Glides::findResting() {
    resting = 0;
    unsigned bit = 1;
    for (const LaggedFloat* g :
         {&level, &length1, &length2, &mixing, &feedback1, &feedback2, &tone, &fmDepth}) {
        LaggedFloat next = *g;
        next.process();
        if (std::bit_cast<uint32_t>(next.value) == std::bit_cast<uint32_t>(g->value)) resting |= bit;
        bit <<= 1;
    }
}

inline void StringOscillator::Glides::step() {
    unsigned bit = 1;
    for (LaggedFloat* g : {&level, &length1, &length2, &mixing, &feedback1, &feedback2, &tone, &fmDepth}) {
        if (!(resting & bit)) g->process();
        bit <<= 1;
    }
}

template <bool FM, int factor>
void StringOscillator::stringLengths(const Glides& l, int i, float* length) const {
    length[0] = l.length1.value;
    length[1] = l.length2.value;
    if constexpr (FM) {
        // A block of 16 FM values drives 32 internal samples in pairs.
        const float e = clampNanLow(fmSource[i / factor] * l.fmDepth.value * 3.f, -6.f, 4.f);
        const float m = padeExp(std::isnan(e) ? 0.f : e);
        length[0] *= m;
        length[1] *= m;
    }
    if constexpr (factor == 2) {
        length[0] *= 2.f;
        length[1] *= 2.f;
    }
}

template <StringOscillator::exciter_modes mode>
void StringOscillator::readLines(int readMode, const float* length, const float* previous, float* r) {
    constexpr bool constant = mode >= constant_noise;
    constexpr bool audioIn = mode == constant_audioin;
    DelayLine& line1 = *delayLine[0];
    DelayLine& line2 = *delayLine[1];
    // A delay shorter than the read's reach ahead (6 for the sinc read, 1 for the linear one: string
    // 2 may be down to about 2.3 samples, and FM shortens both) takes taps at and beyond the write
    // position, the ring's oldest contents.
    switch (readMode) {
        case flag_read_zero_order:
            r[0] = line1.readZeroOrder(length[0]);
            r[1] = line2.readZeroOrder(length[1]);
            break;
        case flag_read_linear:
            r[0] = line1.readLinear(length[0]);
            r[1] = line2.readLinear(length[1]);
            break;
        case flag_read_sinc:
            r[0] = line1.read(length[0]);
            r[1] = line2.read(length[1]);
            break;
        default:
            // Without a read the generated exciters accumulate over the block.
            r[0] = (constant && !audioIn) ? previous[0] : 0.f;
            r[1] = (constant && !audioIn) ? previous[1] : 0.f;
            break;
    }
}

template <StringOscillator::exciter_modes mode>
float StringOscillator::periodicExciter(int t, float L, float r, float phaseStep) {
    // A sine fill leaves its phase whole turns ahead, as the sine reads it modulo a turn; the other
    // waves are formulas over one turn, so a change of exciter after such a fill takes the
    // fractional part (their own phases never leave 0 .. 1).
    const float ph = mode == constant_sine ? exciterPhase[t] : exciterPhase[t] - std::trunc(exciterPhase[t]);
    const double lev = L;
    double sum;
    if constexpr (mode == constant_sine) {
        const float e = static_cast<float>(kExciterScale * std::sin(static_cast<double>(ph) * kTwoPi));
        sum = std::fma(lev, static_cast<double>(e), r);
    } else if constexpr (mode == constant_tri) {
        const float w = ph < 0.5f ? std::fma(4.f, ph, -1.f) : std::fma(4.f, 1.f - ph, -1.f);
        sum = std::fma(lev, kExciterScale * w, r);
    } else if constexpr (mode == constant_ramp) {
        sum = std::fma(lev, kExciterScale * std::fma(2.f, ph, -1.f), r);
    } else if constexpr (mode == constant_square) {
        sum = std::fma(lev, ph > 0.5f ? kExciterScale : -kExciterScale, r);
    } else {
        const float w = static_cast<float>(ph == 0.f ? 1.0 : std::sin(kTwoPi / ph));
        sum = std::fma(lev * kExciterScale, static_cast<double>(w), r);
    }
    const float next = ph + phaseStep;
    exciterPhase[t] = next - std::trunc(next);
    return static_cast<float>(sum);
}

template <StringOscillator::exciter_modes mode, int factor>
void StringOscillator::excite(int i, float L, const float* r, const float* phaseStep, float* s, float* x) {
    constexpr bool constant = mode >= constant_noise;
    constexpr bool audioIn = mode == constant_audioin;
    for (int t = 0; t < 2; ++t) {
        if constexpr (!constant) {
            s[t] = r[t] * L;
            x[t] = clampLoop(s[t]);
        } else if constexpr (audioIn) {
            s[t] = r[t];
            x[t] = clampLoop(std::fma(L, engineStorage->audioInAt(t, i / factor), r[t]));
        } else if constexpr (mode == constant_noise) {
            s[t] = std::fma(L, noiseValue(), r[t]);
            x[t] = clampLoop(s[t]);
        } else if constexpr (mode == constant_pink_noise) {
            s[t] = std::fma(L, dustBuffer[t][i], r[t]);
            x[t] = clampLoop(s[t]);
        } else {
            s[t] = periodicExciter<mode>(t, L, r[t], phaseStep[t]);
            x[t] = clampLoop(s[t]);
        }
    }
}

template <bool Shaped>
inline void StringOscillator::feedLoopWith(LoopState& l, const float* x) {
    l.filters.template glide<Shaped>();
    const int lane = l.tone.value <= 0.f ? 0 : 1;
    const float gain[2] = {l.feedback1.value, l.feedback2.value};
    for (int t = 0; t < 2; ++t) {
        const float y = limitLoopOutput(static_cast<float>(l.filters.template step<Shaped>(t, x[t])[lane]));
        delayLine[t]->write(gain[t] * y);
    }
}

inline float StringOscillator::mixedOutput(const float* s, float mix) {
    const float o = s[0] + mix * (s[1] - s[0]);
    const double od = o;
    return static_cast<float>((1.5 - 0.5 * (od * od)) * od);
}

template <int factor>
void StringOscillator::finishBlock(bool stereo, float* scratchLeft, float* scratchRight) {
    guardLoopFilterStates();
    if constexpr (factor == 2)
        halfband.process_block_D2(scratchLeft, scratchRight, block_size * factor, outputLeft, outputRight);
    if (characterFilter.active) {
        if (stereo)
            characterFilter.process_block_stereo(outputLeft, outputRight, block_size);
        else
            characterFilter.process_block(outputLeft, block_size);
    }
}

template <bool FM, StringOscillator::exciter_modes mode, int factor>
void StringOscillator::process_block_internal(float pitch, float drift, bool stereo, float fmdepth) {
    constexpr int N = block_size * factor;
    const BlockSetup setup = setBlockTargets<mode, factor>(pitch, drift, fmdepth);

    alignas(16) float scratch[2][N > block_size ? N : 1];
    LoopState loop = loopState();
    // The filters' form holds for the whole block: one loop for each, each with one form inside.
    if (loop.filters.numeratorsShaped())
        renderSamples<FM, mode, factor, true>(setup, loop, scratch[0], scratch[1]);
    else
        renderSamples<FM, mode, factor, false>(setup, loop, scratch[0], scratch[1]);
    storeLoopState(loop);
    finishBlock<factor>(stereo, scratch[0], scratch[1]);
}

template <bool FM, StringOscillator::exciter_modes mode, int factor, bool Shaped>
void StringOscillator::renderSamples(const BlockSetup& setup, LoopState& state, float* scratchLeft,
                                     float* scratchRight) {
    constexpr int N = block_size * factor;
    constexpr bool constant = mode >= constant_noise;
    constexpr bool audioIn = mode == constant_audioin;
    if constexpr (!constant)
        if (setup.readMode == flag_read_sinc &&
            renderReadingAhead<FM, factor, Shaped>(state, factor == 1 ? outputLeft : scratchLeft,
                                                   factor == 1 ? outputRight : scratchRight))
            return;
    float previous[2]{0.f, 0.f};
    // The loop works on copies of the glides and filters, stored back after it: kept in registers
    // rather than in the object, the same operations run without a round trip through memory.
    LoopState loop = state;
    for (int i = 0; i < N; ++i) {
        float length[2], r[2], s[2], x[2];
        stringLengths<FM, factor>(loop, i, length);
        readLines<mode>(setup.readMode, length, previous, r);
        excite<mode, factor>(i, loop.level.value, r, setup.phaseStep, s, x);
        if constexpr (constant && !audioIn) {
            previous[0] = s[0];
            previous[1] = s[1];
        }
        feedLoopWith<Shaped>(loop, x);
        const float out = mixedOutput(s, loop.mixing.value);
        if constexpr (factor == 1) {
            outputLeft[i] = out;
            outputRight[i] = out;
        } else {
            scratchLeft[i] = out;
            scratchRight[i] = out;
        }
        loop.step();
    }
    state = loop;
}

template <bool FM, int factor, bool Shaped>
inline bool StringOscillator::renderReadingAhead(LoopState& state, float* left, float* right) {
    constexpr int N = block_size * factor;
    // The glides step apart from the strings: their values at every sample come first.
    Glides glides = state;
    alignas(16) float delay[2][N], level[N], mixing[N], gain[2][N], tone[N];
    // Sample i's taps reach from d + 6 to d - 5 writes back: before this block's first write from a
    // whole delay of i + 6 on, and not round the ring onto this block's writes.
    const auto readsAhead = [](float d, int i) {
        return d >= static_cast<float>(i + 6) && d < static_cast<float>(DelayLine::comb_size - N - 5);
    };
    if constexpr (FM) {
        for (int i = 0; i < N; ++i) {
            float length[2];
            stringLengths<FM, factor>(glides, i, length);
            for (int t = 0; t < 2; ++t) {
                const float d = length[t];
                if (!readsAhead(d, i)) return false;
                delay[t][i] = d - static_cast<float>(i);
            }
            level[i] = glides.level.value;
            mixing[i] = glides.mixing.value;
            gain[0][i] = glides.feedback1.value;
            gain[1][i] = glides.feedback2.value;
            tone[i] = glides.tone.value;
            glides.step();
        }
    } else {
        // Without FM no glide's value depends on another's: each one's run over the block is
        // stepped on its own (a resting one holds its value), as the loop would step it. The bits
        // are those Glides::resting gives each glide, in member order.
        const auto run = [&glides](LaggedFloat& g, unsigned bit, float* values) {
            if (glides.resting & bit) {
                std::fill(values, values + N, g.value);
            } else {
                for (int i = 0; i < N; ++i) {
                    values[i] = g.value;
                    g.process();
                }
            }
        };
        run(glides.length1, 2, delay[0]);
        run(glides.length2, 4, delay[1]);
        // Four delays at a time: doubled at 2x, checked by readsAhead (a comparison with NaN fails
        // in lanes as alone) and counted from before the block's writes (see below). The values are
        // whole numbers and delays of 6 and more, far from the denormal range.
        const __m128 longest = _mm_set1_ps(static_cast<float>(DelayLine::comb_size - N - 5)),
                     four = _mm_set1_ps(4.f);
        for (int t = 0; t < 2; ++t) {
            __m128 index = _mm_setr_ps(0.f, 1.f, 2.f, 3.f), shortest = _mm_setr_ps(6.f, 7.f, 8.f, 9.f);
            for (int i = 0; i < N; i += 4) {
                __m128 d = _mm_load_ps(delay[t] + i);
                if constexpr (factor == 2) d = _mm_mul_ps(d, _mm_set1_ps(2.f));
                const __m128 ahead = _mm_and_ps(_mm_cmpge_ps(d, shortest), _mm_cmplt_ps(d, longest));
                if (_mm_movemask_ps(ahead) != 0xf) return false;
                _mm_store_ps(delay[t] + i, _mm_sub_ps(d, index));
                index = _mm_add_ps(index, four);
                shortest = _mm_add_ps(shortest, four);
            }
        }
        run(glides.level, 1, level);
        run(glides.mixing, 8, mixing);
        run(glides.feedback1, 16, gain[0]);
        run(glides.feedback2, 32, gain[1]);
        run(glides.tone, 64, tone);
        if (!(glides.resting & 128))
            for (int i = 0; i < N; ++i) glides.fmDepth.process();
    }
    // Each string's sum of burst and read, and what enters its loop. Read before the block's
    // writes, sample i's delay counts i fewer (the delays above are so counted): d - i is exact,
    // as d is below 2^24 and i whole, so the read's whole part and fraction are those it would
    // have i writes later.
    alignas(16) float s[2][N], x[2][N];
    for (int t = 0; t < 2; ++t) {
        sincReads(*delayLine[t], delay[t], s[t], N);
        for (int i = 0; i < N; ++i) {
            s[t][i] *= level[i];
            x[t][i] = clampLoop(s[t][i]);
        }
    }
    alignas(16) float y[2][N];
    LoopFilters& filters = state.filters;
    for (int i = 0; i < N; ++i) {
        filters.template glide<Shaped>();
        for (int t = 0; t < 2; ++t)
            y[t][i] = static_cast<float>(filters.template step<Shaped>(t, x[t][i])[tone[i] <= 0.f ? 0 : 1]);
    }
    static_cast<Glides&>(state) = glides;
    for (int t = 0; t < 2; ++t) {
        limitLoopOutputs(y[t], N);
        for (int i = 0; i < N; ++i) y[t][i] *= gain[t][i];
        delayLine[t]->write(y[t], N);
    }
    for (int i = 0; i < N; ++i) {
        const float both[2] = {s[0][i], s[1][i]};
        left[i] = right[i] = mixedOutput(both, mixing[i]);
    }
    return true;
}
