#include "HalfRateFilter.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>

namespace vlk::filters::HalfRate {

namespace {

struct CoefficientSet {
    float A[HalfRateFilter::kMaxStages];
    float B[HalfRateFilter::kMaxStages];
};

// Index M - 2 for M = 2..6.
constexpr CoefficientSet kSteep[] = {
    {{0.12073212f, 0.66320205f}, {0.39036217f, 0.8907868f}},
    {{0.12714142f, 0.6528246f, 0.9176943f}, {0.4005679f, 0.8204164f, 0.97631145f}},
    {{0.07711508f, 0.48207062f, 0.79682046f, 0.94125146f},
     {0.26596853f, 0.66510415f, 0.8841015f, 0.9820054f}},
    {{0.051457617f, 0.35978657f, 0.6725476f, 0.8590885f, 0.954021f},
     {0.18621907f, 0.5299514f, 0.78102577f, 0.9141816f, 0.985475f}},
    {{0.036681503f, 0.27463177f, 0.561099f, 0.76974183f, 0.8922608f, 0.96209455f},
     {0.13654763f, 0.42313862f, 0.67754006f, 0.83988965f, 0.931542f, 0.9878164f}},
};
constexpr CoefficientSet kGentle[] = {
    {{0.079866424f, 0.54535365f}, {0.28382933f, 0.8344119f}},
    {{0.060297392f, 0.4125907f, 0.7727156f}, {0.21597144f, 0.6043586f, 0.9238861f}},
    {{0.03583279f, 0.27204013f, 0.5720572f, 0.8271248f}, {0.13409014f, 0.42432487f, 0.70629215f, 0.9415031f}},
    {{0.023668313f, 0.18989477f, 0.43157318f, 0.66320205f, 0.8600156f},
     {0.09056556f, 0.30785757f, 0.55167824f, 0.7652147f, 0.9524773f}},
    {{0.016774667f, 0.13902149f, 0.3325011f, 0.5376611f, 0.7214184f, 0.8821858f},
     {0.06501319f, 0.2309413f, 0.43649423f, 0.632961f, 0.80378085f, 0.95996875f}},
};
// Order 2 has one set for both families.
constexpr CoefficientSet kSingleStage = {{0.23647103f}, {0.71454215f}};

constexpr float kHalf = 0.5f;

// acc + a * b, the product rounded before the sum. NEON's multiply-accumulate rounds its product
// too (it is not fused), so one instruction there gives the bits of the two.
inline __m128 mulAdd(__m128 acc, __m128 a, __m128 b) {
#if defined(__ARM_NEON)
    return simde__m128_from_neon_f32(
        vmlaq_f32(simde__m128_to_neon_f32(acc), simde__m128_to_neon_f32(a), simde__m128_to_neon_f32(b)));
#else
    return _mm_add_ps(acc, _mm_mul_ps(a, b));
#endif
}

// Zero in the lanes whose value is below 1e-16 in size (or not a number), the value elsewhere.
// Differences and products of such values with the coefficients stay far above the denormal range.
inline __m128 flushTiny(__m128 v) {
    const __m128 size = _mm_andnot_ps(_mm_set1_ps(-0.f), v);
    return _mm_and_ps(v, _mm_cmpge_ps(size, _mm_set1_ps(1e-16f)));
}

inline bool allBitsZero(__m128 v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(v), _mm_setzero_si128())) == 0xFFFF;
}

// Whether all n values are +0; a -0 does not count, as it can leave -0 in a section's state.
// A signal has a value at its first sample nearly always: the scan stops there.
inline bool allPositiveZero(const float* p, int n) {
    for (int k = 0; k < n; ++k)
        if (std::bit_cast<uint32_t>(p[k]) != 0) return false;
    return true;
}

// The OR of the bits of the first m sections' vectors: all zero when each is +0 in every lane.
inline __m128 sectionBits(const __m128* a, int m) {
    __m128 any = _mm_setzero_ps();
    for (int j = 0; j < m; ++j) any = _mm_or_ps(any, a[j]);
    return any;
}

}  // namespace

