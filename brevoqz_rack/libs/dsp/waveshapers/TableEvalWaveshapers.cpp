// The fuzz and sine-based shapes: the driven input clipped into [-1, 1] reads a table of a shaping
// function over that range; the fuzzes add fixed-seed noise to their tables and remove DC.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "FirstUseClaim.h"
#include "QuadWaveshaperKernels.h"
#include "WaveshaperSteps.h"
#include "basic_blocks/dsp/MinimalStandardRandom.h"

namespace vlk::waveshapers {

using namespace steps;

namespace {

/** The minimal-standard generator (multiplier 48271) and a fused uniform draw over [a, b). */
class FuzzNoise {
  public:
    FuzzNoise(float a, float b) : a(a), b(b) {}

    float draw() { return std::fma(generator.nextUnit(), b - a, a); }

  private:
    static constexpr uint32_t kSeed = 2112;
    StorageRandom generator{kSeed};
    float a, b;
};

}  // namespace

float SinPlusX(float x) {
    return static_cast<float>(x - std::sin(M_PI * x));
}

template <int n>
float SinNX(float x) {
    return static_cast<float>(std::sin(n * M_PI * x));
}

template <int n>
float SinNXBound(float x) {
    const float bound = 1.f - std::fabs(x);
    return static_cast<float>(bound * std::sin(n * M_PI * x));
}

template <int n>
float SinNXPlusXBound(float x) {
    const float bound = 1.f - std::fabs(x);
    return static_cast<float>(x + bound * std::sin(n * M_PI * x));
}

// One generator per function, built on first use (thread-safe), shared by the instances using it.
template <int S>
float FuzzTable(float x) {
    static FuzzNoise noise(-0.1f * S, 0.1f * S);
    return (1.f - 0.1f * S) * x + noise.draw();
}

float FuzzEdgeTable(float x) {
    static FuzzNoise noise(-1.f, 1.f);
    const float d = noise.draw();
    const float x4 = x * x * x * x;
    return static_cast<float>(0.85 * x + 0.15 * static_cast<double>(x4) * d);
}

float FuzzCtrTable(float x) {
    static FuzzNoise noise(-1.f, 1.f);
    return x + noise.draw() * std::exp(-20.f * x * x);
}

namespace {

/** Entry k of a table of N + 1 entries holds fn(-1 + k 2/N), k = 0..N. */
template <int N>
void fillTable(float* t, float (*fn)(float)) {
    const float step = 2.f / static_cast<float>(N);
    for (int k = 0; k <= N; ++k) t[k] = fn(std::fma(static_cast<float>(k), step, -1.f));
}

/** One table per kernel, built once, thread-safe. */
template <float (*fn)(float), int N, QuadWaveshaperPtr preClip, bool dcBlocked>
const std::vector<float>& table() {
    static const std::vector<float> t = [] {
        std::vector<float> v(N + 1);
        fillTable<N>(v.data(), fn);
        return v;
    }();
    return t;
}

/** "Fuzz" and "Fuzz Soft Clip" share FuzzTable<1>'s generator: its first 1025 draws fill one table,
 *  the next 1025 the other. Both are built at load; whichever of the two kernels is called first in
 *  the process takes the first, so the curves follow the order in which the types are first used,
 *  and no call ever builds a table. */
struct SharedFuzzTables {
    std::array<float, 1025> first, second;
};

const SharedFuzzTables& sharedFuzzTables() {
    static const SharedFuzzTables tables = [] {
        SharedFuzzTables t;
        fillTable<1024>(t.first.data(), FuzzTable<1>);
        fillTable<1024>(t.second.data(), FuzzTable<1>);
        return t;
    }();
    return tables;
}

constinit FirstUseClaim sharedFuzzClaim;

// Matched as a template argument: an address comparison is not a constant expression in every build.
template <float (*fn)(float)>
constexpr bool readsSharedFuzzTables = false;
template <>
constexpr bool readsSharedFuzzTables<FuzzTable<1>> = true;

template <float (*fn)(float), int N, QuadWaveshaperPtr preClip, bool dcBlocked>
const float* tableOf() {
    if constexpr (readsSharedFuzzTables<fn>) {
        const SharedFuzzTables& t = sharedFuzzTables();
        return sharedFuzzClaim.isFirst(preClip == TANH ? 1 : 0) ? t.first.data() : t.second.data();
    } else {
        return table<fn, N, preClip, dcBlocked>().data();
    }
}

}  // namespace

template <float (*fn)(float), int N, QuadWaveshaperPtr preClip, bool dcBlocked>
__m128 TableEval(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    const __m128 v = preClip(s, in, drive);  // CLIP or TANH: in [-1, 1], no state
    const __m128 w = pm1Lookup<N>(tableOf<fn, N, preClip, dcBlocked>(), v);
    if constexpr (dcBlocked) return dcBlock(s, w);
    return w;
}

#define TABLE_EVAL(fn, N, clip, dc) \
    template __m128 TableEval<fn, N, clip, dc>(QuadWaveshaperState*, __m128, __m128);
TABLE_EVAL(FuzzTable<1>, 1024, CLIP, true)
TABLE_EVAL(FuzzTable<1>, 1024, TANH, true)
TABLE_EVAL(FuzzTable<3>, 1024, CLIP, true)
TABLE_EVAL(FuzzCtrTable, 2048, TANH, true)
TABLE_EVAL(FuzzEdgeTable, 2048, TANH, true)
TABLE_EVAL(SinPlusX, 1024, CLIP, false)
TABLE_EVAL(SinNXPlusXBound<2>, 2048, CLIP, false)
TABLE_EVAL(SinNXPlusXBound<3>, 2048, CLIP, false)
TABLE_EVAL(SinNXPlusXBound<7>, 2048, CLIP, false)
TABLE_EVAL(SinNXPlusXBound<10>, 2048, CLIP, false)
TABLE_EVAL(SinNX<2>, 2048, CLIP, false)
TABLE_EVAL(SinNX<7>, 2048, CLIP, false)
TABLE_EVAL(SinNX<10>, 2048, CLIP, false)
TABLE_EVAL(SinNXBound<2>, 2048, CLIP, false)
TABLE_EVAL(SinNXBound<7>, 2048, CLIP, false)
TABLE_EVAL(SinNXBound<10>, 2048, CLIP, false)
#undef TABLE_EVAL

namespace detail {
void buildFolderTables();

void buildShapeTables() {
    sharedFuzzTables();
    table<FuzzTable<3>, 1024, CLIP, true>();
    table<FuzzCtrTable, 2048, TANH, true>();
    table<FuzzEdgeTable, 2048, TANH, true>();
    table<SinPlusX, 1024, CLIP, false>();
    table<SinNXPlusXBound<2>, 2048, CLIP, false>();
    table<SinNXPlusXBound<3>, 2048, CLIP, false>();
    table<SinNXPlusXBound<7>, 2048, CLIP, false>();
    table<SinNXPlusXBound<10>, 2048, CLIP, false>();
    table<SinNX<2>, 2048, CLIP, false>();
    table<SinNX<7>, 2048, CLIP, false>();
    table<SinNX<10>, 2048, CLIP, false>();
    table<SinNXBound<2>, 2048, CLIP, false>();
    table<SinNXBound<7>, 2048, CLIP, false>();
    table<SinNXBound<10>, 2048, CLIP, false>();
}
}  // namespace detail

void buildKernelTables() {
    detail::buildFolderTables();
    detail::buildShapeTables();
}

}  // namespace vlk::waveshapers
