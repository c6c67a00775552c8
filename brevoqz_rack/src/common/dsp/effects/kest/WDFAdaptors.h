#pragma once
// The polarity inverter and the two-port parallel and series adaptors. Each is a template over its
// port types and owns its children: the shape of a whole tree is the type of its top adaptor, and
// calls through a port of a final element type resolve at compile time.

#include <memory>
#include <type_traits>

#include "dsp/effects/kest/WDFNode.h"

namespace kestdsp::WDF_SSE {

namespace detail {
/** Replaces the pointer's object by a default-built T; the part of a subtree that needs no values. */
template <typename T>
requires std::is_default_constructible_v<T>
void default_construct(std::unique_ptr<T>& port) {
    port = std::make_unique<T>();
}

template <typename T>
void default_construct_if_possible(std::unique_ptr<T>& port) {
    if constexpr (std::is_default_constructible_v<T>) default_construct(port);
}
}  // namespace detail

template <typename Port>
class PolarityInverterT final : public WDFNode {
  public:
    PolarityInverterT() : WDFNode("Polarity Inverter") { detail::default_construct_if_possible(port1); }

    /** Connects the child to this inverter and computes the impedance. */
    void connect() {
        port1->next = this;
        calcImpedance();
    }
    void calcImpedance() override {
        R = port1->R;
        G = reciprocal(R);
    }
    void incident(Lanes x) override {
        a = x;
        port1->incident(_mm_sub_ps(_mm_setzero_ps(), x));
    }
    Lanes reflected() override {
        b = _mm_sub_ps(_mm_setzero_ps(), port1->reflected());
        return b;
    }

    std::unique_ptr<Port> port1;
};

template <typename Port1, typename Port2>
class WDFParallelT final : public WDFNode {
  public:
    WDFParallelT() : WDFNode("Parallel") {
        detail::default_construct_if_possible(port1);
        detail::default_construct_if_possible(port2);
    }

    /** Connects both children to this adaptor and computes the impedance and coefficients. */
    void connect() {
        port1->next = this;
        port2->next = this;
        calcImpedance();
    }
    void calcImpedance() override {
        G = _mm_add_ps(port1->G, port2->G);
        R = reciprocal(G);
        port1Reflect = ratio(port1->G, G);
        port2Reflect = ratio(port2->G, G);
    }
    Lanes reflected() override {
        const Lanes b1 = port1->reflected();
        const Lanes b2 = port2->reflected();
        b = _mm_add_ps(_mm_mul_ps(port1Reflect, b1), _mm_mul_ps(port2Reflect, b2));
        return b;
    }
    void incident(Lanes x) override {
        const Lanes difference = _mm_sub_ps(port2->b, port1->b);
        port1->incident(_mm_add_ps(x, _mm_mul_ps(port2Reflect, difference)));
        port2->incident(_mm_sub_ps(x, _mm_mul_ps(port1Reflect, difference)));
        a = x;
    }

    std::unique_ptr<Port1> port1;
    std::unique_ptr<Port2> port2;
    Lanes port1Reflect{};
    Lanes port2Reflect{};
};

template <typename Port1, typename Port2>
class WDFSeriesT final : public WDFNode {
  public:
    WDFSeriesT() : WDFNode("Series") {
        detail::default_construct_if_possible(port1);
        detail::default_construct_if_possible(port2);
    }

    /** Connects both children to this adaptor and computes the impedance and coefficients. */
    void connect() {
        port1->next = this;
        port2->next = this;
        calcImpedance();
    }
    void calcImpedance() override {
        R = _mm_add_ps(port1->R, port2->R);
        G = reciprocal(R);
        port1Reflect = ratio(port1->R, R);
        port2Reflect = ratio(port2->R, R);
    }
    Lanes reflected() override {
        const Lanes b1 = port1->reflected();
        const Lanes b2 = port2->reflected();
        b = _mm_sub_ps(_mm_setzero_ps(), _mm_add_ps(b1, b2));
        return b;
    }
    void incident(Lanes x) override {
        const Lanes b1 = port1->b;
        const Lanes b2 = port2->b;
        const Lanes sum = _mm_add_ps(_mm_add_ps(x, b1), b2);
        port1->incident(_mm_sub_ps(b1, _mm_mul_ps(port1Reflect, sum)));
        port2->incident(_mm_sub_ps(b2, _mm_mul_ps(port2Reflect, sum)));
        a = x;
    }

    std::unique_ptr<Port1> port1;
    std::unique_ptr<Port2> port2;
    Lanes port1Reflect{};
    Lanes port2Reflect{};
};

}  // namespace kestdsp::WDF_SSE