HalfRateFilter::HalfRateFilter(int stages, bool isSteep) : M(stages), steep(isSteep) {
    output_scale = _mm_set1_ps(kHalf);
    load_coefficients();
    reset();
}

void HalfRateFilter::load_coefficients() {
    // M comes from saved state; the arrays hold six stages.
    if (M < 1) M = 1;
    if (M > kMaxStages) M = kMaxStages;
    const CoefficientSet& set = M == 1 ? kSingleStage : (steep ? kSteep : kGentle)[M - 2];
    for (int j = 0; j < kMaxStages; ++j) coefficients[j] = _mm_setzero_ps();
    for (int j = 0; j < M; ++j) coefficients[j] = _mm_setr_ps(set.A[j], set.B[j], set.A[j], set.B[j]);
}

void HalfRateFilter::reset() {
    for (int j = 0; j < kMaxStages; ++j) {
        x0[j] = x1[j] = y0[j] = y1[j] = _mm_setzero_ps();
        halvingX[j] = halvingY[j] = _mm_setzero_ps();
    }
    old_out = _mm_setzero_ps();
}

template <bool FlushTiny>
void HalfRateFilter::runAllpassCascade(__m128* work, int vectors) {
    // Each section (a + z^-2) / (1 + a z^-2) links sample n only with n - 2: two samples per step.
    for (int j = 0; j < M; ++j) {
        const __m128 a = coefficients[j];
        __m128 xa = x0[j], xb = x1[j], ya = y0[j], yb = y1[j];
        for (int k = 0; k < vectors; k += 2) {
            const __m128 in0 = work[k];
            __m128 out0 = mulAdd(xb, a, _mm_sub_ps(in0, yb));
            const __m128 in1 = work[k + 1];
            __m128 out1 = mulAdd(xa, a, _mm_sub_ps(in1, ya));
            if constexpr (FlushTiny) {
                out0 = flushTiny(out0);
                out1 = flushTiny(out1);
            }
            work[k] = out0;
            work[k + 1] = out1;
            xb = in0;
            xa = in1;
            yb = out0;
            ya = out1;
        }
        x0[j] = xa;
        x1[j] = xb;
        y0[j] = ya;
        y1[j] = yb;
    }
}

void HalfRateFilter::combineDelayedBranch(const __m128* work, float* outL, float* outR, int n) {
    const float s = zazivi::simd::lane(output_scale, 0);
    alignas(16) float old[4];
    _mm_store_ps(old, old_out);
    for (int k = 0; k < n; ++k) {
        alignas(16) float v[4];
        _mm_store_ps(v, work[k]);
        outL[k] = s * (v[0] + old[0]);
        outR[k] = s * (v[2] + old[2]);
        old[0] = old[1] = v[1];
        old[2] = old[3] = v[3];
    }
    old_out = _mm_load_ps(old);
}

namespace {

// M sections over `count` samples, sample by sample, each section's state in registers: section j
// of a sample waits only for section j - 1 of the same sample and for itself one sample earlier, so
// the M recursions overlap instead of each running to the end of the block before the next starts.
// Every value comes from the same operations on the same operands as section by section. `input(i)`
// gives sample i's first input; with FlushTiny, every section's output is flushed as the doubling
// path flushes it.
template <int M, bool FlushTiny, typename Input>
inline void runSectionsInRegisters(const __m128* a, __m128* x, __m128* y, __m128* work, int count,
                                   Input&& input) {
    __m128 xs[M], ys[M];
    // Unrolled, the copies in and out stay moves; as loops they become library copies.
#pragma GCC unroll 6
    for (int j = 0; j < M; ++j) {
        xs[j] = x[j];
        ys[j] = y[j];
    }
    for (int i = 0; i < count; ++i) {
        __m128 in = input(i);
#pragma GCC unroll 6
        for (int j = 0; j < M; ++j) {
            __m128 out = mulAdd(xs[j], a[j], _mm_sub_ps(in, ys[j]));
            if constexpr (FlushTiny) out = flushTiny(out);
            xs[j] = in;
            ys[j] = out;
            in = out;
        }
        work[i] = in;
    }
#pragma GCC unroll 6
    for (int j = 0; j < M; ++j) {
        x[j] = xs[j];
        y[j] = ys[j];
    }
}

// Halving's sections, sample pair by sample pair, in place over the packed pairs.
template <int M>
void runHalvingSections(const __m128* a, __m128* x, __m128* y, __m128* work, int pairs) {
    runSectionsInRegisters<M, false>(a, x, y, work, pairs, [work](int i) { return work[i]; });
}

}  // namespace

