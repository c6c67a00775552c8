// The fuzz and sine-based shapes: the driven input clipped into [-1, 1] reads a table of a shaping
// function over that range; the fuzzes add fixed-seed noise to their tables and remove DC.
#include <cmath>
#include <cstdint>
#include <vector>

#include "QuadWaveshaperKernels.h"
#include "WaveshaperSteps.h"

namespace vlk::waveshapers {

using namespace steps;

namespace {

/** The minimal-standard Lehmer generator (48271, 2^31 - 1) and a uniform draw over [a, b). */
class FuzzNoise {
  public:
    FuzzNoise(float a, float b) : a(a), b(b) {}

    float draw() {
        state = static_cast<uint32_t>((static_cast<uint64_t>(state) * 48271u) % 2147483647u);
        float u = static_cast<float>(state - 1) * 4.656613e-10f;
        if (u >= 1.f) u = 0.99999994f;
        return std::fma(u, b - a, a);
    }

  private:
    static constexpr uint32_t kSeed = 2112;
    uint32_t state{kSeed};
    float a, b;
};

/** One generator per table function, shared by the instances that use the function. */
template <int id>
FuzzNoise& noise(float a, float b) {
    static FuzzNoise n(a, b);
    return n;
}

template <int S>
float fuzzTable(float x) {
    return (1.f - 0.1f * S) * x + noise<S>(-0.1f * S, 0.1f * S).draw();
}

float fuzzEdgeTable(float x) {
    const float d = noise<10>(-1.f, 1.f).draw();
    const float x4 = x * x * x * x;
    return static_cast<float>(0.85 * x + 0.15 * static_cast<double>(x4) * d);
}

float fuzzCtrTable(float x) {
    return x + noise<11>(-1.f, 1.f).draw() * std::exp(-20.f * x * x);
}

float sinPlusX(float x) {
    return static_cast<float>(x - std::sin(M_PI * x));
}

template <int n>
float sinNX(float x) {
    return static_cast<float>(std::sin(n * M_PI * x));
}

template <int n>
float sinNXBound(float x) {
    const float bound = 1.f - std::fabs(x);
    return static_cast<float>(bound * std::sin(n * M_PI * x));
}

template <int n>
float sinNXPlusXBound(float x) {
    const float bound = 1.f - std::fabs(x);
    return static_cast<float>(x + bound * std::sin(n * M_PI * x));
}

enum class PreClip { hard, soft };

struct Shape {
    float (*fn)(float);
    int N;
    PreClip clip;
    bool dcBlocked;
};

constexpr Shape shapeOf(WaveshaperType t) {
    switch (t) {
        case wst_fuzz:
            return {fuzzTable<1>, 1024, PreClip::hard, true};
        case wst_fuzzsoft:
            return {fuzzTable<1>, 1024, PreClip::soft, true};
        case wst_fuzzheavy:
            return {fuzzTable<3>, 1024, PreClip::hard, true};
        case wst_fuzzctr:
            return {fuzzCtrTable, 2048, PreClip::soft, true};
        case wst_fuzzsoftedge:
            return {fuzzEdgeTable, 2048, PreClip::soft, true};
        case wst_sinpx:
            return {sinPlusX, 1024, PreClip::hard, false};
        case wst_sin2xpb:
            return {sinNXPlusXBound<2>, 2048, PreClip::hard, false};
        case wst_sin3xpb:
            return {sinNXPlusXBound<3>, 2048, PreClip::hard, false};
        case wst_sin7xpb:
            return {sinNXPlusXBound<7>, 2048, PreClip::hard, false};
        case wst_sin10xpb:
            return {sinNXPlusXBound<10>, 2048, PreClip::hard, false};
        case wst_2cyc:
            return {sinNX<2>, 2048, PreClip::hard, false};
        case wst_7cyc:
            return {sinNX<7>, 2048, PreClip::hard, false};
        case wst_10cyc:
            return {sinNX<10>, 2048, PreClip::hard, false};
        case wst_2cycbound:
            return {sinNXBound<2>, 2048, PreClip::hard, false};
        case wst_7cycbound:
            return {sinNXBound<7>, 2048, PreClip::hard, false};
        default:
            return {sinNXBound<10>, 2048, PreClip::hard, false};
    }
}

/** Entry k holds fn(-1 + k 2/N), k = 0..N; built once, safe under concurrent first calls. */
template <WaveshaperType type>
const std::vector<float>& table() {
    static const std::vector<float> t = [] {
        constexpr Shape shape = shapeOf(type);
        std::vector<float> v(shape.N + 1);
        const float step = 2.f / static_cast<float>(shape.N);
        for (int k = 0; k <= shape.N; ++k) v[k] = shape.fn(std::fma(static_cast<float>(k), step, -1.f));
        return v;
    }();
    return t;
}

template <WaveshaperType... types>
void buildInOrder() {
    (table<types>(), ...);
}

}  // namespace

template <WaveshaperType type>
__m128 TableEval(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    constexpr Shape shape = shapeOf(type);
    const __m128 x = mul(in, drive);
    const __m128 v = shape.clip == PreClip::hard ? hardClip(x) : softClip(x);
    const __m128 w = pm1Lookup<shape.N>(table<type>().data(), v);
    if constexpr (shape.dcBlocked) return dcBlock(s, w);
    return w;
}

#define INSTANTIATE_TABLE_EVAL(t) template __m128 TableEval<t>(QuadWaveshaperState*, __m128, __m128);
INSTANTIATE_TABLE_EVAL(wst_fuzz)
INSTANTIATE_TABLE_EVAL(wst_fuzzsoft)
INSTANTIATE_TABLE_EVAL(wst_fuzzheavy)
INSTANTIATE_TABLE_EVAL(wst_fuzzctr)
INSTANTIATE_TABLE_EVAL(wst_fuzzsoftedge)
INSTANTIATE_TABLE_EVAL(wst_sinpx)
INSTANTIATE_TABLE_EVAL(wst_sin2xpb)
INSTANTIATE_TABLE_EVAL(wst_sin3xpb)
INSTANTIATE_TABLE_EVAL(wst_sin7xpb)
INSTANTIATE_TABLE_EVAL(wst_sin10xpb)
INSTANTIATE_TABLE_EVAL(wst_2cyc)
INSTANTIATE_TABLE_EVAL(wst_7cyc)
INSTANTIATE_TABLE_EVAL(wst_10cyc)
INSTANTIATE_TABLE_EVAL(wst_2cycbound)
INSTANTIATE_TABLE_EVAL(wst_7cycbound)
INSTANTIATE_TABLE_EVAL(wst_10cycbound)
#undef INSTANTIATE_TABLE_EVAL

namespace detail {
void buildFolderTables();

/** Types 24 and 25 share one generator: building in type order gives each the same noise every run. */
void buildShapeTables() {
    buildInOrder<wst_fuzz, wst_fuzzsoft, wst_fuzzheavy, wst_fuzzctr, wst_fuzzsoftedge, wst_sinpx, wst_sin2xpb,
                 wst_sin3xpb, wst_sin7xpb, wst_sin10xpb, wst_2cyc, wst_7cyc, wst_10cyc, wst_2cycbound,
                 wst_7cycbound, wst_10cycbound>();
}
}  // namespace detail

void buildKernelTables() {
    detail::buildFolderTables();
    detail::buildShapeTables();
}

}  // namespace vlk::waveshapers
