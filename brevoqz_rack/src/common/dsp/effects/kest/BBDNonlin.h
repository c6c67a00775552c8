#pragma once
// The nonlinearity of a bucket-brigade device's output stage, four independent lanes: a voltage
// source following the input, three small capacitors, a series resistor, a current source whose
// current follows a compressive power law (from the shared table) of the input and the last output,
// and a diode at the root. The output is the smallest capacitor's voltage, blended with the input
// by the drive.

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "basic_blocks/NonlinLUT.h"
#include "dsp/effects/kest/WDFAdaptors.h"
#include "dsp/effects/kest/WDFLeaves.h"

/** The circuit's root: a diode, solved in closed form with a cubic Wright-omega approximation. */
class FastDiode final : public kestdsp::WDF_SSE::WDFNode {
  public:
    using Lanes = kestdsp::WDF_SSE::Lanes;

    FastDiode() : WDFNode("Diode") {}

    void calcImpedance() override {}
    void incident(Lanes x) override { a = x; }
    // Inlined into the circuit's sample step (below): it runs every sample.
    [[gnu::always_inline]] Lanes reflected() override {
        const Lanes X = _mm_add_ps(logTerm, _mm_mul_ps(_mm_add_ps(a, RIs), oneOverVt));
        // The diode mostly sits past one end of the cubic's span, where omega is 0 or X: those four
        // lanes take no calls. A lane inside it (or NaN) sends all four through the cubic, one at a time.
        const Lanes low = _mm_cmplt_ps(X, _mm_set1_ps(omegaLow));
        const Lanes high = _mm_cmpgt_ps(X, _mm_set1_ps(omegaHigh));
        const Lanes omega =
            _mm_movemask_ps(_mm_or_ps(low, high)) == 0xf ? _mm_and_ps(high, X) : wrightOmegaLanes(X);
        const Lanes two = _mm_set1_ps(2.f);
        b = _mm_sub_ps(_mm_add_ps(a, _mm_mul_ps(two, RIs)), _mm_mul_ps(_mm_mul_ps(two, Vt), omega));
        return b;
    }

    /** Takes the port resistance of the adaptor below, to which the diode is connected. */
    void connectTo(kestdsp::WDF_SSE::WDFNode* top);

    /** Per lane: the approximate solution w of w + ln w = X. */
    static float wrightOmega(float X);

    static constexpr float omegaLow = -3.6843037605285645f;  // below: omega is 0
    static constexpr float omegaHigh = 1.9729673862457275f;  // above: omega is X

    Lanes Is = _mm_set1_ps(1.0e-10f);  // saturation current
    Lanes Vt = _mm_set1_ps(0.02585f);  // thermal voltage
    Lanes oneOverVt = _mm_set1_ps(38.684719f);
    Lanes logTerm = _mm_setzero_ps();  // ln(R Is / Vt)
    Lanes RIs = _mm_setzero_ps();      // R Is

  private:
    /** wrightOmega on each lane. */
    static Lanes wrightOmegaLanes(Lanes X);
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

    /** One four-lane sample through the circuit; inlined into its caller, as it runs every sample. */
    [[gnu::always_inline]] Lanes processSample(Lanes x) {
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

    /** The current source's current for a control value v, per lane (0 for infinite or NaN v). */
    [[gnu::always_inline]] static Lanes tableCurrent(Lanes v) {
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

    FastDiode diode;
    kestdsp::WDF_SSE::ResistiveVoltageSource* inputSource{nullptr};
    kestdsp::WDF_SSE::ResistiveCurrentSource* currentSource{nullptr};
    kestdsp::WDF_SSE::Capacitor* outputCapacitor{nullptr};
    S1 top;
    Lanes state = _mm_setzero_ps();  // the output capacitor's voltage one sample ago
    float drive{1.f};                // 1: circuit output only; 0: the input unchanged
};
