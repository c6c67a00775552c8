#pragma once
// Vocoder (effect type 10): the engine's audio input (the FX module's sideband) is split into up to
// 20 bands; each band's envelope sets the level of the same band of the effect's own input, the
// carrier, and the carrier bands are summed. Bands run four at a time, one per vector lane.

#include <cmath>

#include <zazivi/simd.hpp>

#include "dsp/effects/SlotTableEffect.h"
#include "effects/BlockRamp.h"

/** Four band-passes side by side, one per lane: two state-variable stages in series. */
struct VectorizedSVFilter {
    __m128 low1, band1, low2, band2;
    __m128 freq1, freq2, damping;

    VectorizedSVFilter();
    /** Centre frequencies f (normalised to the sample rate), quality Q and the stages' spread b. */
    void SetCoeff(const float f[4], float Q, float spread);
    void CopyCoeff(const VectorizedSVFilter& other);

    /** One sample of every lane; the second stage's band-pass output. */
    __m128 step(__m128 x) {
        low1 = _mm_add_ps(low1, _mm_mul_ps(freq1, band1));
        const __m128 h1 = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(x, damping), low1), _mm_mul_ps(damping, band1));
        band1 = _mm_add_ps(band1, _mm_mul_ps(freq1, h1));
        low2 = _mm_add_ps(low2, _mm_mul_ps(freq2, band2));
        const __m128 h2 =
            _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(band1, damping), low2), _mm_mul_ps(damping, band2));
        band2 = _mm_add_ps(band2, _mm_mul_ps(freq2, h2));
        return band2;
    }
};

class VocoderEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_vocoder, "Vocoder", "Vocoder"};
    enum Param {
        Gain = 0,
        Gate = 1,
        EnvFollow = 2,
        Quality = 3,
        Bands = 5,
        MinFrequency = 6,
        MaxFrequency = 7,
        Input = 8,
        Range = 9,
        Center = 10,
        Mix = 11,
    };
    static constexpr int max_filters = 5;  // 20 bands

    VocoderEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "vocoder"; }
    int get_ringout_decay() override { return 500; }
    void init() override { setvars(true); }
    void restartAfterNonFinite() override;
    void suspend() override { init(); }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;
    void process(float* dataL, float* dataR) override;

    /** Band coefficients from the current values (the flag is not used). */
    void setvars(bool init);

    VectorizedSVFilter carrier_left[max_filters], carrier_right[max_filters];
    VectorizedSVFilter modulator_left[max_filters], modulator_right[max_filters];
    __m128 envelope_left[max_filters]{}, envelope_right[max_filters]{};
    vlk::effects::core::BlockRamp gain_ramp_left, gain_ramp_right;
    int input_mode{0};
    float mix_value{0.f};
    int block_counter{0};
    int band_count{20};
    // The band frequencies of the last set-up, normalised to the sample rate.
    float carrier_frequency[4 * max_filters]{};
    float modulator_frequency[4 * max_filters]{};
    // The envelope rate of the last "Env Follow" value, its power taken only when the value moves.
    float envelope_speed{NAN}, envelope_rate{0.f};

    /** Per lane the square root of an envelope by the reciprocal of its reciprocal-square-root
     *  estimate, refined once; 0 below the smallest normal float. */
    static __m128 band_gain(__m128 envelope);

  private:
    /** Whether the right carrier's bands would compute what the left's do: the same samples and
     *  bands with the same bits (a mono carrier, whose right side the FX module fills with the
     *  left). */
    bool rightCarrierFollowsLeft(const float* dataL, const float* dataR, int filters) const;
    /** One modulator (input modes 0 to 2) through the bands into both carriers; with MonoCarrier
     *  (see rightCarrierFollowsLeft) only the left carrier's bands run and the right takes them. */
    template <bool MonoCarrier>
    void vocodeOneModulator(float* dataL, float* dataR, const float* m, int filters, __m128 rate, __m128 gate,
                            float dry, float wet);
    /** The slot's value, NaN as its knob's lowest. */
    float valueOrLowest(int slot) const;
};
