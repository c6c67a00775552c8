#pragma once
// Knob values and four modulation inputs turned into one value per parameter and channel:
//   value(p, c) = knob(p) + sum over connected inputs m of depth(p, m) * 0.1 * voltage(m, c),
//   depth(p, m) = range(p) * depth parameter (p, m)  (so 10 V at depth 1 moves the whole range).
// Routing and depths are refreshed per block (setupMatrix), values per block or per sample
// (updateValues). Nothing is clamped. Audio thread only, no allocation. The panel reads only what
// each update publishes with relaxed atomic stores (shownValue, shownAmount): one word each, never
// torn, at most one update old.
//
// What Module must offer: params, paramQuantities (min and max of parameters 0..nParams-1),
// inputs, modulationChannelCount() and depthParamId(p, m).
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>

#include <zazivi/simd.hpp>

namespace vlk::brevoqz_rack::modules {

/** A modulation input's voltage times 0.1, the product formed in double as the stored numbers expect. */
inline float scaledModulationVoltage(float voltage) {
    return static_cast<float>(static_cast<double>(voltage) * 0.1);
}

/** The bits of a module's depth knobs as last read, to tell whether any moved since: every knob is
 *  compared without a branch per knob, as nearly every block finds them all as they were. */
template <int nParams, int nModInputs = 4>
class DepthKnobBits {
  public:
    /** Whether any knob(p, i) differs in its bits from the record (always before the first call);
     *  the record then takes them. */
    template <typename Knob>
    bool moved(const Knob& knob) {
        uint32_t differ = known ? 0u : 1u;
        // One straight run: the loops' own counting cost as much as the comparisons.
#pragma GCC unroll 64
        for (int p = 0; p < nParams; ++p)
#pragma GCC unroll 4
            for (int i = 0; i < nModInputs; ++i) differ |= std::bit_cast<uint32_t>(knob(p, i)) ^ bits[p][i];
        if (differ == 0) return false;
        known = true;
        for (int p = 0; p < nParams; ++p)
            for (int i = 0; i < nModInputs; ++i) bits[p][i] = std::bit_cast<uint32_t>(knob(p, i));
        return true;
    }
    /** Knob (p, i) as recorded. */
    float value(int p, int i) const {
        return std::bit_cast<float>(bits[p][i]);
    }

  private:
    bool known = false;
    uint32_t bits[nParams][nModInputs]{};
};

/** One channel's modulation of one parameter: each input's depth times its scaled voltage, summed in
 *  input order. */
template <int nModInputs>
float modulationSum(const float (&depths)[nModInputs], const float (&scaled)[nModInputs]) {
    float mod = 0.f;
    for (int i = 0; i < nModInputs; ++i) mod = mod + depths[i] * scaled[i];
    return mod;
}

/** Whether the module's panel reads each channel's amount (shownAmount). One that shows only
 *  shownValue says `static constexpr bool modulationAmountsShown = false;`, and the audio thread
 *  then does not publish them. */
template <class Module>
constexpr bool modulationAmountsShown() {
    if constexpr (requires { Module::modulationAmountsShown; })
        return Module::modulationAmountsShown;
    else
        return true;
}

template <class Module, int nParams, int firstParam, int nModInputs, int firstModInput>
class ModulationAssistant {
    static_assert(nModInputs == 4, "the depth sums and the four-lane vectors assume four inputs");
    static_assert(firstParam == 0, "modulated parameters are the module's ids 0..nParams-1");

  public:
    static constexpr int maxChannels = 16;
    static constexpr int groups = maxChannels / 4;

    alignas(16) float ranges[nParams];
    alignas(16) float inverseRanges[nParams];
    alignas(16) float depths[nParams][nModInputs];
    alignas(16) float values[nParams][maxChannels];
    alignas(16) float baseValues[nParams];
    alignas(16) float modAmounts[nParams][maxChannels];
    __m128 quadValues[nParams][groups];
    __m128 quadDepths[nParams][nModInputs];
    bool inputConnected[nModInputs];
    bool paramActive[nParams];
    bool inputBroadcast[nModInputs];
    int32_t channelCount = 1;
    bool anyInputConnected = false;

