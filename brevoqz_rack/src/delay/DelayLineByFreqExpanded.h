#pragma once
// The tuned delay grown into a waveguide voice: the same pitch-addressed stereo lines with a fine
// tune per side, an outside feedback path (two inputs at a feedback level) with optional low- and
// high-pass filters that follow the pitch, a noise exciter, a limiter on what enters the lines, a
// four-input modulation matrix over seven parameters and a level meter for the panel.
#include <array>
#include <atomic>
#include <memory>
#include <string>

#include <rack.hpp>

#include "BrevoStorage.h"
#include "basic_blocks/dsp/MinimalStandardRandom.h"
#include "framework/ModulationAssistant.h"
#include "framework/QZModule.h"
#include "basic_blocks/SSESincDelayLine.h"
#include "delay/DelayLineSupport.h"
#include "rackhelpers/ModuleConnector.h"

namespace vlk::brevoqz_rack::delay {

class DelayLineByFreqExpanded : public modules::QZModule,
                                public rackhelpers::module_connector::NeighborConnectable_V1 {
  public:
    using Line = basic_blocks::dsp::SSESincDelayLine<tunedLineLength>;
    using Filter = LoopFilter;

    enum ParamIds {
        VOCT_CENTER,
        FINE_LEFT,
        FINE_RIGHT,
        FEEDBACK_LEVEL,
        LP_OFFSET,
        HP_OFFSET,
        FILTER_MIX,
        LP_ON,
        HP_ON,
        CORRECTION,
        FEEDBACK_RANGE,
        FIRST_DEPTH,
        CLAMP = FIRST_DEPTH + 28,
        NUM_PARAMS
    };
    enum InputIds {
        INPUT_L,
        INPUT_R,
        INPUT_VOCT,
        FEEDBACK_L,
        FEEDBACK_R,
        NOISE_LEVEL,
        MOD_INPUT,
        NUM_INPUTS = MOD_INPUT + 4
    };
    enum OutputIds { OUTPUT_L, OUTPUT_R, NUM_OUTPUTS };
    static constexpr int numModulated = 7;
    static constexpr float compactBase = 0.6702133f;   // compact range: 0..1 maps onto this ..
    static constexpr float compactSpan = 0.32978672f;  // .. plus this (together exactly 1)
    static constexpr float maxDelay = tunedLineLength - 12.f;

    /** The feedback level shown as the gain it gives, in decibels. */
    struct FBAttenPQ : rack::engine::ParamQuantity {
        std::string getDisplayValueString() override;
        void setDisplayValueString(std::string s) override;
    };

    float clampLevel = 10.f;
    LfoRandom noiseGen;
    std::array<std::unique_ptr<Line>, tunedChannels> lineL, lineR;
    modules::ModulationAssistant<DelayLineByFreqExpanded, numModulated, 0, 4, MOD_INPUT> modAssist;
    std::array<std::unique_ptr<Filter>, tunedChannels> lpFilters, hpFilters;
    std::atomic<int32_t> nChannels{1};  // read by the panel's meter
    int32_t blockPos = 8;
    bool lpOn = false, hpOn = false;
    std::atomic<float> meterLevels[16]{};
    float meterDecay = 0.999f;

    DelayLineByFreqExpanded();
    ~DelayLineByFreqExpanded() override = default;

    void process(const ProcessArgs& args) override;
    std::string getName() override { return "DelayLineByFreqExpanded"; }
    void moduleSpecificSampleRateChange() override;
    bool isBipolar(int paramId) override { return paramId >= VOCT_CENTER && paramId <= FINE_RIGHT; }
    float modulationDisplayValue(int paramId) override {
        return paramId >= 0 && paramId < numModulated ? modAssist.shownValue(paramId) : 0.f;
    }
    rackhelpers::module_connector::PairList getPrimaryInputs() override {
        return std::vector<rackhelpers::module_connector::NamedStereoPair>{{"Input", {INPUT_L, INPUT_R}}};
    }
    rackhelpers::module_connector::PairList getPrimaryOutputs() override {
        return std::vector<rackhelpers::module_connector::NamedStereoPair>{{"Output", {OUTPUT_L, OUTPUT_R}}};
    }

    // The modulation assistant's view of the module
    int modulationChannelCount() { return nChannels.load(std::memory_order_relaxed); }
    static int depthParamId(int p, int m) { return FIRST_DEPTH + 4 * p + m; }

    /** The feedback gain of a level: 1 - (1 - x)^2, the level mapped onto the compact range first. */
    static float feedbackGain(float level, bool compact);

  private:
    void blockStep();
    float pitchNote(int c) const;
    void setFilterTargets(Filter& f, double note, bool lowPass);
};

}  // namespace vlk::brevoqz_rack::delay