void HalfRateFilter::process_block_D2(float* L, float* R, int n, float* outL, float* outR) {
    assert(n >= 0 && n <= kMaxBlock && n % 2 == 0);
    // An output reads chain B at the even sample and chain A at the odd one, and a section links a
    // sample only with the one two before it, of the same parity: the two parities never meet. So
    // each pair of samples runs as one vector (odd left, even left, odd right, even right) against
    // lanes (A, B, A, B), on the state of exactly those parities, and the other half is never worked
    // out. What the outputs read keeps its bits.
    const int pairs = n / 2;
    if (!outL) outL = L;
    if (!outR) outR = R;
    if (allPositiveZero(L, n) && allPositiveZero(R, n) &&
        allBitsZero(_mm_or_ps(sectionBits(halvingX, M), sectionBits(halvingY, M)))) {
        // +0 entering +0 state: every section gives +0 and keeps its state as it was.
        std::fill_n(outL, pairs, kHalf * (0.f + 0.f));
        std::fill_n(outR, pairs, kHalf * (0.f + 0.f));
        return;
    }
    __m128 work[kMaxBlock / 2];
    int i = 0;
    // Two pairs from four samples of each side: (L1, L0, R1, R0) and (L3, L2, R3, R2).
    for (; i + 1 < pairs; i += 2) {
        const __m128 l = _mm_loadu_ps(L + 2 * i), r = _mm_loadu_ps(R + 2 * i);
        work[i] = _mm_shuffle_ps(l, r, _MM_SHUFFLE(0, 1, 0, 1));
        work[i + 1] = _mm_shuffle_ps(l, r, _MM_SHUFFLE(2, 3, 2, 3));
    }
    for (; i < pairs; ++i) work[i] = _mm_setr_ps(L[2 * i + 1], L[2 * i], R[2 * i + 1], R[2 * i]);
    if (pairs > 0) {
        using Sections = void (*)(const __m128*, __m128*, __m128*, __m128*, int);
        static constexpr Sections kSections[kMaxStages] = {runHalvingSections<1>, runHalvingSections<2>,
                                                           runHalvingSections<3>, runHalvingSections<4>,
                                                           runHalvingSections<5>, runHalvingSections<6>};
        assert(M >= 1 && M <= kMaxStages);
        kSections[M - 1](coefficients, halvingX, halvingY, work, pairs);
    }
    for (int k = 0; k < pairs; ++k) {
        alignas(16) float v[4];
        _mm_store_ps(v, work[k]);
        outL[k] = kHalf * (v[1] + v[0]);
        outR[k] = kHalf * (v[3] + v[2]);
    }
}

namespace {

// Doubling's even samples through the sections, sample by sample, each section's state in
// registers: the same operations on the same operands as section by section over the whole block.
template <int M, bool FlushTiny>
void runDoublingEvenSections(const __m128* a, __m128* x, __m128* y, const float* L, const float* R,
                             __m128* work, int inputs) {
    runSectionsInRegisters<M, FlushTiny>(a, x, y, work, inputs, [L, R](int i) {
        __m128 in = _mm_setr_ps(L[i], L[i], R[i], R[i]);
        if constexpr (FlushTiny) in = flushTiny(in);
        return in;
    });
}

}  // namespace

bool HalfRateFilter::oddDoublingStateIsZero() const {
    // Every section, not only the first M: a fixed count is a few instructions without a loop,
    // and state a higher order left behind only sends the block the whole way.
    return allBitsZero(_mm_or_ps(sectionBits(x0, kMaxStages), sectionBits(y0, kMaxStages)));
}

