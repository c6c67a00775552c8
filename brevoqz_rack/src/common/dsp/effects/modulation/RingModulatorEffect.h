#pragma once
// The Ring Modulator: the stereo input times a carrier through a model of a four-diode ring
// modulator at twice the host rate. The carrier is a stack of up to 16 detuned voices of one Sine
// oscillator shape, spread across the stereo field, or the engine's audio input. A low and a high
// cut and a dry/wet mix follow at the host rate.

#include <cmath>
#include <cstdint>

#include <zazivi/simd.hpp>

#include "dsp/effects/EffectBiquad.h"
#include "dsp/effects/ShaperCutFilters.h"
#include "dsp/effects/SlotTableEffect.h"
#include "effects/BlockRamp.h"
#include "filters/HalfRateFilter.h"

class RingModulatorEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_ringmod, "Ring Modulator", "Ring Mod"};
    enum Param {
        Shape,
        Frequency,
        UnisonDetune,
        UnisonVoices,
        ForwardBias,
        LinearRegion,
        LowCut,
        HighCut,
        Mix
    };
    using Biquad = EffectBiquad;
    static constexpr int max_voices = 16;
    static constexpr int oversampled_block = 2 * block_size;

    RingModulatorEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "ringmodulator"; }
    void init() override { setvars(true); }
    void suspend() override { init(); }
    void init_ctrltypes() override;
    int get_ringout_decay() override { return ringout_decay; }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;
    void process(float* dataL, float* dataR) override;

    void setvars(bool initial);
    /** Phases, detune positions and stereo weights of n voices; every phase restarts. */
    void layOutVoices(int n);
    /** Output of the diode ring for carrier c and input x (both at the diode). */
    struct Diode {
        // The square's divisor 2 (linear - bias) is taken as its reciprocal: one division a block
        // instead of two a sample and voice, at most an ulp or so off the quotient. The line
        // starts at the square's value at the knee, worked out the same way.
        float bias, linear, inverseDenominator, linearStart;
        Diode(float forwardBias, float linearRegion);
        float conduct(float x) const {
            if (x < bias) return 0.f;
            if (x < linear) return (x - bias) * (x - bias) * inverseDenominator;
            return linearStart + (x - linear);
        }
        float ring(float carrier, float input) const {
            const float p = static_cast<float>(static_cast<double>(carrier) + 0.5 * input);
            const float m = static_cast<float>(static_cast<double>(carrier) - 0.5 * input);
            // With a bias of 0 or more a diode pair never conducts both ways at once, so one of each
            // pair is 0 and the sum is the same with half the work.
            if (bias >= 0.f) return conduct(std::fabs(p)) - conduct(std::fabs(m));
            return conduct(p) + conduct(-p) - conduct(m) - conduct(-m);
        }
    };
    /** Rational approximations of sin and cos on -pi..pi. */
    static float fastSin(float x);
    static float fastCos(float x);
    /** fastSin and fastCos of four lanes at once, bit for bit the scalar results. */
    static __m128 fastSin4(__m128 x);
    static __m128 fastCos4(__m128 x);
    /** The angles 2 pi (phase - 1/2) of n voices over one oversampled block, voice by voice
     * (angle[k * oversampled_block + i]); each voice's phase moves on by the block. */
    void carrierAngles(int n, const float* increment, float* angle);
    /** The Sine carriers of n voices over one oversampled block, laid out as the angles. */
    void sineCarriers(int n, const float* increment, int shape, float* carrier);
    /** The voice count of a Unison Voices value: 1..16. */
    static int voiceCount(int value) { return value < 1 ? 1 : value > max_voices ? max_voices : value; }

    int ringout_decay{-1};
    float voice_phase[max_voices]{};
    float voice_detune[max_voices]{};
    float voice_to_left[max_voices]{};
    float voice_to_right[max_voices]{};
    int laid_out_voices{-1};
    vlk::filters::HalfRate::HalfRateFilter downsampler{6, true};
    vlk::filters::HalfRate::HalfRateFilter upsampler{6, true};
    Biquad high_cut_filter, low_cut_filter;
    shapercuts::CutDesign high_cut_design, low_cut_design;
    vlk::effects::core::BlockRamp mix_ramp;

    /** Adds voice k's ring outputs, weighted to each side, to the two sums of every oversampled
     * sample: four samples at a time, each lane rounding as Diode::ring and the scalar sums do. */
    void addVoice(const Diode& diode, int k, const float* cL, const float* cR, const float* inL,
                  const float* inR, float* aL, float* aR) const;
    /** The same for inputs already tested by inputsRepresentable: a block's inputs serve every voice. */
    void addVoice(const Diode& diode, int k, const float* cL, const float* cR, const float* inL,
                  const float* inR, float* aL, float* aR, bool inputsExact) const;
    /** The voices' sum times the gain through the soft clip 1.5y - 0.5y^3, y not limited, over one
     * oversampled block. */
    static void softClip(const float* sum, float gain, float* out);
    /** Whether every input sample can form its diode voltages in float with the bits of double. */
    static bool inputsRepresentable(const float* inL, const float* inR);

    /** Per-voice phase increments (cycles per 2x-rate sample) of the Sine carrier. */
    void sineIncrements(int n, float* increment) const;

  private:
    /** What the Sine carrier's increments follow: the pitch and detune knobs, the voice count, the
     * detune's modes and the rate. Under the tuning in force they follow its tables too, so they
     * are kept only while pitch ignores it. */
    struct IncrementInputs {
        uint32_t frequency, detune;  // the knobs' bits
        int voices;
        bool absolute, extended;
        double oversampledRateInv;
        bool operator==(const IncrementInputs&) const = default;
    };
    /** The block's increments, recomputed only when their inputs move. */
    const float* blockIncrements(int n);
    IncrementInputs increment_inputs{};
    bool increments_kept{false};
    float kept_increment[max_voices]{};

    bool audioCarrier() const;
    void setCutCoefficients();
};
