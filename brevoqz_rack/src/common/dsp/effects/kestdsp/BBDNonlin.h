#pragma once
// The nonlinearity of a bucket-brigade device's output stage, four independent lanes: a voltage
// source following the input, three small capacitors, a series resistor, a current source whose
// current follows a compressive power law (from the shared table) of the input and the last output,
// and a diode at the root. The output is the smallest capacitor's voltage, blended with the input
// by the drive.

#include <memory>
#include <new>
#include <utility>

#include "dsp/effects/kestdsp/WDFAdaptors.h"
#include "dsp/effects/kestdsp/WDFLeaves.h"

/** The circuit's root: a diode, solved in closed form with a cubic Wright-omega approximation. */
class FastDiode final : public kestdsp::WDF_SSE::WDFNode {
  public:
    using Lanes = kestdsp::WDF_SSE::Lanes;

    FastDiode() : WDFNode("Diode") {}

    void calcImpedance() override {}
    void incident(Lanes x) override { a = x; }
    Lanes reflected() override;

    /** Takes the port resistance of the adaptor below, to which the diode is connected. */
    void connectTo(kestdsp::WDF_SSE::WDFNode* top);

    /** Per lane: the approximate solution w of w + ln w = X. */
    static float wrightOmega(float X);

    Lanes Is = _mm_set1_ps(1.0e-10f);  // saturation current
    Lanes Vt = _mm_set1_ps(0.02585f);  // thermal voltage
    Lanes oneOverVt = _mm_set1_ps(38.684719f);
    Lanes logTerm = _mm_setzero_ps();  // ln(R Is / Vt)
    Lanes RIs = _mm_setzero_ps();      // R Is
};

/** Destroys what the pointer holds and builds a new T in the same storage; allocates only when empty. */
template <typename T, typename... Args>
T* reuseOrMake(std::unique_ptr<T>& holder, Args&&... args) {
    if (holder) {
        T* storage = holder.get();
        storage->~T();
        ::new (static_cast<void*>(storage)) T(std::forward<Args>(args)...);
    } else {
        holder = std::make_unique<T>(std::forward<Args>(args)...);
    }
    return holder.get();
}

class BBDNonlin {
  public:
    using Lanes = kestdsp::WDF_SSE::Lanes;
    using P3 =
        kestdsp::WDF_SSE::WDFParallelT<kestdsp::WDF_SSE::Capacitor, kestdsp::WDF_SSE::ResistiveCurrentSource>;
    using S2 = kestdsp::WDF_SSE::WDFSeriesT<kestdsp::WDF_SSE::Capacitor, P3>;
    using P2 = kestdsp::WDF_SSE::WDFParallelT<kestdsp::WDF_SSE::Capacitor, S2>;
    using Inverter = kestdsp::WDF_SSE::PolarityInverterT<kestdsp::WDF_SSE::ResistiveVoltageSource>;
    using P1 = kestdsp::WDF_SSE::WDFParallelT<Inverter, P2>;
    using S1 = kestdsp::WDF_SSE::WDFSeriesT<kestdsp::WDF_SSE::Resistor, P1>;

    BBDNonlin();

    /** Builds the leaves for the sample rate (in place after the first call), connects the tree and
     * clears every memory. Runs before the first processSample. */
    void reset(float sampleRate);

    /** One four-lane sample through the circuit. */
    Lanes processSample(Lanes x);

    /** The current source's current for a control value v, per lane (0 for infinite or NaN v). */
    static Lanes tableCurrent(Lanes v);

    FastDiode diode;
    kestdsp::WDF_SSE::ResistiveVoltageSource* inputSource{nullptr};
    kestdsp::WDF_SSE::ResistiveCurrentSource* currentSource{nullptr};
    kestdsp::WDF_SSE::Capacitor* outputCapacitor{nullptr};
    S1 top;
    Lanes state = _mm_setzero_ps();  // the output capacitor's voltage one sample ago
    float drive{1.f};                // 1: circuit output only; 0: the input unchanged
};