template <bool FlushTiny>
void HalfRateFilter::doubleEvenSamples(const float* L, const float* R, float* outL, float* outR, int n) {
    // The odd samples' inputs are the stuffed zeros, and their state (x0, y0) is +0: every section
    // then gives them +0, sample after sample, so only the even samples are worked out. Chain A of
    // an odd sample (+0) and chain B of the odd sample before an even one (+0, or old_out at the
    // block's start) still enter the sums as they would, for the sign of a zero result.
    const int inputs = n / 2;
    __m128 work[kMaxBlock / 2];
    using Sections = void (*)(const __m128*, __m128*, __m128*, const float*, const float*, __m128*, int);
    static constexpr Sections kSections[kMaxStages] = {
        runDoublingEvenSections<1, FlushTiny>, runDoublingEvenSections<2, FlushTiny>,
        runDoublingEvenSections<3, FlushTiny>, runDoublingEvenSections<4, FlushTiny>,
        runDoublingEvenSections<5, FlushTiny>, runDoublingEvenSections<6, FlushTiny>};
    assert(M >= 1 && M <= kMaxStages);
    kSections[M - 1](coefficients, x1, y1, L, R, work, inputs);
    const float s = zazivi::simd::lane(output_scale, 0);
    alignas(16) float old[4];
    _mm_store_ps(old, old_out);
    float oldL = old[0], oldR = old[2];
    for (int i = 0; i < inputs; ++i) {
        alignas(16) float v[4];
        _mm_store_ps(v, work[i]);
        outL[2 * i] = s * (v[0] + oldL);
        outR[2 * i] = s * (v[2] + oldR);
        outL[2 * i + 1] = s * (0.f + v[1]);
        outR[2 * i + 1] = s * (0.f + v[3]);
        oldL = oldR = 0.f;
    }
    if (inputs > 0) old_out = _mm_setzero_ps();
}

template <bool FlushTiny>
void HalfRateFilter::doubleRate(const float* L, const float* R, float* outL, float* outR, int n) {
    assert(n >= 0 && n <= kMaxBlock && n % 2 == 0);
    if (allPositiveZero(L, n / 2) && allPositiveZero(R, n / 2) && oddDoublingStateIsZero() &&
        allBitsZero(_mm_or_ps(_mm_or_ps(sectionBits(x1, M), sectionBits(y1, M)), old_out))) {
        // +0 entering +0 state: every section gives +0 and keeps its state as it was.
        const float rest = zazivi::simd::lane(output_scale, 0) * (0.f + 0.f);
        std::fill_n(outL, n, rest);
        std::fill_n(outR, n, rest);
        return;
    }
    if (oddDoublingStateIsZero()) {
        doubleEvenSamples<FlushTiny>(L, R, outL, outR, n);
        return;
    }
    __m128 work[kMaxBlock];
    for (int i = 0; i < n / 2; ++i) {
        const __m128 in = _mm_setr_ps(L[i], L[i], R[i], R[i]);
        work[2 * i] = FlushTiny ? flushTiny(in) : in;
        work[2 * i + 1] = _mm_setzero_ps();
    }
    runAllpassCascade<FlushTiny>(work, n);
    combineDelayedBranch(work, outL, outR, n);
}

void HalfRateFilter::process_block_U2(const float* L, const float* R, float* outL, float* outR, int n) {
    doubleRate<false>(L, R, outL, outR, n);
}

void HalfRateFilter::process_block_U2_flushing_tiny(const float* L, const float* R, float* outL, float* outR,
                                                    int n) {
    doubleRate<true>(L, R, outL, outR, n);
}

void HalfRateFilter::process_block(float* L, float* R, int n) {
    assert(n >= 0 && n <= kMaxBlock && n % 2 == 0);
    __m128 work[kMaxBlock];
    for (int k = 0; k < n; ++k) work[k] = _mm_setr_ps(L[k], L[k], R[k], R[k]);
    runAllpassCascade<false>(work, n);
    combineDelayedBranch(work, L, R, n);
}

}  // namespace vlk::filters::HalfRate
