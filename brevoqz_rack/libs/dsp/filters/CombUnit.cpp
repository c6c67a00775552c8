// The feedback comb: each lane's line is read at a fractional delay through the narrow sinc
// kernel, and holds the soft-clipped sum of input and fed-back signal.
#include "FilterUnits.h"
#include "utilities/SincTable.h"

namespace vlk::filters {

namespace {
// The comb reads the process-wide table; it is built at load by whichever unit loads first.
[[maybe_unused]] const bool sincTableAtLoad = (utilities::buildGlobalSincTable(), true);
// The read starts 6 samples before the delay so the 12-tap kernel is centred on it.
constexpr int kKernelCentre = 6;
}  // namespace

template <int maxDelay>
__m128 COMBquad_SSE2(QuadFilterUnitState* f, __m128 in) {
    static_assert((maxDelay & (maxDelay - 1)) == 0, "the line wraps by masking");
    constexpr int mask = maxDelay - 1;
    f->C[0] = _mm_add_ps(f->C[0], f->dC[0]);
    f->C[1] = _mm_add_ps(f->C[1], f->dC[1]);

    alignas(16) int32_t e[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(e),
                    zazivi::simd::roundToInt(_mm_mul_ps(f->C[0], _mm_set1_ps(256.f))));
    alignas(16) float delayed[4] = {0.f, 0.f, 0.f, 0.f};
    for (int lane = 0; lane < 4; ++lane) {
        if (!f->active[lane]) continue;
        const int D = e[lane] >> 8;
        const int row = 255 - (e[lane] & 255);
        const int p = (f->writePos[lane] - D - kKernelCentre) & mask;
        const float* line = f->delayBuffer[lane] + p;
        const float* kernel = utilities::globalSincTable.sincNarrow[row];
        __m128 acc = _mm_mul_ps(_mm_loadu_ps(line), _mm_load_ps(kernel));
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(line + 4), _mm_load_ps(kernel + 4)));
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_loadu_ps(line + 8), _mm_load_ps(kernel + 8)));
        alignas(16) float a[4];
        _mm_store_ps(a, acc);
        delayed[lane] = (a[0] + a[1]) + (a[2] + a[3]);
    }
    const __m128 d = _mm_load_ps(delayed);
    alignas(16) float y[4];
    _mm_store_ps(y, detail::softClip(_mm_add_ps(in, _mm_mul_ps(f->C[1], d))));
    for (int lane = 0; lane < 4; ++lane) {
        if (!f->active[lane]) continue;
        const int w = f->writePos[lane];
        f->delayBuffer[lane][w] = y[lane];
        if (w < comb_line_tail) f->delayBuffer[lane][w + maxDelay] = y[lane];
        f->writePos[lane] = (w + 1) & mask;
    }
    return _mm_add_ps(_mm_mul_ps(f->C[2], in), _mm_mul_ps(f->C[3], d));
}

template __m128 COMBquad_SSE2<comb_line_length>(QuadFilterUnitState*, __m128);

}  // namespace vlk::filters
