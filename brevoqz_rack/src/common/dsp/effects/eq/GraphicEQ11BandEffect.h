#pragma once
// Graphic EQ (effect type 16): eleven half-octave peaking bands at fixed centres from 30 Hz to 16 kHz,
// each with its gain and its own switch, then an output gain.

#include "dsp/effects/eq/BandDesignMemo.h"
#include "dsp/effects/EffectBiquad.h"
#include "dsp/effects/SlotTableEffect.h"
#include "effects/BlockRamp.h"

class GraphicEQ11BandEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_geq11, "Graphic EQ", "Graphic EQ"};
    static constexpr int n_bands = 11;
    static constexpr int gain_slot = 11;
    static constexpr float band_centres[n_bands] = {30,   60,   120,  250,   500,  1000,
                                                    2000, 4000, 8000, 12000, 16000};
    using Biquad = EffectBiquad;

    GraphicEQ11BandEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "Graphic EQ"; }
    void init() override;
    void suspend() override { init(); }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;

    vlk::effects::core::BlockRamp output_gain;
    Biquad bands[n_bands];
    BandDesignMemo designs[n_bands];
    int block_counter{0};

  private:
    // Band targets from the gains; the initial call instead puts the output gain at exactly 1.
    void setvars(bool initial);
};
