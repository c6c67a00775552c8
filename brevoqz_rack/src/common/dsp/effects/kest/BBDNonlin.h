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
#include "dsp/effects/kest/BBDLaneBits.h"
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
            kestdsp::bbd::allLanesSet(_mm_or_ps(low, high)) ? _mm_and_ps(high, X) : wrightOmegaLanes(X);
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

    /**
     * One four-lane sample through the circuit; inlined into its caller, as it runs every sample.
     * The pass is the tree's own reflected waves from the leaves up, the diode, and the incident
     * waves from the root down, each wave the same operations in the same order, worked out here in
     * one piece from the constants gathered at reset: through the tree every vector store sent the
     * walk back to memory for the next node. Only what a later sample reads is written back: the
     * capacitors' waves and memories, the diode's waves and the sources' inputs. The adaptors' and
     * the other leaves' own waves are not kept, as nothing reads them past the pass that made them.
     */
    [[gnu::always_inline]] Lanes processSample(Lanes x) {
        using kestdsp::WDF_SSE::Capacitor;
        const Lanes zero = _mm_setzero_ps();
        inputSource->Vs = x;
        const Lanes v = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.1f), x), _mm_mul_ps(_mm_set1_ps(0.001f), state));
        const Lanes current = tableCurrent(v);
        currentSource->Is = current;

        const Pass& k = pass;
        Capacitor& c1 = *firstCapacitor;
        Capacitor& c2 = *secondCapacitor;
        Capacitor& c3 = *outputCapacitor;
        // Reflected waves, leaves first.
        const Lanes c1b = _mm_add_ps(_mm_mul_ps(k.c1b, c1.b), _mm_mul_ps(k.c1a, c1.z));
        const Lanes c2b = _mm_add_ps(_mm_mul_ps(k.c2b, c2.b), _mm_mul_ps(k.c2a, c2.z));
        const Lanes c3b = _mm_add_ps(_mm_mul_ps(k.c3b, c3.b), _mm_mul_ps(k.c3a, c3.z));
        const Lanes sourceB = _mm_mul_ps(k.twiceCurrentR, current);
        const Lanes p3b = _mm_add_ps(_mm_mul_ps(k.p3r1, c3b), _mm_mul_ps(k.p3r2, sourceB));
        const Lanes s2b = _mm_sub_ps(zero, _mm_add_ps(c2b, p3b));
        const Lanes p2b = _mm_add_ps(_mm_mul_ps(k.p2r1, c1b), _mm_mul_ps(k.p2r2, s2b));
        const Lanes inverterB = _mm_sub_ps(zero, x);  // the voltage source reflects its Vs
        const Lanes p1b = _mm_add_ps(_mm_mul_ps(k.p1r1, inverterB), _mm_mul_ps(k.p1r2, p2b));
        const Lanes topB = _mm_sub_ps(zero, _mm_add_ps(zero, p1b));  // the resistor reflects 0

        diode.incident(topB);
        const Lanes rootWave = diode.reflected();

        // Incident waves, root first.
        const Lanes topSum = _mm_add_ps(_mm_add_ps(rootWave, zero), p1b);
        const Lanes p1In = _mm_sub_ps(p1b, _mm_mul_ps(k.s1r2, topSum));
        const Lanes p1Difference = _mm_sub_ps(p2b, inverterB);
        const Lanes p2In = _mm_sub_ps(p1In, _mm_mul_ps(k.p1r1, p1Difference));
        const Lanes p2Difference = _mm_sub_ps(s2b, c1b);
        const Lanes c1In = _mm_add_ps(p2In, _mm_mul_ps(k.p2r2, p2Difference));
        const Lanes s2In = _mm_sub_ps(p2In, _mm_mul_ps(k.p2r1, p2Difference));
        const Lanes s2Sum = _mm_add_ps(_mm_add_ps(s2In, c2b), p3b);
        const Lanes c2In = _mm_sub_ps(c2b, _mm_mul_ps(k.s2r1, s2Sum));
        const Lanes p3In = _mm_sub_ps(p3b, _mm_mul_ps(k.s2r2, s2Sum));
        const Lanes p3Difference = _mm_sub_ps(sourceB, c3b);
        const Lanes c3In = _mm_add_ps(p3In, _mm_mul_ps(k.p3r2, p3Difference));

        c1.b = c1b;
        c1.a = c1.z = c1In;
        c2.b = c2b;
        c2.a = c2.z = c2In;
        c3.b = c3b;
        c3.a = c3.z = c3In;

        const Lanes V = _mm_mul_ps(_mm_add_ps(c3In, c3b), _mm_set1_ps(0.5f));  // c3's voltage()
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
    kestdsp::WDF_SSE::Capacitor* firstCapacitor{nullptr};   // the parallel one under the input
    kestdsp::WDF_SSE::Capacitor* secondCapacitor{nullptr};  // the series one
    S1 top;
    Lanes state = _mm_setzero_ps();  // the output capacitor's voltage one sample ago
    float drive{1.f};                // 1: circuit output only; 0: the input unchanged

  private:
    /** The tree's coefficients, which reset fixes: adaptor n's reflection coefficients of its
     * ports 1 and 2 (s1 the top, p1, p2, s2, p3 down the tree), the capacitors' wave weights and the
     * current source's 2 R. */
    struct Pass {
        Lanes s1r2, p1r1, p1r2, p2r1, p2r2, s2r1, s2r2, p3r1, p3r2;
        Lanes c1b, c1a, c2b, c2a, c3b, c3a;
        Lanes twiceCurrentR;
    };
    Pass pass{};
};
