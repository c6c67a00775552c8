#pragma once
// The VCF module: a polyphonic stereo filter over the filter bank's 34 models. Left and Right
// channels are packed into four-lane voices (one lane per voice, eight quads for 32 voices) and run
// through one filter unit per quad and sample. Once per 8-sample block the modulation matrix is
// applied, each channel's coefficients are made once (its Left and Right voice share them), and
// the model, subtype and channel counts are checked; the gains and the mix ramp across the block.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include <jansson.h>
#include <rack.hpp>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "framework/ModulationAssistant.h"
#include "framework/ShownModulation.h"
#include "framework/ParamQuantities.h"
#include "framework/QZModule.h"
#include "filters/FilterCoefficientMaker.h"
#include "filters/QuadFilterUnitState.h"
#include "rackhelpers/ModuleConnector.h"

namespace vlk::brevoqz_rack::vcf {

/** Shows the model's name. */
struct VCFTypeParamQuanity : rack::engine::ParamQuantity {
    std::string getDisplayValueString() override;
    std::string getLabel() override { return "Filter Model"; }
};

/** Shows the subtype's name under the current model. */
struct VCFSubTypeParamQuanity : rack::engine::ParamQuantity {
    std::string getDisplayValueString() override;
    std::string getLabel() override { return "Filter SubType"; }
};

class VCF : public modules::QZModule, public rackhelpers::module_connector::NeighborConnectable_V1 {
  public:
    enum ParamIds {
        FREQUENCY = 0,
        RESONANCE,
        PREFILTER_GAIN,
        MIX,
        GAIN,
        FIRST_DEPTH = 5,
        VCF_TYPE = 25,
        VCF_SUBTYPE = 26,
        NUM_PARAMS = 27
    };
    enum InputIds { INPUT_L = 0, INPUT_R, MOD_INPUT, NUM_INPUTS = MOD_INPUT + 4 };
    enum OutputIds { OUTPUT_L = 0, OUTPUT_R, NUM_OUTPUTS };

    static constexpr int nModulated = 5;
    static constexpr int maxChannels = 16;
    static constexpr int maxVoices = 2 * maxChannels;
    static constexpr int maxQuads = maxVoices / 4;
    static constexpr int blockSize = 8;
    static constexpr int laneLength = vlk::filters::comb_line_length + vlk::filters::comb_line_tail;
    static constexpr int numTypes = vlk::filters::num_filter_types;

    using Maker = vlk::filters::FilterCoefficientMaker<BrevoStorage>;

    struct VoiceSlot {
        int32_t quad = -1;
        int32_t lane = 0;
    };

    /** A control that ramps linearly to its block target. */
    struct Smoothed {
        alignas(16) float current[maxChannels]{};
        alignas(16) float step[maxChannels]{};
    };

    VCF();

    std::string getName() override { return "VCF"; }
    void process(const ProcessArgs& args) override;
    void moduleSpecificSampleRateChange() override;
    bool isBipolar(int p) override { return p == FREQUENCY || p == PREFILTER_GAIN || p == GAIN; }
    float modulationDisplayValue(int p) override {
        return p >= 0 && p < nModulated ? modAssist.shownValue(p) : 0.f;
    }
    json_t* makeModuleSpecificJson() override;
    void readModuleSpecificJson(json_t* modJ) override;
    rackhelpers::module_connector::PairList getPrimaryInputs() override {
        return std::vector<rackhelpers::module_connector::NamedStereoPair>{{"Input", {INPUT_L, INPUT_R}}};
    }
    rackhelpers::module_connector::PairList getPrimaryOutputs() override {
        return std::vector<rackhelpers::module_connector::NamedStereoPair>{{"Output", {OUTPUT_L, OUTPUT_R}}};
    }

    // The modulation assistant's view of the module
    int modulationChannelCount() {
        return std::max({1, inputs[INPUT_L].getChannels(), inputs[INPUT_R].getChannels()});
    }
    static int depthParamId(int p, int m) { return FIRST_DEPTH + 4 * p + m; }

    void restackSIMD();
    void resetFilterRegisters();

    /** The subtype's display name: "None" where the model has none, "Error" for no model. */
    static std::string subtypeLabel(int type, int subtype);
    /** A filter unit that passes its input: the unit where the bank has none. */
    static __m128 dupInToOut(vlk::filters::QuadFilterUnitState*, __m128 in) { return in; }

    /** A stored model number brought into the bank's range (saved state may hold any value). */
    static int clampedType(float value);
    /** Parameter 25 as the model in use. */
    int currentType() { return clampedType(params[VCF_TYPE].getValue()); }

    modules::ModulationAssistant<VCF, nModulated, 0, 4, MOD_INPUT> modAssist{};
    // The channel the display follows (displayPolyChannel, or 0 when it is not in play).
    modules::ShownModulation<nModulated> shownModulation;
    std::array<int, numTypes> lastSubtypeForType{};
    // The channel the panel's response curve follows. Saved as given; users of it bring it into
    // range.
    std::atomic<int> displayPolyChannel{0};

    // Voice map
    bool stereoStack = false;
    int voiceCount = 0;
    int quadCount = 0;
    VoiceSlot voiceSlots[maxVoices];
    int voiceChannel[maxVoices]{};
    int monoSide = 0;
    int leftChannelKey = -2;
    int rightChannelKey = -2;

    int blockPos = blockSize;
    uint8_t lastType = 0;
    uint8_t lastSubtype = 0;
    vlk::filters::FilterUnitFn filterUnit = nullptr;

    Smoothed preGain, postGain, mix;
    // The groups of four channels whose smoothed controls a sample reads, set with the stacking.
    // The others are not stepped: every restacking sets all channels' controls afresh.
    int steppedGroups = maxChannels / 4;
    vlk::filters::QuadFilterUnitState quads[maxQuads]{};
    Maker makers[maxChannels];
    // Lane l of quad q owns line 4q + l; zero when made, only rewound afterwards.
    alignas(16) float delayLines[maxVoices][laneLength]{};
    // Each quad's latest filter output, before gain and mix.
    alignas(16) float lastFiltered[maxQuads][4]{};
    // The quads that may have run since the last check for output of no number: the others still
    // hold what that check left them.
    int quadsToCheck = 0;
    // The resonance the LP Oxbow 24 dB model holds within at the engine's rate (tuneMakers).
    float oxbow24Least = 0.f, oxbow24Most = 1.f;

  private:
    /** Every coefficient maker at the engine's rate and the block size. */
    void tuneMakers();
    void blockUpdate(int chL, int chR);
    void publishShown(int channelsInPlay);
    void makeCoefficients(int type, int subtype);
    /** The three smoothed controls' targets from the assistant's current values. */
    void controlTargets(int c, float& pre, float& post, float& m) const;
    __m128 runQuad(int q, __m128 x, __m128 pre, __m128 post, __m128 wet);
    /** Clears the registers and comb lines of every quad whose filter last gave no number: a
     * non-finite input would otherwise circulate in them for good. */
    void clearUndefinedQuads();
    /** The quads a sample runs under the current stacking. */
    int runningQuads() const;
};

}  // namespace vlk::brevoqz_rack::vcf