    // Written by the audio thread only (publish); the panel reads them through the two below.
    std::atomic<float> displayValues[nParams]{};
    std::atomic<float> displayAmounts[nParams][maxChannels]{};

    /** Panel side: channel 0's modulation of parameter p as a fraction of its range. */
    float shownValue(int p) const { return displayValues[p].load(std::memory_order_relaxed); }
    /** Panel side: channel c's modulation of parameter p in the parameter's own units (0 where
     *  the module does not show amounts). */
    float shownAmount(int p, int c) const { return displayAmounts[p][c].load(std::memory_order_relaxed); }

    void initialize(Module* m) {
        for (int p = 0; p < nParams; ++p) {
            auto* q = m->paramQuantities[firstParam + p];
            ranges[p] = q->maxValue - q->minValue;
            inverseRanges[p] = 1.f / ranges[p];
        }
        matrixKnown = false;
        setupMatrix(m);
    }

    void setupMatrix(Module* m) {
        // The matrix is a function of the channel counts and the depth knobs alone (the ranges are
        // fixed at initialize): with all of them as the last setup found them, it stands as it is,
        // and so does a settled update made under it.
        if (sameMatrixInputs(m)) return;
        settled = false;
        channelCount = std::max(1, m->modulationChannelCount());
        anyInputConnected = false;
        for (int i = 0; i < nModInputs; ++i) {
            const int k = m->inputs[firstModInput + i].getChannels();
            inputConnected[i] = k != 0;
            if (k != 0) anyInputConnected = true;
            inputBroadcast[i] = k == 1 && channelCount > 1;
        }
        for (int p = 0; p < nParams; ++p) {
            float magnitude = 0.f;
            for (int i = 0; i < nModInputs; ++i) {
                depths[p][i] = ranges[p] * m->params[m->depthParamId(p, i)].getValue();
                quadDepths[p][i] = _mm_set1_ps(depths[p][i]);
                magnitude += std::fabs(depths[p][i]);
            }
            // Written so that a NaN sum counts as no modulation.
            paramActive[p] = anyInputConnected && magnitude > 1e-6f;
        }
    }

    void updateValues(Module* m) {
        if (channelCount == 1)
            updateOneChannel(m);
        else
            updateChannels(m);
    }

  private:
    // What the matrix was last set up from: the module's channel count, each input's channel count
    // and the bits of every depth knob.
    bool matrixKnown = false;
    int32_t matrixCount = 0;
    int32_t matrixInputChannels[nModInputs]{};
    DepthKnobBits<nParams, nModInputs> matrixDepthKnobs;

    /** Whether the setup would read what the last one read; if not, records what it reads now. */
    bool sameMatrixInputs(Module* m) {
        const int32_t count = m->modulationChannelCount();
        // Every reading is compared, without a branch per input: nearly every block finds them all
        // as they were.
        uint32_t differ = (matrixKnown ? 0u : 1u) | (count == matrixCount ? 0u : 1u);
        for (int i = 0; i < nModInputs; ++i)
            differ |= m->inputs[firstModInput + i].getChannels() == matrixInputChannels[i] ? 0u : 1u;
        const bool knobsMoved =
            matrixDepthKnobs.moved([m](int p, int i) { return m->params[m->depthParamId(p, i)].getValue(); });
        if (differ == 0 && !knobsMoved) return true;
        matrixKnown = true;
        matrixCount = count;
        for (int i = 0; i < nModInputs; ++i)
            matrixInputChannels[i] = m->inputs[firstModInput + i].getChannels();
        return false;
    }

    // The last one-channel update's scaled voltages; with them and every knob as it was, and the
    // matrix unchanged since, that update's results stand and nothing is written again.
    bool settled = false;
    float settledVoltages[nModInputs];

    static bool sameBits(float a, float b) {
        return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    }

    bool unchangedSinceSettled(Module* m, const float (&v)[nModInputs]) const {
        // The knobs' loop is unrolled: a one-channel module asks this every sample.
        if (!settled) return false;
        for (int i = 0; i < nModInputs; ++i)
            if (!sameBits(v[i], settledVoltages[i])) return false;
#pragma GCC unroll 16
        for (int p = 0; p < nParams; ++p)
            if (!sameBits(m->params[firstParam + p].getValue(), baseValues[p])) return false;
        return true;
    }

