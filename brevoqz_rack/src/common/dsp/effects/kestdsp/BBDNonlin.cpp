#include "dsp/effects/kestdsp/BBDNonlin.h"

#include <cmath>

#include "basic_blocks/NonlinLUT.h"
#include "dsp/effects/kestdsp/BBDFusedMultiplyAdd.h"

using namespace kestdsp::WDF_SSE;

namespace {
constexpr float kOmegaLow = -3.6843037605285645f;  // below: omega is 0
constexpr float kOmegaHigh = 1.9729673862457275f;  // above: omega is X

constexpr float kR1 = 2700.f;
constexpr float kC1 = 1.6e-12f;
constexpr float kC2 = 1.7e-12f;
constexpr float kC3 = 3.3e-13f;
constexpr float kCapacitorAlpha = 0.4f;

template <typename F>
Lanes perLane(Lanes x, F f) {
    alignas(16) float v[4];
    _mm_store_ps(v, x);
    for (float& e : v) e = f(e);
    return _mm_load_ps(v);
}
}  // namespace

float FastDiode::wrightOmega(float X) {
    if (X < kOmegaLow) return 0.f;
    if (X > kOmegaHigh) return X;
    // Fused on purpose: one rounding per step on both targets.
    using kestdsp::bbd::fusedMultiplyAdd;
    float y = fusedMultiplyAdd(X, 0.009451797232031822f, 0.11264464259147644f);
    y = fusedMultiplyAdd(X, y, 0.4451353847980499f);
    return fusedMultiplyAdd(X, y, 0.5836596488952637f);
}

Lanes FastDiode::reflected() {
    const Lanes X = _mm_add_ps(logTerm, _mm_mul_ps(_mm_add_ps(a, RIs), oneOverVt));
    // The diode mostly sits past one end of the cubic's span, where omega is 0 or X: those four lanes
    // take no calls. A lane inside it (or NaN) sends all four through the cubic, one at a time.
    const Lanes low = _mm_cmplt_ps(X, _mm_set1_ps(kOmegaLow));
    const Lanes high = _mm_cmpgt_ps(X, _mm_set1_ps(kOmegaHigh));
    const Lanes omega =
        _mm_movemask_ps(_mm_or_ps(low, high)) == 0xf ? _mm_and_ps(high, X) : perLane(X, wrightOmega);
    const Lanes two = _mm_set1_ps(2.f);
    b = _mm_sub_ps(_mm_add_ps(a, _mm_mul_ps(two, RIs)), _mm_mul_ps(_mm_mul_ps(two, Vt), omega));
    return b;
}

void FastDiode::connectTo(WDFNode* topAdaptor) {
    RIs = _mm_mul_ps(topAdaptor->R, Is);
    logTerm = perLane(_mm_mul_ps(RIs, oneOverVt), [](float v) { return std::log(v); });
    next = topAdaptor;
}

// The top adaptor's default construction builds everything that needs no values: the parallel
// adaptor under it with the inverter, the voltage source, the inner adaptors and the current source.
BBDNonlin::BBDNonlin() = default;

void BBDNonlin::reset(float sampleRate) {
    P1& p1 = *top.port2;
    P2& p2 = *p1.port2;
    S2& s2 = *p2.port2;
    P3& p3 = *s2.port2;

    reuseOrMake(top.port1, kR1);
    inputSource = reuseOrMake(p1.port1->port1);
    reuseOrMake(p2.port1, kC1, sampleRate, kCapacitorAlpha);
    reuseOrMake(s2.port1, kC2, sampleRate, kCapacitorAlpha);
    outputCapacitor = reuseOrMake(p3.port1, kC3, sampleRate, kCapacitorAlpha);
    currentSource = reuseOrMake(p3.port2);

    // Children before parents: each adaptor reads its children's impedances.
    p3.connect();
    s2.connect();
    p2.connect();
    p1.port1->connect();
    p1.connect();
    top.connect();
    diode.connectTo(&top);
    state = _mm_setzero_ps();
}

Lanes BBDNonlin::tableCurrent(Lanes v) {
    const NonlinLUT& lut = bbdNonlinLUT;
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.f);
    // x - x is 0 for finite x only: infinite and NaN lanes become 0, which draws no current.
    const __m128 x = _mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(v, v), zero), v);
    const __m128 last = _mm_set1_ps(static_cast<float>(lut.table.size() - 1));
    const __m128 position = zazivi::simd::clamp(
        _mm_mul_ps(_mm_sub_ps(x, _mm_set1_ps(lut.lo)), _mm_set1_ps(lut.scale)), zero, last);
    alignas(16) int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), zazivi::simd::truncateToInt(position));
    const float* t = lut.table.data();
    const __m128 entry = _mm_setr_ps(t[index[0]], t[index[1]], t[index[2]], t[index[3]]);
    const __m128 sign =
        _mm_sub_ps(_mm_and_ps(_mm_cmpgt_ps(x, zero), one), _mm_and_ps(_mm_cmplt_ps(x, zero), one));
    return _mm_mul_ps(sign, entry);
}

Lanes BBDNonlin::processSample(Lanes x) {
    inputSource->Vs = x;
    const Lanes v = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.1f), x), _mm_mul_ps(_mm_set1_ps(0.001f), state));
    currentSource->Is = tableCurrent(v);

    diode.incident(top.reflected());
    top.incident(diode.reflected());

    const Lanes V = outputCapacitor->voltage();
    state = V;
    const Lanes d = _mm_set1_ps(drive);
    const Lanes dry = _mm_set1_ps(1.f - drive);
    return _mm_add_ps(_mm_mul_ps(d, V), _mm_mul_ps(dry, x));
}
