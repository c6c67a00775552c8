#include "dsp/effects/kest/BBDNonlin.h"

#include <cmath>

#include "dsp/effects/kest/BBDFusedMultiplyAdd.h"

using namespace kestdsp::WDF_SSE;

namespace {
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
    if (X < omegaLow) return 0.f;
    if (X > omegaHigh) return X;
    // Fused on purpose: one rounding per step on both targets.
    using kestdsp::bbd::fusedMultiplyAdd;
    float y = fusedMultiplyAdd(X, 0.009451797232031822f, 0.11264464259147644f);
    y = fusedMultiplyAdd(X, y, 0.4451353847980499f);
    return fusedMultiplyAdd(X, y, 0.5836596488952637f);
}

Lanes FastDiode::wrightOmegaLanes(Lanes X) {
    return perLane(X, wrightOmega);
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
    firstCapacitor = reuseOrMake(p2.port1, kC1, sampleRate, kCapacitorAlpha);
    secondCapacitor = reuseOrMake(s2.port1, kC2, sampleRate, kCapacitorAlpha);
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

    pass = {top.port2Reflect,
            p1.port1Reflect,
            p1.port2Reflect,
            p2.port1Reflect,
            p2.port2Reflect,
            s2.port1Reflect,
            s2.port2Reflect,
            p3.port1Reflect,
            p3.port2Reflect,
            firstCapacitor->bCoefficient,
            firstCapacitor->aCoefficient,
            secondCapacitor->bCoefficient,
            secondCapacitor->aCoefficient,
            outputCapacitor->bCoefficient,
            outputCapacitor->aCoefficient,
            _mm_mul_ps(_mm_set1_ps(2.f), currentSource->R)};
}
