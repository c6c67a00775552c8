#pragma once
// Resonator (effect type 17): three parallel resonant two-pole bands (low-pass, band-pass, band-pass
// with the middle band inverted, or high-pass) at twice the sample rate, summed through a soft
// saturator and mixed with the dry signal.

#include <cstdint>

#include "BrevoStorage.h"
#include "basic_blocks/dsp/OnePoleSmoother.h"
#include "dsp/effects/SlotTableEffect.h"
#include "effects/BlockRamp.h"
#include "filters/FilterCoefficientMaker.h"
#include "filters/HalfRateFilter.h"
#include "filters/QuadFilterUnitState.h"

class ResonatorEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_resonator, "Resonator", "Resonator"};
    enum Param { Freq1, Res1, Gain1, Freq2, Res2, Gain2, Freq3, Res3, Gain3, Mode, Gain, Mix };
    enum FilterMode { Lowpass, Bandpass, BandpassNotch, Highpass };
    using Maker = vlk::filters::FilterCoefficientMaker<BrevoStorage>;
    using Lag = vlk::basic_blocks::dsp::OnePoleSmoother<float>;

    static constexpr int bands = 3;
    static constexpr int os_block = 2 * block_size;

    ResonatorEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "Resonator"; }
    void init() override;
    void suspend() override { init(); }
    void sampleRateReset() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;
    void setvars(bool init);

    /** Pushes a band's coefficients for the mode into its left and right makers, from the smoothed
     * frequency (semitones) and resonance: one push for low- and high-pass, two for band-pass. */
    void push_band_coefficients(Maker& left, Maker& right, FilterMode mode, float frequency, float resonance);

    /** The coefficient sets a band's design gives for one mode, smoothed frequency and resonance
     * (and sample rate): a push of a set is the maker's own step toward it, so a band whose
     * smoothed values hold still pushes the sets worked out for them again. */
    struct BandSets {
        bool known = false;
        FilterMode mode = Lowpass;
        uint32_t frequencyBits = 0, resonanceBits = 0, sampleRateBits = 0;
        int count = 0;
        float sets[2][vlk::filters::n_cm_coeffs];
    };
    /** The sets of band b for the values, worked out again only when one of them moved; pushing
     * each into a maker (FromDirect) does what push_band_coefficients does to it. */
    const BandSets& sets_for(int band, FilterMode mode, float frequency, float resonance);

    vlk::effects::core::BlockRamp gain_ramp, mix_ramp;
    vlk::filters::HalfRate::HalfRateFilter downsampler{6, true}, upsampler{6, true};
    alignas(16) float wet_left[block_size]{};
    alignas(16) float wet_right[block_size]{};
    vlk::filters::QuadFilterUnitState filter_states[2];
    Maker band_coefficients[2 * bands];  // band b, channel c at 2b + c
    Lag frequency_lag[bands], resonance_lag[bands], gain_lag[bands];
    float band_registers[2 * bands][vlk::filters::n_filter_registers]{};
    int block_counter{0};

  private:
    BandSets band_sets[bands];
    Maker set_reader;  // a fresh maker takes a finite set as its target at once

    template <typename Push>
    void design_band(FilterMode mode, float frequency, float resonance, Push&& push) const;

    float value(int p) const { return *param_float[p]; }
};