    void updateOneChannel(Module* m) {
        float v[nModInputs];
        for (int i = 0; i < nModInputs; ++i) {
            const float connected = inputConnected[i] ? 1.f : 0.f;
            v[i] = scaledModulationVoltage(connected * m->inputs[firstModInput + i].getVoltage(0));
        }
        if (unchangedSinceSettled(m, v)) return;
        settled = true;
        for (int i = 0; i < nModInputs; ++i) settledVoltages[i] = v[i];
#pragma GCC unroll 16
        // The values first and the panel's atomic stores after them, each loop unrolled: with the
        // stores among the sums the compiler neither unrolled the loop nor kept the knobs' address
        // in a register, and a one-channel module runs this every sample.
        for (int p = 0; p < nParams; ++p) {
            float mod = 0.f;
            if (paramActive[p]) mod = modulationSum(depths[p], v);
            const float base = m->params[firstParam + p].getValue();
            baseValues[p] = base;
            modAmounts[p][0] = mod;
            values[p][0] = base + mod;
            quadValues[p][0] = _mm_set1_ps(base + mod);
        }
#pragma GCC unroll 16
        for (int p = 0; p < nParams; ++p) publish(p, 0);
    }

    void updateChannels(Module* m) {
        settled = false;
        const int g = (channelCount - 1) / 4 + 1;
        __m128 in[nModInputs];
        for (int i = 0; i < nModInputs; ++i) {
            const auto& port = m->inputs[firstModInput + i];
            if (!inputConnected[i]) {
                in[i] = _mm_setzero_ps();
            } else if (inputBroadcast[i]) {
                in[i] = _mm_set1_ps(scaledModulationVoltage(port.getVoltage(0)));
            } else {
                // Lanes at or above the input's own channel count read 0 V, not whatever the port
                // still holds there from an earlier, wider cable.
                const __m128 volts = _mm_setr_ps(port.getVoltage(0), port.getVoltage(1), port.getVoltage(2),
                                                 port.getVoltage(3));
                in[i] = _mm_mul_ps(volts, _mm_set1_ps(0.1f));
            }
        }
        for (int p = 0; p < nParams; ++p) {
            const float base = m->params[firstParam + p].getValue();
            baseValues[p] = base;
            const __m128 base4 = _mm_set1_ps(base);
            if (!paramActive[p]) {
                for (int k = 0; k < g; ++k) {
                    _mm_store_ps(&modAmounts[p][4 * k], _mm_setzero_ps());
                    _mm_store_ps(&values[p][4 * k], base4);
                    quadValues[p][k] = base4;
                }
            } else {
                for (int k = 0; k < g; ++k) {
                    // Every group reads the port's four voltages: a port carries at most four.
                    __m128 acc = _mm_setzero_ps();
                    for (int i = 0; i < nModInputs; ++i)
                        if (inputConnected[i]) acc = _mm_add_ps(acc, _mm_mul_ps(quadDepths[p][i], in[i]));
                    const __m128 value = _mm_add_ps(base4, acc);
                    _mm_store_ps(&modAmounts[p][4 * k], acc);
                    _mm_store_ps(&values[p][4 * k], value);
                    quadValues[p][k] = value;
                }
            }
            publish(p, g);
        }
    }

    /** Channel 0's share of the range and the amounts of the first groupCount groups of four
     *  channels (none: channel 0's alone). */
    void publish(int p, int groupCount) {
        displayValues[p].store(inverseRanges[p] * modAmounts[p][0], std::memory_order_relaxed);
        if constexpr (!modulationAmountsShown<Module>()) return;
        if (groupCount == 0) displayAmounts[p][0].store(modAmounts[p][0], std::memory_order_relaxed);
        // Each group of four unrolled: the atomic stores keep the compiler from unrolling it itself.
        for (int k = 0; k < groupCount; ++k)
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j)
                displayAmounts[p][4 * k + j].store(modAmounts[p][4 * k + j], std::memory_order_relaxed);
    }
};

}  // namespace vlk::brevoqz_rack::modules
