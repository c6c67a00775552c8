#pragma once
// The Frequency Shifter: every frequency of the signal moves by a fixed number of hertz (single-
// sideband mixing around a quarter of the rate with two half-band low-passes), after a fractional
// delay whose output returns, softly saturated, into its input, so each repeat is shifted again.
// Left and right may shift by different amounts; a smoothed dry/wet mix gives the output.

#include "basic_blocks/dsp/OnePoleSmoother.h"
#include "dsp/OscillatorUtilities.h"
#include "dsp/effects/SlotTableEffect.h"
#include "effects/BlockRamp.h"
#include "filters/HalfRateFilter.h"

class FrequencyShifterEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_freqshift, "Frequency Shifter", "Freq Shift"};
    enum Param { Left, Right, Time, Feedback, Mix };
    static constexpr int delay_size = 1 << 18;
    static constexpr int delay_mask = delay_size - 1;
    // The shortest and longest delays the 12-tap read reaches inside the line, in samples.
    static constexpr int shortest_delay = 20;
    static constexpr int longest_delay = delay_size - 13;

    FrequencyShifterEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);

    const char* get_effectname() override { return "freqshift"; }
    void init() override;
    void suspend() override;
    int get_ringout_decay() override { return ringoutBlocks; }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;

    void setvars(bool initial);

    vlk::filters::HalfRate::HalfRateFilter realFilter{6, true};
    vlk::filters::HalfRate::HalfRateFilter imagFilter{6, true};
    vlk::effects::core::BlockRamp mixSmoother;
    vlk::effects::core::StepRamp feedbackRamp;
    vlk::basic_blocks::dsp::OnePoleSmoother<float> delayTime{.rate = 1e-4f, .keep = 0.9999f};
    bool tempoSeen{false};
    int writePosition{0};
    QuadratureOscillator shiftInL, shiftInR, shiftOutL, shiftOutR;
    int ringoutBlocks{-1};
    float delayBuffer[2][delay_size];

  private:
    void setShift(QuadratureOscillator& in, QuadratureOscillator& out, double w);
};
