#pragma once
// The node base of the four-lane wave digital filter elements: every wave, impedance and coefficient
// holds one value per lane, so one tree computes four independent copies of a circuit.

#include <zazivi/simd.hpp>

namespace kestdsp::WDF_SSE {

using Lanes = __m128;

/** 1 / d: the estimate refined by one Newton-Raphson step, the same bits on both targets. */
inline Lanes reciprocal(Lanes d) {
    return zazivi::simd::rcpRefined(d);
}

/** numerator / d through the refined reciprocal. */
inline Lanes ratio(Lanes numerator, Lanes d) {
    return _mm_mul_ps(zazivi::simd::rcpRefined(d), numerator);
}

class WDF {
  public:
    virtual ~WDF() = default;
    /** Recomputes R, G (and an adaptor's coefficients) from the children, which are up to date. */
    virtual void calcImpedance() = 0;
    /** calcImpedance here, then in the node this one is connected to, up to the top. */
    virtual void propagateImpedance() = 0;
    /** Takes the wave arriving from above and passes the resulting waves down. */
    virtual void incident(Lanes x) = 0;
    /** Computes (children first), stores and returns the wave sent upward. */
    virtual Lanes reflected() = 0;
};

class WDFNode : public WDF {
  public:
    explicit WDFNode(const char* typeName) : type(typeName) {}

    void propagateImpedance() override {
        calcImpedance();
        if (next) next->propagateImpedance();
    }

    /** The voltage across the port after an incident pass. */
    Lanes voltage() const { return _mm_mul_ps(_mm_add_ps(a, b), _mm_set1_ps(0.5f)); }

    Lanes R{};                   // port resistance
    Lanes G{};                   // port admittance, 1 / R
    Lanes a = _mm_setzero_ps();  // incident wave
    Lanes b = _mm_setzero_ps();  // reflected wave
    const char* type;
    WDFNode* next{nullptr};  // the adaptor this node is connected to; never owning
};

}  // namespace kestdsp::WDF_SSE
