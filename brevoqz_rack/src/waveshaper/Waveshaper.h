#pragma once
// The Waveshaper module: every channel of a stereo pair scaled from volts, offset by a bias, driven
// into one of the engine's 43 waveshapes, scaled by an output gain, optionally DC-blocked, and then
// through optional high-cut and low-cut filters. Channels are packed four to a vector; the control
// block (every 8 samples) refreshes the modulation depths, the waveshape, the filter coefficients
// and the packing, while modulated values follow the modulation inputs on every sample.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <jansson.h>
#include <rack.hpp>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "basic_blocks/dsp/DcBlocker.h"
#include "framework/ModulationAssistant.h"
#include "framework/ShownModulation.h"
#include "framework/ParamQuantities.h"
#include "framework/QZModule.h"
#include "filters/BiquadFilter.h"
#include "rackhelpers/ModuleConnector.h"
#include "waveshapers/QuadWaveshaper.h"
#include "waveshapers/WaveshaperTypeNames.h"

namespace vlk::brevoqz_rack::waveshaper {

/** Shows the waveshape's name. */
struct WaveshaperTypeParamQuanity : rack::engine::ParamQuantity {
    std::string getDisplayValueString() override;
    std::string getLabel() override { return "Waveshaper Model"; }
};

class Waveshaper : public modules::QZModule, public rackhelpers::module_connector::NeighborConnectable_V1 {
  public:
    enum ParamIds {
        DRIVE = 0,
        BIAS,
        OUT_GAIN,
        LOWCUT,
        HIGHCUT,
        FIRST_DEPTH = 5,
        WSHP_TYPE = 25,
        LOWCUT_ENABLED,
        HIGHCUT_ENABLED,
        NUM_PARAMS
    };
    enum InputIds { INPUT_L = 0, INPUT_R, MOD_INPUT, NUM_INPUTS = MOD_INPUT + 4 };
    enum OutputIds { OUTPUT_L = 0, OUTPUT_R, NUM_OUTPUTS };

    static constexpr int nModulated = 5;
    static constexpr int maxChannels = 16;
    static constexpr int maxLanes = 2 * maxChannels;
    static constexpr int maxVectors = 8;
    static constexpr int blockSize = 8;
    static constexpr int numTypes = vlk::waveshapers::n_ws_types;

    using Biquad =
        vlk::filters::Biquad::BiquadFilter<BrevoStorage, 8u,
                                           vlk::filters::Biquad::DefaultTuningAndDBAdapter<BrevoStorage>>;

    struct DCBlockerState : vlk::basic_blocks::dsp::DcBlocker<vlk::basic_blocks::dsp::FourLanes> {
        DCBlockerState() { init(_mm_set1_ps(0.9995f)); }
    };

    Waveshaper();

    std::string getName() override { return "WSHP"; }
    void process(const ProcessArgs& args) override;
    void moduleSpecificSampleRateChange() override { resetWaveshaperStates(); }
    bool isBipolar(int p) override { return p == DRIVE || p == BIAS || p == OUT_GAIN; }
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
    /** The kernel of waveshape "Off" and of values without one: the input, untouched. */
    static __m128 wsDupInToOut(vlk::waveshapers::QuadWaveshaperState*, __m128 in, __m128) { return in; }

    /** A stored waveshape number brought into the table's range (saved state may hold any value). */
    static int clampedType(float value);
    int currentType() { return clampedType(params[WSHP_TYPE].getValue()); }

    // The knobs show each parameter's modulation; no panel reads the per-channel amounts.
    static constexpr bool modulationAmountsShown = false;
    modules::ModulationAssistant<Waveshaper, nModulated, 0, 4, MOD_INPUT> modAssist{};
    // The channel the display follows (displayPolyChannel, or 0 when it is not in play).
    modules::ShownModulation<nModulated> shownModulation;
    std::array<std::unique_ptr<Biquad>, maxChannels> highCutFilters;
    std::array<std::unique_ptr<Biquad>, maxChannels> lowCutFilters;
    bool lowCutActive = false;
    bool highCutActive = false;
    int blockPos = blockSize;
    bool stereoStack = false;
    int nStackedChannels = 0;
    int nStackedVectors = 0;
    int laneChannel[maxLanes]{};
    int lastChannelsLeft = -2;
    int lastChannelsRight = -2;
    int monoSide = 0;
    // The channel the panel's plot shows. Saved as given; users of it bring it into range.
    std::atomic<int> displayPolyChannel{0};
    std::atomic<bool> doDCBlock{true};
    bool dcBlockWasOn = true;
    bool dcBlockSettingKnown = false;
    DCBlockerState dcBlockers[maxLanes];
    int lastWaveshaperType = 0;
    vlk::waveshapers::QuadWaveshaperPtr shaperFunction = &Waveshaper::wsDupInToOut;
    vlk::waveshapers::QuadWaveshaperState waveshaperStates[maxVectors];
    __m128 inputScale = _mm_set1_ps(0.2f);
    __m128 outputScale = _mm_set1_ps(5.f);

  private:
    void controlBlock(int chL, int chR);
    void publishShown(int channelsInPlay);
    void updateCutFilters(std::array<std::unique_ptr<Biquad>, maxChannels>& filters, bool& active,
                          int enableParam, int cutoffParam, bool highPass, int n);
    void resetWaveshaperStates();
    void clearDCBlockers();
    /** One vector through bias, shaper, gain and DC blocker; in and out in volts. */
    __m128 shape(int v, __m128 volts, __m128 driveDb, __m128 bias, __m128 gain, bool dcBlock);
};

}  // namespace vlk::brevoqz_rack::waveshaper
